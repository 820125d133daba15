/*
 * Convolves input blocks with one or more responses of equal shape, splitting the taps between a
 * head for the first ones and an ahead stage for the rest. Each process call settles the layout
 * for its block size, grows the input history and writes the block to it, then runs the head
 * before the ahead stage. Recently used stages are kept, and a version number tells which of them
 * still hold old coefficients. Layouts use only transforms already planned, so prepare has to run
 * before larger partitions can be chosen.
 */
#include "engine/dsp/FirFilter.h"

#include "engine/dsp/FirFilterStage.h"
#include "engine/dsp/FirKernels.h"
#include "engine/dsp/PoolAllocator.h"
#include "engine/dsp/RealFftKernels.h"
#include "engine/dsp/SignalKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace velk::audio
{

namespace
{
// A partition of n taps needs a transform of 2n points: 2^30 here, the largest power of two an int
// holds.
constexpr int largestPartition = 1 << 29;
// Room for the head and ahead stage of the current layout and of the previous one, so the pointers
// setBlockSize compares against still belong to living stages.
constexpr std::size_t keptStages = 4;

bool isPowerOfTwo(int n) noexcept
{
    return n > 0 && (n & (n - 1)) == 0;
}

// The smallest power of two not below n: 300 gives 512, 256 stays 256, and anything up to 1 gives
// 1.
int64_t nextPowerOfTwo(int64_t n) noexcept
{
    int64_t power = 1;
    while (power < n)
        power <<= 1;
    return power;
}

int divideRoundingUp(int a, int b) noexcept
{
    return (a + b - 1) / b;
}

// The size test comes first because it keeps the doubled size within int for the cast.
bool isPlanned(int64_t partitionSize) noexcept
{
    return partitionSize <= largestPartition &&
           kernels::findRealFftPlan(static_cast<int>(2 * partitionSize)) != nullptr;
}

/** Estimated instructions per sample of a stage, from measurements of the kernels: a pair transform
    of N points with its packing about 1.8 N log2 N + 500, a complex product about 3. */
class CostEstimate
{
public:
    // Transforms handle two real rows at a time, so odd counts round up. Two channels and one
    // output give 2 rows and 1 + 1 = 2 transforms; three channels and one output give 2 + 2 = 4.
    CostEstimate(int outputs, int channels)
        : rows(outputs * channels)
        , transforms((channels + 1) / 2 + (rows + 1) / 2)
    {
    }

    /** A stage of partitions of size taps that runs a frame every frameLength samples. */
    double stage(int size, int partitions, int frameLength) const
    {
        // For 2 rows, 2 transforms, size 64, 4 partitions and a frame of 64: a transform costs 1.8
        // x 128 x 7 + 500 = 2112.8, the products 2 x 4 x 65 x 3 = 1560, together about 90 per
        // sample.
        const double points = 2.0 * size;
        const double transform = 1.8 * points * std::log2(points) + 500.0;
        const double products = static_cast<double>(rows) * partitions * (size + 1) * 3.0;
        return (transforms * transform + products) / frameLength;
    }

private:
    int rows;
    int transforms;
};

/** True when both responses hold the same samples. */
bool sameSamples(const Signal& a, const Signal& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getLength() != b.getLength())
        return false;
    if (a.getData() == b.getData())
        return true;
    // The comparison is bitwise, so 0.0 and -0.0 count as different; that costs a reload but never
    // misses a change.
    const auto bytes = static_cast<std::size_t>(a.getLength()) * sizeof(float);
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        if (std::memcmp(a.getReadPointer(channel), b.getReadPointer(channel), bytes) != 0)
            return false;
    return true;
}
} // namespace

FirFilter::FirFilter()
{
    // One more than is kept, because useStage inserts the new stage before it drops the oldest.
    stages.reserve(keptStages + 1);
}

FirFilter::~FirFilter() = default;

