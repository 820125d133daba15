/*
 * Stores incoming blocks in circular rows, one per channel, so that recent samples can be read
 * back later. write grows the ring when a block is longer than the largest so far, creates the
 * rows once the channel count is known, then copies in at most two runs around the end. grow and
 * copyLatest both treat the write position as the seam between the newest and the oldest sample.
 */
#include "engine/dsp/SignalRing.h"

#include "engine/dsp/SampleRows.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace velk::audio
{

SignalRing::SignalRing(int initialSize)
    : largestBlock(initialSize)
    , size(initialSize)
{
    if (initialSize < 0)
        throw std::invalid_argument("SignalRing: negative size");
}

int SignalRing::wrap(int64_t position) const noexcept
{
    if (size <= 0)
        return 0;
    const int64_t wrapped = position % size;
    // The remainder takes the sign of the position, so one before the start needs a size added:
    // with size 8, -3 stays -3 and becomes 5.
    return static_cast<int>(wrapped < 0 ? wrapped + size : wrapped);
}

void SignalRing::write(const Signal& block)
{
    if (channels == -1)
        channels = block.getNumChannels();

    const int length = block.getLength();
    if (length > largestBlock)
    {
        const int64_t newLargest = std::max<int64_t>(2 * static_cast<int64_t>(largestBlock), length);
        // With size and largest block both 100, a block of 150 gives 200 for both. The 64-bit sum
        // lets the limit check below see a value an int could not hold.
        const int64_t newSize = static_cast<int64_t>(size) + newLargest - largestBlock;
        if (newSize > std::numeric_limits<int>::max())
            throw std::length_error("SignalRing: too large");
        grow(static_cast<int>(newSize));
        largestBlock = static_cast<int>(newLargest);
    }

    if (storage.isEmpty() && channels > 0 && size > 0)
        storage = Signal(channels, size, 0.0);
    if (length <= 0)
        return;

    // The size is at least the largest block, so a single wrap is enough and the second run cannot
    // overlap the first.
    const int first = std::min(length, size - writePosition);
    for (int channel = 0; channel < channels; ++channel)
    {
        float* row = storage.getWritePointer(channel);
        if (channel < block.getNumChannels() && !block.isEmpty())
        {
            const float* source = block.getReadPointer(channel);
            copySamples(source, row + writePosition, first);
            copySamples(source + first, row, length - first);
        }
        else
        {
            zeroSamples(row + writePosition, first);
            zeroSamples(row, length - first);
        }
    }
    writePosition = wrap(static_cast<int64_t>(writePosition) + length);
}

void SignalRing::grow(int newSize)
{
    if (newSize <= size)
        return;

    if (channels > 0)
    {
        Signal grown(channels, newSize, 0.0);
        if (!storage.isEmpty())
        {
            const int tail = size - writePosition;
            for (int channel = 0; channel < channels; ++channel)
            {
                const float* oldRow = storage.getReadPointer(channel);
                float* newRow = grown.getWritePointer(channel);
                copySamples(oldRow, newRow, writePosition);
                // With size 8, write position 3 and new size 12, tail is 5: samples 3 to 7 move to
                // 7 to 11, and 3 to 6 stay 0.
                copySamples(oldRow + writePosition, newRow + newSize - tail, tail);
            }
        }
        storage = grown;
    }

    size = newSize;
    writePosition = wrap(writePosition);
    readPosition = wrap(readPosition);
}

void SignalRing::silence()
{
    storage.clear();
}

void SignalRing::clear()
{
    storage = Signal();
    channels = -1;
    writePosition = 0;
    readPosition = 0;
}

void SignalRing::copyLatest(int channel, int age, int count, float* destination) const
{
    const float* row = storage.getReadPointer(channel);
    // With size 8, write position 2, age 0 and count 5, start is wrap(-3) = 5: three samples come
    // from 5 to 7 and two from 0 to 1.
    const int start = wrap(static_cast<int64_t>(writePosition) - age - count);
    const int first = std::min(count, size - start);
    copySamples(row + start, destination, first);
    copySamples(row, destination + first, count - first);
}

void SignalRing::setReadPosition(int position)
{
    readPosition = wrap(position);
}

void SignalRing::advanceReadPosition(int count)
{
    readPosition = wrap(static_cast<int64_t>(readPosition) + count);
}

} // namespace velk::audio
