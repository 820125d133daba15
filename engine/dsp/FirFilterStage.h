#pragma once

#include "engine/dsp/FirFilter.h"
#include "engine/dsp/PoolAllocator.h"
#include "engine/dsp/RealFftKernels.h"
#include "engine/dsp/Signal.h"
#include "engine/dsp/SignalRing.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velk::audio
{

/** One uniformly partitioned section of a FirFilter's responses: K partitions of p taps from tap
    offset o, convolved by overlap-save with transforms of N = 2p. The input spectra of the last K
    frames are kept (a frequency-domain delay line), so that a frame costs one forward transform
    per two input channels and one inverse per two output rows, whatever K: the partitions' products
    are summed before the inverse. Transforms go two real rows at a time through one complex
    transform (RealFftKernels.h).

    A block stage's frames end with each block: it writes taps o..o + K p - 1 of every output for
    a block of n <= p samples; with K > 1 the blocks are p samples long and its older frames are
    the previous blocks'. An ahead stage (o >= p) computes frames of p outputs from older input as
    they fall due and queues them; it adds the block's due samples to the outputs.

    Frames missing after clear (reset, a new grid) are recomputed from the input history. All
    memory is taken when the stage is built (pool); the block routines allocate nothing, except
    that an ahead stage grows its queue for a block longer than any before. Not thread-safe.
    @see FirFilter */
class FirFilter::Stage
{
public:
    enum class Kind
    {
        block,
        ahead,
    };

    /** plan: the transform of 2 size samples, which must exist. */
    Stage(Kind kind, int outputs, int channels, int size, int offset, int partitions,
          const kernels::RealFftPlan* plan);

    /** Transforms the partitions' taps of every output whose flag is set (of all with null
        flags). Responses shorter than the stage's reach count as zeros there. Allocates
        nothing. */
    void load(const std::vector<Signal>& responses, const std::vector<bool>* changed);

    /** Forgets the kept frames and the queued output. */
    void clear() noexcept;

    /** Block stage: writes (does not add) its taps' contribution to a block of n <= p samples,
        the newest samples of the history. */
    void writeBlock(const SignalRing& history, int blockSize, std::vector<Signal>& outputs);

    /** Ahead stage: adds its taps' contribution to a block of blockSize samples, the newest of the
        history. */
    void addAhead(const SignalRing& history, int blockSize, std::vector<Signal>& outputs);

    /** Room in the queue for blocks of up to blockSize samples (pool). */
    void reserve(int blockSize);

    Kind getKind() const noexcept { return kind; }
    int getSize() const noexcept { return size; }
    int getOffset() const noexcept { return offset; }
    int getPartitions() const noexcept { return partitions; }
    /** The taps after the last one the stage covers. */
    int getEnd() const noexcept { return offset + partitions * size; }
    /** The largest age (samples before the newest) of the history a block of blockSize reads. */
    int getHistoryReach(int blockSize) const noexcept;

    /** Which responses the spectra were loaded from (set by the owner; 0 before the first load). */
    uint64_t loadedVersion = 0;

private:
    int getRows() const noexcept { return outputs * channels; }
    float* spectrumRow(int row, int partition, int part) const noexcept
    {
        return spectraRows +
               static_cast<std::ptrdiff_t>((row * partitions + partition) * 2 + part) * spectraStride;
    }
    float* slotRow(int channel, int slot, int part) const noexcept
    {
        return ringRows + static_cast<std::ptrdiff_t>((channel * partitions + slot) * 2 + part) * ringStride;
    }
    /** The kept input spectrum of a channel age frames back (0: the newest). */
    float* ringRow(int channel, int age, int part) const noexcept
    {
        return slotRow(channel, (newest - age + partitions) % partitions, part);
    }
    /** Pushes the spectra of the frame of 2p inputs whose newest sample lies age samples before
        the history's newest as the newest kept frame. */
    void pushFrame(const SignalRing& history, int age);
    /** Recomputes the kept frames that are missing, the frame kept k frames back ending at
        age + k p. */
    void fillFrames(const SignalRing& history, int age);
    void transformFrame(const SignalRing& history, int age, int slot);
    /** Points the frame rows at the kept spectra, newest first, after a frame was pushed. */
    void pointAtFrames();
    /** The inverse of the summed products of output rows row and row + 1 (when there is one)
        into pairOutput: row's samples at 0..N-1, the next row's at N..2N-1. */
    void convolveRows(int row);

    Kind kind;
    int outputs;
    int channels;
    int size;
    int offset;
    int partitions;
    int bins;
    const kernels::RealFftPlan* plan;

    Signal spectra;     // rows x partitions x (re, im), bins each, scaled by 1 / (2 p)
    Signal ring;        // channels x partitions x (re, im): the input spectra, newest at newest
    Signal pairInput;   // two rows of 2p: a frame of two channels, or two partitions' taps
    Signal pairOutput;  // two rows of 2p
    Signal work;        // 4p
    Signal accumulator; // (re, im) of two rows
    float* spectraRows; // the rows of spectra and ring, which no other handle shares
    float* ringRows;
    int spectraStride;
    int ringStride;
    using Rows = std::vector<const float*, PoolAllocator<const float*>>;
    Rows responseRows; // per output row: the partitions' real parts, then their imaginary parts
    Rows frameRows;    // per channel: the kept frames' real parts, newest first, then imaginary parts
    int productBins;   // the bins the products run over: whole vectors, the rows' padding included
    int newest = 0;    // ring slot of the newest frame
    int kept = 0;      // frames kept, newest first

    Signal queue; // ahead: rows x capacity; due samples from queueStart on
    int queueStart = 0;
    int queued = 0;
};

} // namespace velk::audio
