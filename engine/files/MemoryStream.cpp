/*
 * Keeps the bytes in a vector that may be longer than the data; size marks where the data ends.
 * Reads and writes move the same position, so reading back what was just written needs a seek
 * first.
 */
#include "engine/files/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace velk::files
{

int MemoryStream::write(const void* source, int length)
{
    if (length < 0 || position > maximumPosition())
        return 0;

    // Writing 100 bytes to an empty stream gives a buffer of 1124 bytes and a size of 100.
    const int64_t end = position + length;
    if (end > static_cast<int64_t>(buffer.size()))
        buffer.resize(static_cast<size_t>(end + growthStep));
    if (length > 0)
        std::memcpy(buffer.data() + position, source, static_cast<size_t>(length));
    position = end;
    // Overwriting earlier bytes must not shorten the data.
    size = std::max(size, position);
    return length;
}

int MemoryStream::read(void* destination, int length)
{
    if (length <= 0 || position >= size)
        return 0;

    const int count = static_cast<int>(std::min<int64_t>(length, size - position));
    std::memcpy(destination, buffer.data() + position, static_cast<size_t>(count));
    position += count;
    return count;
}

bool MemoryStream::seek(int64_t newPosition)
{
    if (newPosition < 0 || newPosition > maximumPosition())
        return false;

    // This can also shrink a buffer left by a farther seek, but the new length stays above size,
    // so no written data is lost.
    if (newPosition > size)
        buffer.resize(static_cast<size_t>(newPosition + growthStep));
    position = newPosition;
    return true;
}

int64_t MemoryStream::getPosition() const
{
    return position;
}

int64_t MemoryStream::getSize() const
{
    return size;
}

int64_t MemoryStream::maximumPosition() const
{
    return std::numeric_limits<int64_t>::max() - std::numeric_limits<int>::max() - growthStep;
}

} // namespace velk::files
