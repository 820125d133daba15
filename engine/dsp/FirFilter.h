#pragma once

#include "engine/dsp/Signal.h"
#include "engine/dsp/SignalRing.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace velk::audio
{

/** Convolves a block-by-block signal with one or more impulse responses at once, without latency:
    output k of a block is, channel by channel, the linear convolution of the whole input stream
    with response k (input channel c with channel c of the response).

    Responses longer than tailStart (256) taps leave taps tailStart.. to the tail: a stage of
    partitions of tailStart taps whose frames are computed from older input as they fall due and
    queued. The head, taps 0..tailStart-1 (or all taps of a shorter response), follows the block
    size n: a power of two of at least 32 runs partitions of n taps whose frames are the blocks
    themselves, the older partitions' spectra being the previous blocks' (for n above tailStart
    these partitions cover the whole response and the tail rests); other sizes from 8 on run one
    transform per block of the smallest power of two that covers the block and the head; shorter
    blocks, or sizes whose transform is not planned, convolve the head directly. Each stage keeps
    its input spectra and sums its partitions' products before one inverse transform (see
    FirFilter::Stage).

    Audio thread: with the block size and the responses unchanged, process allocates nothing,
    takes no lock and never plans an FFT. A new block size may build a head stage (pool rows, one
    forward transform per partition and two response channels; the last one is kept for when its
    size returns) and may grow the history and the tail's queue (pool). setImpulseResponses plans
    the tail's transform when it has no plan yet, so load responses of a new length during
    preparation (or plan them with planTransforms). Not thread-safe. */
class FirFilter
{
public:
    class Stage;

    FirFilter();
    ~FirFilter();

    FirFilter(const FirFilter&) = delete;
    FirFilter& operator=(const FirFilter&) = delete;

    /** Plans the transforms that blocks of up to maximumBlockSize samples use (planTransforms),
        sizes the input history and the tail's queue for such blocks. Call it during preparation
        (locks and allocates); the responses and running state stay. */
    void prepare(int maximumBlockSize);

    /** Plans every transform size a filter prepared for maximumBlockSize uses for responses of
        responseLength taps (0: as many as the block sizes alone need). The plans are shared by
        the process; call it where planning may wait, never on the audio thread. */
    static void planTransforms(int maximumBlockSize, int responseLength);

    /** One response per output, all of the same channel count and length (at least 1 each;
        std::invalid_argument otherwise). A different number of responses or channels than before
        restarts the filter from silence; otherwise the running state stays and the outputs use
        the new coefficients from the next block on, over the whole input history. Responses
        equal to the loaded ones cost only their comparison. An empty list unloads the filter.
        Allocates (pool) and plans a missing tail transform. */
    void setImpulseResponses(const std::vector<Signal>& responses);

    /** The same with a single response. */
    void setImpulseResponse(const Signal& response);

    /** One signal per output, each of the responses' channels and the input's length. The input
        must have the responses' channel count (std::invalid_argument otherwise). Allocates the
        result list; the overload below does not. No responses: an empty list. */
    std::vector<Signal> process(const Signal& input);

    /** The same into outputs, resized to the number of outputs (no allocation once it has the
        capacity). An output signal that nobody else shares is reused when large enough;
        otherwise a new one comes from the pool. */
    void process(const Signal& input, std::vector<Signal>& outputs);

    /** The first output of process (an empty signal without responses). */
    Signal processFirst(const Signal& input);

    /** Silences the input history and drops the stages' kept spectra and queued output (both
        recomputed from the history when due), so that the filter continues as if its input had
        been silent; responses and sizes stay. Allocates nothing. */
    void reset();

    /** reset, then takes history (the responses' channel count, std::invalid_argument otherwise)
        as already-processed input: the next block continues the stream [history, input]. */
    void resetWithHistory(const Signal& history);

    /** The first tap of the tail for responses of that length: tailStart for longer responses,
        0 (no tail) for responses of up to tailStart taps. */
    static int getTailStart(int responseLength) noexcept;

    int getNumOutputs() const noexcept { return numOutputs; }
    int getNumChannels() const noexcept { return channels; }
    int getResponseLength() const noexcept { return responseLength; }
    /** The partition size of the head stage in use, -1 when the head is convolved directly. */
    int getBlockPartitionSize() const noexcept;
    /** The head stage's partitions (0 with a direct head). */
    int getHeadPartitions() const noexcept;
    /** The tail's partitions (0 without a tail) and the first of them in use (all of them when
        the head covers the whole response). */
    int getTailPartitions() const noexcept;
    int getTailFirstPartition() const noexcept;

    static constexpr int tailStart = 256;
    static constexpr int smallestPartition = 32;
    static constexpr int shortestTransformedBlock = 8;

private:
    using StagePointer = std::shared_ptr<Stage>;

    struct HeadChoice
    {
        int size = -1;      // partition size; -1: direct
        int partitions = 0; // partitions of the stage
        int covered = 0;    // taps the head covers
    };

    void restart();
    HeadChoice chooseHead(int blockSize) const;
    void setBlockSize(int blockSize);
    void refresh(Stage& stage);
    void growHistory(int blockSize);
    void growHistoryTo(int64_t size);
    void convolveDirect(int blockSize, std::vector<Signal>& outputs);
    StagePointer makeStage(bool ahead, int size, int offset, int partitions);

    SignalRing history;
    std::vector<Signal> responses;
    StagePointer head;      // null while the head is convolved directly
    StagePointer spareHead; // the previous head stage, for when its block size returns
    StagePointer tail;
    const Stage* lastHead = nullptr; // the head stage of the previous block
    std::vector<Signal> scratchOutputs;
    int channels = 0;
    int numOutputs = 0;
    int responseLength = 0;
    int lastBlockSize = -1;
    int reservedBlockSize = 0;
    uint64_t responsesVersion = 0;
    std::vector<Signal> directTaps; // per output: the head's taps reversed, for the direct head
    Signal window;
    std::vector<bool> changedOutputs;
    bool lengthChanged = false;
};

} // namespace velk::audio
