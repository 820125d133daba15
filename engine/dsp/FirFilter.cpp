#include "engine/dsp/FirFilter.h"

#include "engine/dsp/FirFilterStage.h"
#include "engine/dsp/FirKernels.h"
#include "engine/dsp/PoolAllocator.h"
#include "engine/dsp/RealFftKernels.h"
#include "engine/dsp/SampleRows.h"
#include "engine/dsp/SignalKernels.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace velk::audio
{

namespace
{
constexpr int largestPartition = 1 << 29;
constexpr int initialHistory = 4096;

bool isPowerOfTwo(int n) noexcept
{
    return n > 0 && (n & (n - 1)) == 0;
}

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

/** The taps the head covers at least: up to the tail, or the whole response without one. */
int getHeadLength(int responseLength) noexcept
{
    const int tail = FirFilter::getTailStart(responseLength);
    return tail > 0 ? tail : responseLength;
}

/** True when both responses hold the same samples. */
bool sameSamples(const Signal& a, const Signal& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getLength() != b.getLength())
        return false;
    if (a.getData() == b.getData())
        return true;
    const auto bytes = static_cast<std::size_t>(a.getLength()) * sizeof(float);
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        if (std::memcmp(a.getReadPointer(channel), b.getReadPointer(channel), bytes) != 0)
            return false;
    return true;
}
} // namespace

FirFilter::FirFilter()
    : history(initialHistory)
{
}

FirFilter::~FirFilter() = default;

int FirFilter::getTailStart(int length) noexcept
{
    return length > tailStart ? tailStart : 0;
}

int FirFilter::getBlockPartitionSize() const noexcept
{
    return head ? head->getSize() : -1;
}

int FirFilter::getHeadPartitions() const noexcept
{
    return head ? head->getPartitions() : 0;
}

int FirFilter::getTailPartitions() const noexcept
{
    return tail ? tail->getPartitions() : 0;
}

int FirFilter::getTailFirstPartition() const noexcept
{
    return tail ? tail->getFirstPartition() : 0;
}

void FirFilter::planTransforms(int maximumBlockSize, int length)
{
    // Head stages: partitions of every power-of-two block size up to the largest, and the one
    // transform that covers a block of another size and the head; the tail's partitions.
    const auto largest = std::min<int64_t>(
        std::max(nextPowerOfTwo(std::max(maximumBlockSize, 1)), nextPowerOfTwo(getHeadLength(length))),
        largestPartition);
    const kernels::RealFftPlan* plan = nullptr;
    for (int64_t size = smallestPartition; size <= largest; size *= 2)
        throwIfError(kernels::planRealFft(static_cast<int>(2 * size), plan));
    if (getTailStart(length) > 0)
        throwIfError(kernels::planRealFft(2 * tailStart, plan));
}

void FirFilter::prepare(int maximumBlockSize)
{
    lastBlockSize = -1; // the next block chooses its head again
    planTransforms(maximumBlockSize, responseLength);
    if (maximumBlockSize > 0)
    {
        reservedBlockSize = std::max(reservedBlockSize, maximumBlockSize);
        if (tail)
            tail->reserve(reservedBlockSize);
        growHistory(maximumBlockSize);
    }
}

FirFilter::StagePointer FirFilter::makeStage(bool ahead, int size, int offset, int partitions)
{
    const kernels::RealFftPlan* plan = kernels::findRealFftPlan(2 * size);
    if (plan == nullptr)
        throw std::logic_error("FirFilter: a stage's transform is not planned");
    auto stage =
        std::allocate_shared<Stage>(PoolAllocator<Stage>(), ahead ? Stage::Kind::ahead : Stage::Kind::block,
                                    numOutputs, channels, size, offset, partitions, plan);
    stage->load(responses, nullptr);
    stage->loadedVersion = responsesVersion;
    return stage;
}

void FirFilter::restart()
{
    history.clear();
    head.reset();
    spareHead.reset();
    tail.reset();
    lastHead = nullptr;
    lastBlockSize = -1;
    directTaps.clear();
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

    // Outputs whose taps change; a change of length moves every partition.
    lengthChanged = restarting || length != responseLength;
    auto& changed = changedOutputs;
    changed.assign(static_cast<std::size_t>(count), false);
    bool anyChanged = false;
    for (std::size_t output = 0; output < changed.size(); ++output)
    {
        changed[output] = lengthChanged || !sameSamples(newResponses[output], responses[output]);
        anyChanged = anyChanged || changed[output];
    }
    responses = newResponses;
    if (!anyChanged)
        return;
    responseLength = length;
    ++responsesVersion;

    // The direct head's taps, reversed for the sliding dot products.
    const int direct = getHeadLength(length);
    directTaps.resize(static_cast<std::size_t>(count));
    for (std::size_t output = 0; output < changed.size(); ++output)
    {
        if (!changed[output])
            continue;
        directTaps[output] = Signal(channels, direct);
        for (int channel = 0; channel < channels; ++channel)
            throwIfError(kernels::reverse(responses[output].getReadPointer(channel),
                                          directTaps[output].getWritePointer(channel), direct));
    }

    // The tail keeps its object while its partitions stay; its queued output is dropped, so that
    // the next block computes it with the new coefficients.
    const int tailPartitions = getTailStart(length) > 0 ? divideRoundingUp(length - tailStart, tailStart) : 0;
    if (tailPartitions == 0)
    {
        tail.reset();
    }
    else if (!tail || tail->getPartitions() != tailPartitions)
    {
        const kernels::RealFftPlan* plan = nullptr;
        throwIfError(kernels::planRealFft(2 * tailStart, plan));
        tail = makeStage(true, tailStart, tailStart, tailPartitions);
        tail->reserve(reservedBlockSize);
    }
    else
    {
        refresh(*tail);
        tail->clear();
    }

    // The head is chosen again at the next block: the length decides its partitions.
    if (head && !lengthChanged)
        refresh(*head);
    lastBlockSize = -1;
    growHistoryTo(static_cast<int64_t>(length) + 2 * tailStart + history.getLargestBlock());
}

