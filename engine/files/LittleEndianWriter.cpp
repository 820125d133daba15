/*
 * Splits numbers into bytes by shifting, lowest first, and passes them to writeBytes, which
 * updates the complete flag. Callers can chain writes and ask isComplete once at the end.
 */
#include "engine/files/LittleEndianWriter.h"

#include <cstring>
#include <limits>

namespace velk::files
{

LittleEndianWriter::LittleEndianWriter(BinaryOutputStream& output)
    : stream(output)
{
}

void LittleEndianWriter::writeBytes(const void* source, int64_t length)
{
    if (length < 0 || length > std::numeric_limits<int>::max())
        fail();
    // This also stops a length refused just above from reaching the cast to int.
    if (!complete)
        return;
    const int count = static_cast<int>(length);
    complete = stream.write(source, count) == count;
}

void LittleEndianWriter::writeFloat(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    writeUInt32(bits);
}

void LittleEndianWriter::writeLength(int64_t length)
{
    if (length < 0 || length > std::numeric_limits<int32_t>::max())
        fail();
    else
        writeInt32(static_cast<int32_t>(length));
}

void LittleEndianWriter::writeLittleEndian(uint64_t value, int byteCount)
{
    unsigned char bytes[8];
    // With a byteCount of 4, 513 becomes the bytes 1, 2, 0, 0.
    for (int i = 0; i < byteCount; ++i)
        bytes[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xffu);
    writeBytes(bytes, byteCount);
}

} // namespace velk::files