// Collects the candidate layouts that the block size and the planned transforms permit and returns
// the cheapest by estimated cost per sample. Blocks that fit neither transformed form get a direct
// head, which is marked by a headSize of 0.
FirFilter::Layout FirFilter::chooseLayout(int blockSize, int length, int outputs, int channelCount)
{
    const CostEstimate cost(outputs, channelCount);
    Layout best;
    double bestCost = 0.0;
    const auto consider = [&](const Layout& candidate, double candidateCost)
    {
        // No partitions means that nothing has been considered yet. On equal cost the earlier
        // candidate stays.
        if (best.headPartitions == 0 || candidateCost < bestCost)
        {
            best = candidate;
            bestCost = candidateCost;
        }
    };
    // The ahead stage of size q from the head's end, when the head leaves taps.
    const auto withAhead = [&](Layout candidate, double headCost, int aheadSize)
    {
        if (candidate.headTaps < length)
        {
            candidate.aheadSize = aheadSize;
            candidate.aheadPartitions = divideRoundingUp(length - candidate.headTaps, aheadSize);
            headCost += cost.stage(aheadSize, candidate.aheadPartitions, aheadSize);
        }
        consider(candidate, headCost);
    };

    if (isPowerOfTwo(blockSize) && blockSize >= smallestPartition && isPlanned(blockSize))
    {
        // The blocks are the frames: over the whole response, or up to an ahead stage of larger
        // partitions (which must start at least their size in).
        Layout candidate;
        candidate.headSize = blockSize;
        candidate.headPartitions = divideRoundingUp(length, blockSize);
        candidate.headTaps = candidate.headPartitions * blockSize;
        consider(candidate, cost.stage(blockSize, candidate.headPartitions, blockSize));
        // With blocks of 128 and 1000 taps, the head alone takes 8 partitions. Size 256 then gives
        // 2 head partitions and an ahead stage of 3 x 256 for the other 744 taps, size 512 gives 4
        // and 1 x 512, and 1024 ends the loop. The first unplanned size ends it too.
        for (int64_t size = 2 * static_cast<int64_t>(blockSize); size < length && isPlanned(size); size *= 2)
        {
            candidate.headPartitions = static_cast<int>(size / blockSize);
            candidate.headTaps = static_cast<int>(size);
            withAhead(candidate, cost.stage(blockSize, candidate.headPartitions, blockSize),
                      static_cast<int>(size));
        }
        return best;
    }

    // A block of 300 gets a frame of 512, unless smallestPartition is larger still. The head's
    // cost is spread over the 300 samples of the block, since its transform runs once per block
    // however full the frame is.
    const int64_t frame = std::max<int64_t>(smallestPartition, nextPowerOfTwo(blockSize));
    if (blockSize >= shortestTransformedBlock && isPlanned(frame))
    {
        // One partition transformed anew for every block; the rest in partitions of at most its
        // size.
        Layout candidate;
        candidate.headSize = static_cast<int>(frame);
        candidate.headPartitions = 1;
        candidate.headTaps = candidate.headSize;
        const double headCost = cost.stage(candidate.headSize, 1, blockSize);
        if (candidate.headTaps >= length)
            consider(candidate, headCost);
        for (int size = candidate.headSize; size >= smallestPartition && candidate.headTaps < length;
             size /= 2)
            if (isPlanned(size))
                withAhead(candidate, headCost, size);
        if (best.headPartitions > 0)
            return best;
    }

    // The direct head costs nothing to plan, and its ahead partitions are directTaps long, so they
    // start exactly their own size into the response. That transform is planned separately by both
    // planTransforms and setImpulseResponses, so this fallback can be used for any length.
    best.headTaps = std::min(length, directTaps);
    if (best.headTaps < length)
    {
        best.aheadSize = directTaps;
        best.aheadPartitions = divideRoundingUp(length - best.headTaps, directTaps);
    }
    return best;
}