void FirFilter::refresh(Stage& stage)
{
    if (stage.loadedVersion == responsesVersion)
        return;
    const bool onlyChanged = stage.loadedVersion + 1 == responsesVersion && !lengthChanged;
    stage.load(responses, onlyChanged ? &changedOutputs : nullptr);
    stage.loadedVersion = responsesVersion;
}

FirFilter::HeadChoice FirFilter::chooseHead(int blockSize) const
{
    const int headLength = getHeadLength(responseLength);
    HeadChoice choice;
    if (isPowerOfTwo(blockSize) && blockSize >= smallestPartition && blockSize <= largestPartition &&
        kernels::findRealFftPlan(2 * blockSize) != nullptr)
    {
        // The blocks are the frames; from the tail's start on the partitions take the whole response.
        const int cover = blockSize < headLength ? headLength : responseLength;
        choice.size = blockSize;
        choice.partitions = divideRoundingUp(cover, blockSize);
        choice.covered = choice.partitions * blockSize;
        return choice;
    }
    const int64_t frame = std::max<int64_t>(
        {smallestPartition, nextPowerOfTwo(blockSize), nextPowerOfTwo(std::max(headLength, 1))});
    if (blockSize >= shortestTransformedBlock && frame <= largestPartition &&
        kernels::findRealFftPlan(static_cast<int>(2 * frame)) != nullptr)
    {
        choice.size = static_cast<int>(frame);
        choice.partitions = 1;
        choice.covered = choice.size;
        return choice;
    }
    choice.covered = headLength;
    return choice;
}

void FirFilter::setBlockSize(int blockSize)
{
    if (blockSize == lastBlockSize)
        return;
    lastBlockSize = blockSize;

    const HeadChoice choice = chooseHead(blockSize);
    const auto matches = [&choice](const StagePointer& stage)
    { return stage && stage->getSize() == choice.size && stage->getPartitions() == choice.partitions; };
    if (choice.size < 0)
    {
        if (head)
            spareHead = std::move(head);
    }
    else if (!matches(head))
    {
        if (matches(spareHead))
            std::swap(head, spareHead);
        else
        {
            if (head)
                spareHead = std::move(head);
            head = makeStage(false, choice.size, 0, choice.partitions);
        }
    }
    if (head)
        refresh(*head);

    if (tail)
    {
        const int first =
            std::clamp(divideRoundingUp(choice.covered - tailStart, tailStart), 0, tail->getPartitions());
        tail->setFirstPartition(first);
    }
}

void FirFilter::growHistory(int blockSize)
{
    int64_t reach = static_cast<int64_t>(getHeadLength(responseLength)) + blockSize;
    if (head)
        reach = std::max<int64_t>(reach, head->getHistoryReach(blockSize));
    if (tail)
        reach = std::max<int64_t>(reach, tail->getHistoryReach(blockSize));
    if (history.getSize() < reach + blockSize)
        growHistoryTo(reach + blockSize + history.getLargestBlock());
}

void FirFilter::growHistoryTo(int64_t size)
{
    if (size <= history.getSize())
        return;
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
    if (blockSize <= 0)
        return;

    setBlockSize(blockSize);
    growHistory(blockSize);
    history.write(input);

    if (head)
    {
        // A stage that missed blocks has no frames of them: it starts from the history.
        if (head.get() != lastHead)
            head->clear();
        head->writeBlock(history, blockSize, outputs);
    }
    else
    {
        convolveDirect(blockSize, outputs);
    }
    lastHead = head.get();

    if (tail && tail->getFirstPartition() < tail->getPartitions())
        tail->addAhead(history, blockSize, outputs);
}

void FirFilter::convolveDirect(int blockSize, std::vector<Signal>& outputs)
{
    const int taps = getHeadLength(responseLength);
    const int span = taps - 1 + blockSize;
    window.setSize(1, span);
    float* windowRow = window.getWritePointer(0);
    const int size = history.getSize();
    for (int channel = 0; channel < channels; ++channel)
    {
        const float* row = history.getStorage().getReadPointer(channel);
        int start = (history.getWritePosition() - span) % size;
        if (start < 0)
            start += size;
        const int first = std::min(span, size - start);
        copySamples(row + start, windowRow, first);
        copySamples(row, windowRow + first, span - first);
        for (int output = 0; output < numOutputs; ++output)
            throwIfError(kernels::slidingDotProduct(
                windowRow, directTaps[static_cast<std::size_t>(output)].getReadPointer(channel), taps,
                outputs[static_cast<std::size_t>(output)].getWritePointer(channel), blockSize));
    }
}

void FirFilter::reset()
{
    history.silence();
    for (auto* stage : {head.get(), spareHead.get(), tail.get()})
        if (stage != nullptr)
            stage->clear();
}

void FirFilter::resetWithHistory(const Signal& block)
{
    if (numOutputs > 0 && !block.isEmpty() && block.getNumChannels() != channels)
        throw std::invalid_argument("FirFilter::resetWithHistory: the history's channel count differs");
    reset();
    if (block.isEmpty())
        return;
    history.write(block);
}

} // namespace velk::audio
