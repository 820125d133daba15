/*
 * Queues signal blocks in a list and copies samples only when a reader asks for them. Both push
 * and append add at the back; pop and read go through copyOut and then consume, while peek stops
 * after copyOut. The members available, readOffset and channels describe the list and must change
 * together with it: available equals the sum of the block lengths minus readOffset.
 */
#include "engine/dsp/SignalFifo.h"

#include "engine/dsp/SampleRows.h"

#include <algorithm>
#include <stdexcept>

namespace velk::audio
{

void SignalFifo::push(const Signal& block)
{
    if (block.isEmpty())
        return;
    if (channels == -1)
        channels = block.getNumChannels();
    if (block.getNumChannels() != channels)
    {
        // Clear resets channels to -1, so the new count has to be stored afterwards.
        clear();
        channels = block.getNumChannels();
    }
    if (blocks.size() >= blocks.max_size())
        throw std::length_error("list too long");
    blocks.push_back(block);
    // Counted only once the list node exists, so a throwing push_back leaves the total correct.
    available += block.getLength();
}

void SignalFifo::append(SignalFifo& source)
{
    if (&source == this)
        return;
    if (source.available <= 0)
    {
        source.clear();
        return;
    }
    if (source.channels != channels)
    {
        clear();
        channels = source.channels;
    }
    if (source.readOffset > 0)
    {
        if (blocks.empty())
        {
            // With nothing queued here, source's front block becomes this front block and can keep
            // its offset.
            readOffset = source.readOffset;
        }
        else
        {
            // Only the front block may be partly consumed: its unread part becomes a block of its own.
            Signal& front = source.blocks.front();
            // A front block of 10 samples with offset 4 is replaced by a block holding its last 6.
            Signal rest(front.getNumChannels(), front.getLength() - source.readOffset);
            rest.copyFrom(0, front, source.readOffset, front.getLength());
            front = rest;
        }
    }
    // The source total already excludes its consumed samples.
    available += source.available;
    blocks.splice(blocks.end(), source.blocks);
    source.clear();
}

Signal SignalFifo::pop(int count)
{
    if (channels <= 0)
        return {};
    Signal result(channels, count);
    read(result);
    return result;
}

Signal SignalFifo::peek(int count) const
{
    if (channels <= 0)
        return {};
    Signal result(channels, count);
    copyOut(result);
    return result;
}

void SignalFifo::read(Signal& destination)
{
    copyOut(destination);
    consume(std::min<int64_t>(destination.getLength(), available));
}

void SignalFifo::copyOut(Signal& destination) const
{
    const int length = destination.getLength();
    const int destinationChannels = destination.getNumChannels();
    if (destination.isEmpty() || destinationChannels <= 0)
        return;

    // The channel count may be -1, hence the lower bound of 0.
    const int queuedChannels = std::min(destinationChannels, std::max(channels, 0));
    const int taken = static_cast<int>(std::min<int64_t>(length, available));

    for (int channel = 0; channel < destinationChannels; ++channel)
    {
        float* row = destination.getWritePointer(channel);
        if (channel >= queuedChannels)
        {
            zeroSamples(row, length);
            continue;
        }

        int written = 0;
        int offset = readOffset;
        for (auto block = blocks.begin(); block != blocks.end() && written < taken; ++block)
        {
            const int count = std::min(block->getLength() - offset, taken - written);
            copySamples(block->getReadPointer(channel) + offset, row + written, count);
            written += count;
            // Only the front block is partly consumed; later blocks start at 0.
            offset = 0;
        }
        zeroSamples(row + written, length - written);
    }
}

// The count must not exceed available. With blocks of 5 and 8 samples and offset 2, consuming 6
// uses up the first block's 3 and leaves offset 3 in the second.
void SignalFifo::consume(int64_t count)
{
    available -= count;
    while (count > 0 && !blocks.empty())
    {
        const int remaining = blocks.front().getLength() - readOffset;
        if (remaining > count)
        {
            readOffset += static_cast<int>(count);
            return;
        }
        count -= remaining;
        blocks.pop_front();
        readOffset = 0;
    }
}

void SignalFifo::skip(int count)
{
    // A negative count would raise available.
    if (count > 0)
        consume(std::min<int64_t>(count, available));
}

void SignalFifo::clear()
{
    blocks.clear();
    available = 0;
    readOffset = 0;
    channels = -1;
}

} // namespace velk::audio