// Plans every size in advance, because chooseLayout passes over unplanned sizes and useStage
// throws for them. A maximum block of 480 and 2000 taps plan partitions up to max(512, 2048) =
// 2048.
void FirFilter::planTransforms(int maximumBlockSize, int length)
{
    // Head partitions of every power-of-two block size up to the largest, the covering partition
    // of other sizes, and ahead stages up to the response's length.
    const auto largest = std::min<int64_t>(
        std::max(nextPowerOfTwo(std::max(maximumBlockSize, 1)), nextPowerOfTwo(std::max(length, 1))),
        largestPartition);
    const kernels::RealFftPlan* plan = nullptr;
    for (int64_t size = smallestPartition; size <= largest; size *= 2)
        throwIfError(kernels::planRealFft(static_cast<int>(2 * size), plan));
    throwIfError(kernels::planRealFft(2 * directTaps, plan));
}

// Uses the length of the response set so far, so a longer response set later needs another call
// before partitions of its size can be chosen. The reserved block size never shrinks and also
// applies to stages created afterwards. A maximum of 0 or less only plans transforms.
void FirFilter::prepare(int maximumBlockSize)
{
    lastBlockSize = -1; // the next block chooses its layout again
    planTransforms(maximumBlockSize, responseLength);
    if (maximumBlockSize > 0)
    {
        reservedBlockSize = std::max(reservedBlockSize, maximumBlockSize);
        for (auto& stage : stages)
            stage->reserve(reservedBlockSize);
        growHistory(maximumBlockSize);
    }
}

// Drops everything whose shape depends on the channel or output count. head and ahead point into
// stages, so they must be reset along with it.
void FirFilter::restart()
{
    history.clear();
    stages.clear();
    head = nullptr;
    ahead = nullptr;
    lastBlockSize = -1;
    layout = Layout();
    directResponses.clear();
    responseLength = 0;
}

void FirFilter::setImpulseResponse(const Signal& response)
{
    setImpulseResponses(std::vector<Signal>{response});
}

void FirFilter::setImpulseResponses(const std::vector<Signal>& newResponses)
{
    const int count = static_cast<int>(newResponses.size());
    const int newChannels = count > 0 ? newResponses.front().getNumChannels() : 0;
    const int length = count > 0 ? newResponses.front().getLength() : 0;
    // Everything is checked before any member changes, so a throw leaves the filter working with
    // its previous responses.
    for (const auto& response : newResponses)
        if (response.isEmpty() || response.getNumChannels() != newChannels ||
            response.getLength() != length || newChannels <= 0)
            throw std::invalid_argument("FirFilter: responses must be non-empty and of one shape");

    const bool restarting = count != numOutputs || newChannels != channels;
    if (restarting)
    {
        restart();
        numOutputs = count;
        channels = newChannels;
    }
    if (count == 0)
    {
        responses.clear();
        return;
    }

    // Outputs whose taps change; a change of length moves every partition. The flags describe the
    // step from the previous version to this one, for the stages that load only what changed.
    const bool newLength = restarting || length != responseLength;
    comparedOutputs.assign(static_cast<std::size_t>(count), false);
    bool anyChanged = false;
    for (std::size_t output = 0; output < comparedOutputs.size(); ++output)
    {
        // newLength has to be tested first: after a restart the old responses may be fewer than
        // the new ones, and indexing them would run past the end.
        comparedOutputs[output] = newLength || !sameSamples(newResponses[output], responses[output]);
        anyChanged = anyChanged || comparedOutputs[output];
    }
    responses = newResponses;
    if (!anyChanged)
        return;
    // Swapped only when something changed. A call with equal responses must leave the earlier
    // flags alone, since a kept stage one version behind still relies on them.
    std::swap(changedOutputs, comparedOutputs);
    const auto& changed = changedOutputs;
    lengthChanged = newLength;
    responseLength = length;
    ++responsesVersion;

    // The direct head's taps, reversed for the sliding dot products.
    const int taps = std::min(length, directTaps);
    // The window runs from oldest to newest sample, so taps h0, h1, h2 are stored as h2, h1, h0 to
    // meet x[n-2], x[n-1], x[n]. Unchanged outputs keep their rows.
    directResponses.resize(static_cast<std::size_t>(count));
    for (std::size_t output = 0; output < changed.size(); ++output)
    {
        if (!changed[output])
            continue;
        directResponses[output] = Signal(channels, taps);
        for (int channel = 0; channel < channels; ++channel)
            throwIfError(kernels::reverse(responses[output].getReadPointer(channel),
                                          directResponses[output].getWritePointer(channel), taps));
    }

    // The stages in use take the new coefficients now (the ahead stage computes its queued output
    // anew; the kept input spectra stay valid), the others when they are used again; a new length
    // chooses the layout anew.
    if (lengthChanged)
    {
        stages.clear();
        head = nullptr;
        ahead = nullptr;
        const kernels::RealFftPlan* plan = nullptr;
        throwIfError(kernels::planRealFft(2 * directTaps, plan));
    }
    if (head != nullptr)
        refresh(*head);
    if (ahead != nullptr)
    {
        refresh(*ahead);
        ahead->clear();
    }
    // Makes the next block choose its layout again even if its size is the same; stages that are
    // chosen again are not cleared by that.
    lastBlockSize = -1;
    growHistoryTo(static_cast<int64_t>(length) + 2 * directTaps + history.getLargestBlock());
}

