#include "engine/dsp/FirFilter.h"

#include "engine/dsp/ComplexSignal.h"
#include "engine/dsp/FirKernels.h"
#include "engine/dsp/RealFft.h"
#include "engine/dsp/RealFftKernels.h"
#include "engine/dsp/SampleRows.h"
#include "engine/dsp/SignalFifo.h"
#include "engine/dsp/SignalKernels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace velk::audio
{

namespace
{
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

/** Copies count samples of a history channel, the newest of which lies age samples before the
    newest sample written. age + count must not exceed the history's size. */
void readHistory(const SignalRing& history, int channel, int age, int count, float* destination)
{
    const int size = history.getSize();
    const float* row = history.getStorage().getReadPointer(channel);
    int start = (history.getWritePosition() - age - count) % size;
    if (start < 0)
        start += size;
    const int first = std::min(count, size - start);
    copySamples(row + start, destination, first);
    copySamples(row, destination + first, count - first);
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

/** One segment of every response, taps offset..offset+p−1, convolved by overlap-save with real
    FFTs of size 2p. The segment spectra carry the 1 / (2p) of the unscaled transform pair. */
class FirFilter::Partition
{
public:
    Partition(int numOutputs, int numChannels, int partitionSize, int partitionOffset)
        : outputs(numOutputs)
        , channels(numChannels)
        , size(partitionSize)
        , offset(partitionOffset)
        , frameInput(numChannels, 2 * partitionSize)
        , frameOutput(numChannels, 2 * partitionSize)
        , frameSpectrum(numChannels, partitionSize + 1)
        , product(1, partitionSize + 1)
    {
        fft.init(2 * size);
        queues.resize(static_cast<std::size_t>(outputs));
        spectra.reserve(static_cast<std::size_t>(outputs));
        for (int output = 0; output < outputs; ++output)
            spectra.emplace_back(channels, size + 1);
    }

    int getSize() const noexcept { return size; }
    int getOffset() const noexcept { return offset; }
    bool isActive() const noexcept { return active; }

    /** Switching activity drops the queues: an active partition recomputes what it needs. */
    void setActive(bool shouldBeActive)
    {
        if (shouldBeActive != active)
            clearQueues();
        active = shouldBeActive;
    }

    void clearQueues()
    {
        for (auto& queue : queues)
            queue.clear();
    }

    /** Loads the segment spectrum of every output whose flag is set (of all with null flags). */
    void load(const std::vector<Signal>& responses, const std::vector<bool>* changed)
    {
        const float scale = 1.0f / static_cast<float>(2 * size);
        for (int output = 0; output < outputs; ++output)
        {
            if (changed != nullptr && !(*changed)[static_cast<std::size_t>(output)])
                continue;
            const Signal& response = responses[static_cast<std::size_t>(output)];
            const int taps = std::min(size, response.getLength() - offset);
            frameInput.clear();
            for (int channel = 0; channel < channels; ++channel)
                copySamples(response.getReadPointer(channel) + offset, frameInput.getWritePointer(channel),
                            taps);

            auto& spectrum = spectra[static_cast<std::size_t>(output)];
            fft.forward(frameInput, spectrum);
            for (int channel = 0; channel < channels; ++channel)
            {
                auto* row = reinterpret_cast<float*>(spectrum.getWritePointer(channel));
                throwIfError(kernels::multiplyConstant(row, scale, row, 2 * (size + 1)));
            }
        }
    }

    /** The block partition: offset 0 and p = n, one frame per block that ends with the block;
        writes (does not add) each output's taps 0..n−1 contribution. */
    void convolveBlock(const SignalRing& history, int blockSize, std::vector<Signal>& destinations)
    {
        transformFrame(history, 0);
        for (int output = 0; output < outputs; ++output)
        {
            convolveFrame(output);
            Signal& destination = destinations[static_cast<std::size_t>(output)];
            for (int channel = 0; channel < channels; ++channel)
                copySamples(frameOutput.getReadPointer(channel) + size, destination.getWritePointer(channel),
                            blockSize);
        }
    }

    /** Computes every frame whose input is complete and adds the block's due samples into the
        outputs. */
    void addContribution(const SignalRing& history, int blockSize, std::vector<Signal>& destinations)
    {
        // The queues all hold the same count: samples for output positions from the block on.
        const auto queued = static_cast<int>(queues.front().getAvailable());
        const int frames = (offset + size - queued + blockSize) / size - 1;
        for (int frame = 0; frame < frames; ++frame)
        {
            // The frame serves outputs [t, t + p), t = queued + frame × p from the block start,
            // and takes the 2p inputs ending at t + p − 1 − offset.
            const int age = blockSize - 1 - (queued + frame * size + size - 1 - offset);
            transformFrame(history, age);
            for (int output = 0; output < outputs; ++output)
            {
                convolveFrame(output);
                Signal block(channels, size);
                for (int channel = 0; channel < channels; ++channel)
                    copySamples(frameOutput.getReadPointer(channel) + size, block.getWritePointer(channel),
                                size);
                queues[static_cast<std::size_t>(output)].push(block);
            }
        }

        due.setSize(channels, blockSize);
        for (int output = 0; output < outputs; ++output)
        {
            queues[static_cast<std::size_t>(output)].read(due);
            Signal& destination = destinations[static_cast<std::size_t>(output)];
            for (int channel = 0; channel < channels; ++channel)
            {
                float* row = destination.getWritePointer(channel);
                throwIfError(kernels::add(row, due.getReadPointer(channel), row, blockSize));
            }
        }
    }

private:
    void transformFrame(const SignalRing& history, int age)
    {
        for (int channel = 0; channel < channels; ++channel)
            readHistory(history, channel, age, 2 * size, frameInput.getWritePointer(channel));
        fft.forward(frameInput, frameSpectrum);
    }

    /** frameOutput = inverse transform of the output's segment spectrum times the frame's. */
    void convolveFrame(int output)
    {
        const auto& spectrum = spectra[static_cast<std::size_t>(output)];
        kernels::Complex* productRow = product.getWritePointer(0);
        for (int channel = 0; channel < channels; ++channel)
        {
            throwIfError(kernels::multiply(spectrum.getReadPointer(channel),
                                           frameSpectrum.getReadPointer(channel), productRow, size + 1));
            throwIfError(kernels::inverseRealFftOverwriting(fft.getPlan(), productRow,
                                                            frameOutput.getWritePointer(channel)));
        }
    }

    int outputs;
    int channels;
    int size;
    int offset;
    bool active = true;
    Signal frameInput;
    Signal frameOutput;
    Signal due;
    ComplexSignal frameSpectrum;
    ComplexSignal product;
    std::vector<SignalFifo, PoolAllocator<SignalFifo>> queues;
    std::vector<ComplexSignal, PoolAllocator<ComplexSignal>> spectra;
    RealFft fft;
};

FirFilter::FirFilter()
    : history(initialHistory)
{
    // Room for the longest schedule, so that loading responses on the audio thread never grows it.
    partitionSizes.reserve(maximumPartitions);
}

FirFilter::~FirFilter() = default;

std::vector<int> FirFilter::schedulePartitions(int responseLength)
{
    std::vector<int> sizes;
    schedulePartitions(responseLength, sizes);
    return sizes;
}

void FirFilter::schedulePartitions(int responseLength, std::vector<int>& sizes)
{
    sizes.clear();
    int covered = headLength;
    int size = headLength;
    while (covered < responseLength)
    {
        if (covered + size <= responseLength)
        {
            sizes.push_back(size);
            covered += size;
            size *= 2;
            continue;
        }
        while (size > 1 && covered + size / 2 > responseLength)
            size /= 2;
        sizes.push_back(size);
        break;
    }
}

FirFilter::PartitionPointer FirFilter::makePartition(int size, int offset) const
{
    return std::allocate_shared<Partition>(PoolAllocator<Partition>(), numOutputs, channels, size, offset);
}

void FirFilter::planTransforms(int maximumBlockSize, int responseLength)
{
    const kernels::RealFftPlan* plan = nullptr;
    for (int size = headLength; size <= maximumBlockSize && size <= (1 << 29); size *= 2)
        throwIfError(kernels::planRealFft(2 * size, plan));
    for (const int size : schedulePartitions(responseLength))
        throwIfError(kernels::planRealFft(2 * size, plan));
}

void FirFilter::prepare(int maximumBlockSize)
{
    lastBlockSize = -1; // the next block looks for a block partition again
    planTransforms(maximumBlockSize, 0);
    if (maximumBlockSize > 0)
        growHistory(maximumBlockSize);
}

void FirFilter::restart()
{
    history.clear();
    partitions.clear();
    blockPartition.reset();
    blockPartitionSize = -1;
    partitionSizes.clear();
    heads.clear();
    scheduledLength = 0;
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

    // Outputs whose taps change; a change of length moves every segment.
    const bool lengthChanged = restarting || length != scheduledLength;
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
    scheduledLength = length;

    // Heads: the first taps of each response, reversed, for the direct dot products.
    heads.resize(static_cast<std::size_t>(count));
    const int head = std::min(length, headLength);
    for (std::size_t output = 0; output < changed.size(); ++output)
    {
        if (!changed[output])
            continue;
        heads[output] = Signal(channels, head);
        for (int channel = 0; channel < channels; ++channel)
            throwIfError(kernels::reverse(responses[output].getReadPointer(channel),
                                          heads[output].getWritePointer(channel), head));
    }

    // The schedule: a partition of the same size at the same index keeps its object; its queued
    // output is dropped when coefficients change, so that the next block uses the new ones.
    if (lengthChanged)
        schedulePartitions(length, partitionSizes);
    int offset = headLength;
    for (std::size_t index = 0; index < partitionSizes.size(); ++index)
    {
        const int size = partitionSizes[index];
        if (index < partitions.size() && partitions[index]->getSize() == size)
        {
            partitions[index]->clearQueues();
            partitions[index]->load(responses, &changed);
        }
        else
        {
            auto partition = makePartition(size, offset);
            partition->load(responses, nullptr);
            if (index < partitions.size())
                partitions[index] = std::move(partition);
            else
                partitions.push_back(std::move(partition));
        }
        offset += size;
    }
    partitions.resize(partitionSizes.size());

    // The block partition (also one set aside) is reloaded; the current block size is looked at
    // again, since the responses' length decides whether a block partition applies.
    if (blockPartition)
        blockPartition->load(responses, &changed);
    if (lastBlockSize > 0)
    {
        const int blockSize = lastBlockSize;
        lastBlockSize = -1;
        setBlockSize(blockSize);
    }
    updateActivity();

    growHistoryTo(static_cast<int64_t>(length) + std::max(blockPartitionSize, headLength) +
                  history.getLargestBlock());
}

int FirFilter::chooseBlockPartitionSize(int blockSize) const
{
    if (blockSize < headLength || !isPowerOfTwo(blockSize) || scheduledLength <= headLength)
        return -1;
    if (blockSize > (1 << 29) || kernels::findRealFftPlan(2 * blockSize) == nullptr)
        return -1;
    return blockSize;
}

void FirFilter::setBlockSize(int blockSize)
{
    if (blockSize == lastBlockSize)
        return;
    lastBlockSize = blockSize;

    const int size = chooseBlockPartitionSize(blockSize);
    if (size == blockPartitionSize)
        return;

    if (size > 0 && (!blockPartition || blockPartition->getSize() != size))
    {
        blockPartition = makePartition(size, 0);
        blockPartition->load(responses, nullptr);
    }
    blockPartitionSize = size;
    updateActivity();
}

void FirFilter::updateActivity()
{
    for (auto& partition : partitions)
        partition->setActive(partition->getOffset() >= blockPartitionSize);
}

void FirFilter::growHistory(int blockSize)
{
    const int64_t block = nextPowerOfTwo(blockSize);
    const int64_t needed =
        std::max(block, nextPowerOfTwo(scheduledLength)) + std::max<int64_t>(block, headLength);
    if (history.getSize() < needed)
        growHistoryTo(needed + history.getLargestBlock());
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

    growHistory(blockSize);
    history.write(input);
    setBlockSize(blockSize);

    if (blockPartitionSize > 0)
        blockPartition->convolveBlock(history, blockSize, outputs);
    else
        convolveHead(blockSize, outputs);

    for (auto& partition : partitions)
        if (partition->isActive())
            partition->addContribution(history, blockSize, outputs);

    history.advanceReadPosition(blockSize);
}

void FirFilter::convolveHead(int blockSize, std::vector<Signal>& outputs)
{
    const int head = std::min(scheduledLength, headLength);
    const int span = head - 1 + blockSize;
    window.setSize(1, span);
    float* windowRow = window.getWritePointer(0);
    for (int channel = 0; channel < channels; ++channel)
    {
        readHistory(history, channel, 0, span, windowRow);
        for (int output = 0; output < numOutputs; ++output)
            throwIfError(kernels::slidingDotProduct(
                windowRow, heads[static_cast<std::size_t>(output)].getReadPointer(channel), head,
                outputs[static_cast<std::size_t>(output)].getWritePointer(channel), blockSize));
    }
}

void FirFilter::reset()
{
    history.silence();
    for (auto& partition : partitions)
        partition->clearQueues();
    if (blockPartition)
        blockPartition->clearQueues();
}

void FirFilter::resetWithHistory(const Signal& block)
{
    if (numOutputs > 0 && !block.isEmpty() && block.getNumChannels() != channels)
        throw std::invalid_argument("FirFilter::resetWithHistory: the history's channel count differs");
    reset();
    if (block.isEmpty())
        return;
    history.write(block);
    history.advanceReadPosition(block.getLength());
}

} // namespace velk::audio
