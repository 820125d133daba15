#pragma once

#include "engine/dsp/PoolAllocator.h"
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

    Each response is split into a head of up to 128 taps, convolved directly, and later segments
    of doubling size (schedulePartitions), each convolved by overlap-save with real FFTs whose
    results are queued until they are due. A block whose size n is a power of two of at least
    128 convolves taps 0..n−1 in one transform pair of size 2n instead (the block partition),
    provided that transform size is already planned (prepare) and the responses are longer than
    the head; otherwise the direct head serves, which gives the same convolution.

    Audio thread: with the block size and the responses unchanged, process makes no system
    allocation (its rows come from the sample pool), takes no lock and never plans an FFT. A new
    block size may build a block partition (pool rows, one forward transform per output and
    channel for its spectra; the last one built is kept for when its size returns) and may grow
    the history (pool); partitions that switch on or off recompute their queued output from the
    history in that block. setImpulseResponses plans the FFT sizes of new partitions when they
    have no plan yet, so load responses of a new length during preparation. Not thread-safe. */
class FirFilter
{
public:
    class Partition;

    FirFilter();
    ~FirFilter();

    FirFilter(const FirFilter&) = delete;
    FirFilter& operator=(const FirFilter&) = delete;

    /** Plans the FFT sizes of the block partitions of every power-of-two block size from 128 up
        to maximumBlockSize, and sizes the input history for blocks of up to that size. Call it
        during preparation (locks and allocates); the responses and running state stay. */
    void prepare(int maximumBlockSize);

    /** Plans the FFT sizes a filter prepared for maximumBlockSize uses for its block partitions
        (as prepare) and, for responses of responseLength taps, for its response partitions. The
        plans are shared by the process; call it where planning may wait, never on the audio
        thread. */
    static void planTransforms(int maximumBlockSize, int responseLength);

    /** One response per output, all of the same channel count and length (at least 1 each;
        std::invalid_argument otherwise). A different number of responses or channels than before
        restarts the filter from silence; otherwise the running state stays and the outputs use
        the new coefficients from the next block on, over the whole input history. Responses
        equal to the loaded ones cost only their comparison. An empty list unloads the filter.
        Allocates (pool) and plans missing FFT sizes. */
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

    /** Silences the input history and drops the partitions' queued output (recomputed from the
        history when it is due), so that the filter continues as if its input had been silent;
        responses and sizes stay. Allocates nothing. */
    void reset();

    /** reset, then takes history (the responses' channel count, std::invalid_argument otherwise)
        as already-processed input: the next block continues the stream [history, input]. */
    void resetWithHistory(const Signal& history);

    /** The partition sizes for a response of that length: the head covers taps 0..127, then
        sizes 128, 256, 512, … each at an offset equal to its size, and a last one of the power
        of two between the remainder and twice the remainder. Empty for length <= 128. */
    static std::vector<int> schedulePartitions(int responseLength);

    /** The same into sizes, which allocates only when sizes has room for fewer than
        maximumPartitions. */
    static void schedulePartitions(int responseLength, std::vector<int>& sizes);

    int getNumOutputs() const noexcept { return numOutputs; }
    int getNumChannels() const noexcept { return channels; }
    int getResponseLength() const noexcept { return scheduledLength; }
    /** The block partition size in use, -1 when the direct head serves. */
    int getBlockPartitionSize() const noexcept { return blockPartitionSize; }
    const std::vector<int>& getPartitionSizes() const noexcept { return partitionSizes; }

    static constexpr int headLength = 128;
    /** More than the longest schedule has: sizes double from headLength within the int range. */
    static constexpr int maximumPartitions = 32;
    static constexpr int initialHistory = 4096;

private:
    using PartitionPointer = std::shared_ptr<Partition>;

    void restart();
    void setBlockSize(int blockSize);
    int chooseBlockPartitionSize(int blockSize) const;
    void updateActivity();
    void growHistory(int blockSize);
    void growHistoryTo(int64_t size);
    void convolveHead(int blockSize, std::vector<Signal>& outputs);
    PartitionPointer makePartition(int size, int offset) const;

    SignalRing history;
    std::vector<Signal> responses;
    std::vector<PartitionPointer, PoolAllocator<PartitionPointer>> partitions;
    PartitionPointer blockPartition; // kept while unused, for the next block of its size
    std::vector<Signal> scratchOutputs;
    int channels = 0;
    int numOutputs = 0;
    int lastBlockSize = -1;
    int blockPartitionSize = -1;
    int scheduledLength = 0;
    std::vector<Signal> heads;
    Signal window;
    std::vector<int> partitionSizes;
    std::vector<bool> changedOutputs;
};

} // namespace velk::audio