// Brings a stage up to the current version. With version 5 current, a stage at 4 loads just the
// flagged outputs, while one at 3 loads all of them, because the flags describe only the step from
// 4 to 5.
void FirFilter::refresh(Stage& stage)
{
    if (stage.loadedVersion == responsesVersion)
        return;
    // Version 0 is a stage never loaded.
    const bool onlyChanged =
        stage.loadedVersion != 0 && stage.loadedVersion + 1 == responsesVersion && !lengthChanged;
    stage.load(responses, onlyChanged ? &changedOutputs : nullptr);
    stage.loadedVersion = responsesVersion;
}

// Finds a kept stage with the same kind, size, offset and partition count, or creates one, and
// moves it to the front. The returned pointer survives later reordering because the list holds
// shared pointers, not the stages themselves.
FirFilter::Stage* FirFilter::useStage(bool isAhead, int size, int offset, int partitions)
{
    const auto kind = isAhead ? Stage::Kind::ahead : Stage::Kind::block;
    auto found = std::find_if(stages.begin(), stages.end(),
                              [&](const StagePointer& stage)
                              {
                                  return stage->getKind() == kind && stage->getSize() == size &&
                                         stage->getOffset() == offset && stage->getPartitions() == partitions;
                              });
    if (found == stages.end())
    {
        const kernels::RealFftPlan* plan = kernels::findRealFftPlan(2 * size);
        if (plan == nullptr)
            throw std::logic_error("FirFilter: a stage's transform is not planned");
        auto stage = std::allocate_shared<Stage>(PoolAllocator<Stage>(), kind, numOutputs, channels, size,
                                                 offset, partitions, plan);
        stage->reserve(reservedBlockSize);
        stages.insert(stages.begin(), std::move(stage));
        if (stages.size() > keptStages)
            stages.pop_back();
        found = stages.begin();
    }
    else
    {
        // With A, B, C in the list and B found, the order becomes B, A, C.
        std::rotate(stages.begin(), found, found + 1); // most recently used first
        found = stages.begin();
    }
    Stage& stage = **found;
    refresh(stage);
    return &stage;
}

void FirFilter::setBlockSize(int blockSize)
{
    if (blockSize == lastBlockSize)
        return;
    lastBlockSize = blockSize;

    const Stage* const previousHead = head;
    const Stage* const previousAhead = ahead;
    layout = chooseLayout(blockSize, responseLength, numOutputs, channels);
    head = layout.headSize > 0 ? useStage(false, layout.headSize, 0, layout.headPartitions) : nullptr;
    ahead = layout.aheadSize > 0 ? useStage(true, layout.aheadSize, layout.headTaps, layout.aheadPartitions)
                                 : nullptr;

    // A stage that missed blocks has no frames of them: it starts from the history.
    for (Stage* stage : {head, ahead})
        if (stage != nullptr && stage != previousHead && stage != previousAhead)
            stage->clear();
}

