/*
 * Builds numbers from bytes by shifting, so the result does not depend on the byte order of the
 * machine. The signed and float reads take their bits from the unsigned 32-bit read, and
 * readLength adds a range check on top. A failed read leaves the caller's value alone, but the
 * stream may already have moved.
 */
#include "engine/files/LittleEndianReader.h"

#include <algorithm>
#include <cstring>

namespace velk::files
{

namespace
{

template <typename T>
bool readBytesLittleEndian(BinaryInputStream& stream, T& value, int byteCount)
{
    unsigned char bytes[8];
    if (stream.read(bytes, byteCount) != byteCount)
        return false;
    T result = 0;
    // Starts at the last byte, the most significant one: 01 02 00 00 gives 0, 0, 2 and then 2 x
    // 256 + 1 = 513.
    for (int i = byteCount - 1; i >= 0; --i)
        result = static_cast<T>((result << 8) | bytes[i]);
    value = result;
    return true;
}

} // namespace

LittleEndianReader::LittleEndianReader(BinaryInputStream& input)
    : stream(input)
{
}

bool LittleEndianReader::readInt32(int32_t& value)
{
    uint32_t bits = 0;
    if (!readUInt32(bits))
        return false;
    value = static_cast<int32_t>(bits);
    return true;
}

bool LittleEndianReader::readFloat(float& value)
{
    uint32_t bits = 0;
    if (!readUInt32(bits))
        return false;
    std::memcpy(&value, &bits, sizeof(value));
    return true;
}

bool LittleEndianReader::readLength(int32_t& length)
{
    int32_t value = 0;
    if (!readInt32(value) || value < 0 || value > remaining())
        return false;
    length = value;
    return true;
}

bool LittleEndianReader::skip(int64_t count)
{
    // Comparing count with the remaining bytes first keeps the sum within the stream size.
    return count >= 0 && count <= remaining() && stream.seek(stream.getPosition() + count);
}

int64_t LittleEndianReader::remaining() const
{
    return std::max<int64_t>(0, stream.getSize() - stream.getPosition());
}

bool LittleEndianReader::readLittleEndian(uint32_t& value, int byteCount)
{
    return readBytesLittleEndian(stream, value, byteCount);
}

bool LittleEndianReader::readLittleEndian(uint64_t& value, int byteCount)
{
    return readBytesLittleEndian(stream, value, byteCount);
}

} // namespace velk::files
