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

    The responses are cut into uniform partitions, in at most two stages whose layout follows the
    block size n (chooseLayout, by a cost estimate). The head stage covers the first taps with
    frames that end with each block: for n a power of two of at least 32, partitions of n taps
    whose frames are the blocks themselves, the older partitions' spectra being the previous
    blocks'; for other sizes from 8 on, one partition of the smallest power of two (at least 32)
    that covers the block, transformed anew for every block. An ahead stage takes the rest with
    partitions (larger ones after block partitions, at most as large after a covering one) whose
    frames it computes from older input as they fall due and queues. Each stage
    keeps its input spectra and sums its partitions' products before one inverse transform per
    two output rows (see FirFilter::Stage). Blocks shorter than 8 samples, or sizes whose
    transform is not planned, convolve the first taps directly.

    Audio thread: with the block size and the responses unchanged, process allocates nothing,
    takes no lock and never plans an FFT. A new block size may build stages (pool rows, one
    forward transform per partition and two response channels; the last few built are kept for
    when their size returns) and may grow the history and the queue (pool).
    setImpulseResponses plans the direct fallback's transform when it has no plan yet, so load
    responses of a new length during preparation (or plan them with planTransforms). Not
    thread-safe. */
class FirFilter
{
public:
    class Stage;

    FirFilter();
    ~FirFilter();

    FirFilter(const FirFilter&) = delete;
    FirFilter& operator=(const FirFilter&) = delete;

    /** Plans the transforms that blocks of up to maximumBlockSize samples use (planTransforms),
        sizes the input history and the stages' queues for such blocks. Call it during preparation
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

    /** The stages for a block size and response length: partition sizes (-1 for a direct head,
        0 for no ahead stage) and counts. */
    struct Layout
    {
        int headSize = -1;
        int headPartitions = 0;
        int headTaps = 0; // the taps the head covers; the ahead stage starts there
        int aheadSize = 0;
        int aheadPartitions = 0;
    };

    /** The layout of the least estimated cost per sample for blocks of blockSize, among those
        whose transforms are planned, for outputs x channels rows of responseLength taps. */
    static Layout chooseLayout(int blockSize, int responseLength, int outputs, int channels);

    int getNumOutputs() const noexcept { return numOutputs; }
    int getNumChannels() const noexcept { return channels; }
    int getResponseLength() const noexcept { return responseLength; }
    /** The layout of the last block. */
    const Layout& getLayout() const noexcept { return layout; }
    /** The head stage's partition size, -1 while the head is convolved directly. */
    int getBlockPartitionSize() const noexcept { return layout.headSize; }

    static constexpr int smallestPartition = 32;
    static constexpr int shortestTransformedBlock = 8;
    /** The taps a direct head covers at most, and the partitions of the ahead stage after it. */
    static constexpr int directTaps = 128;

private:
    using StagePointer = std::shared_ptr<Stage>;

    void restart();
    void setBlockSize(int blockSize);
    /** The cached stage of that shape, built (and loaded) when missing; it is cleared when the
        previous block did not use it. */
    Stage* useStage(bool ahead, int size, int offset, int partitions);
    void refresh(Stage& stage);
    void growHistory(int blockSize);
    void growHistoryTo(int64_t size);
    void convolveDirect(int blockSize, std::vector<Signal>& outputs);

    SignalRing history;
    std::vector<Signal> responses;
    std::vector<StagePointer> stages; // the stages built, most recently used first
    Stage* head = nullptr;            // null while the head is convolved directly
    Stage* ahead = nullptr;
    std::vector<Signal> scratchOutputs;
    Layout layout;
    int channels = 0;
    int numOutputs = 0;
    int responseLength = 0;
    int lastBlockSize = -1;
    int reservedBlockSize = 0;
    uint64_t responsesVersion = 0;
    std::vector<Signal> directResponses; // per output: the direct head's taps reversed
    Signal window;
    std::vector<bool> changedOutputs; // what the last new version changed
    std::vector<bool> comparedOutputs;
    bool lengthChanged = false;
};

} // namespace velk::audio