// Ensures the history covers the furthest sample back that the direct head or a stage in use
// reads, plus the block itself. It relies on head and ahead being settled, so process calls it
// after setBlockSize.
void FirFilter::growHistory(int blockSize)
{
    int64_t reach = static_cast<int64_t>(directTaps) + blockSize;
    for (const Stage* stage : {head, ahead})
        if (stage != nullptr)
            reach = std::max<int64_t>(reach, stage->getHistoryReach(blockSize));
    if (history.getSize() < reach + blockSize)
        growHistoryTo(reach + blockSize + history.getLargestBlock());
}

void FirFilter::growHistoryTo(int64_t size)
{
    if (size <= history.getSize())
        return;
    // The sizes are summed in 64 bits and bounded here, so the cast to int cannot overflow.
    if (size > (int64_t{1} << 30))
        throw std::length_error("FirFilter: history too long");
    history.grow(static_cast<int>(size));
}

std::vector<Signal> FirFilter::process(const Signal& input)
{
    std::vector<Signal> outputs;
    process(input, outputs);
    return outputs;
}

// Computes all outputs and returns a handle sharing the first one's storage. If the caller still
// holds it at the next call, setSizeForOverwrite leaves that block alone and takes new storage.
Signal FirFilter::processFirst(const Signal& input)
{
    process(input, scratchOutputs);
    if (scratchOutputs.empty())
        return {};
    return scratchOutputs.front();
}

void FirFilter::process(const Signal& input, std::vector<Signal>& outputs)
{
    outputs.resize(static_cast<std::size_t>(numOutputs));
    if (numOutputs == 0)
        return;
    if (input.getNumChannels() != channels)
        throw std::invalid_argument(
            "FirFilter::process: the input's channel count differs from the responses'");

    const int blockSize = input.getLength();
    for (auto& output : outputs)
        output.setSizeForOverwrite(channels, blockSize);
    // An empty block yields outputs of length 0 and leaves the history, the layout and the stages
    // untouched.
    if (blockSize <= 0)
        return;

    // The order matters: the layout decides how far back the history must reach, and the history
    // must contain the current block before the head and ahead stage read it.
    setBlockSize(blockSize);
    growHistory(blockSize);
    history.write(input);

    // The outputs' contents are undefined up to here, so the head has to fill them before the
    // ahead stage adds its share.
    if (head != nullptr)
        head->writeBlock(history, blockSize, outputs);
    else
        convolveDirect(blockSize, outputs);
    if (ahead != nullptr)
        ahead->addAhead(history, blockSize, outputs);
}

void FirFilter::convolveDirect(int blockSize, std::vector<Signal>& outputs)
{
    const int taps = layout.headTaps;
    // The first output sample needs taps - 1 earlier samples: 32 taps and a block of 10 read 41.
    // Each channel's window is copied once and serves all outputs.
    const int span = taps - 1 + blockSize;
    window.setSize(1, span);
    float* windowRow = window.getWritePointer(0);
    for (int channel = 0; channel < channels; ++channel)
    {
        history.copyLatest(channel, 0, span, windowRow);
        for (int output = 0; output < numOutputs; ++output)
            throwIfError(kernels::slidingDotProduct(
                windowRow, directResponses[static_cast<std::size_t>(output)].getReadPointer(channel), taps,
                outputs[static_cast<std::size_t>(output)].getWritePointer(channel), blockSize));
    }
}

// Clears the kept stages as well as the two in use; coefficients and layout stay, so the next
// block needs no reload.
void FirFilter::reset()
{
    history.silence();
    for (auto& stage : stages)
        stage->clear();
}

void FirFilter::resetWithHistory(const Signal& block)
{
    if (numOutputs > 0 && !block.isEmpty() && block.getNumChannels() != channels)
        throw std::invalid_argument("FirFilter::resetWithHistory: the history's channel count differs");
    // The stages are cleared before the block is written, so none keeps frames from before it. An
    // empty block makes this a plain reset.
    reset();
    if (block.isEmpty())
        return;
    history.write(block);
}

} // namespace velk::audio
