#pragma once

#include "engine/files/BinaryInputStream.h"

#include <cstdint>

namespace velk::files
{

/** Reads little-endian numbers from a stream; every read reports whether all its bytes arrived
    and leaves the value unchanged otherwise. Allocates nothing. */
class LittleEndianReader
{
public:
    explicit LittleEndianReader(BinaryInputStream& input);

    bool readBytes(void* destination, int length) { return stream.read(destination, length) == length; }

    bool readUInt32(uint32_t& value) { return readLittleEndian(value, 4); }
    bool readUInt64(uint64_t& value) { return readLittleEndian(value, 8); }
    bool readInt32(int32_t& value);
    bool readFloat(float& value);

    /** Reads an int32 length and accepts it when it is 0 to the bytes that remain. */
    bool readLength(int32_t& length);

    /** Moves past count bytes when that many remain. */
    bool skip(int64_t count);

    /** Bytes between the position and the end of the stream (0 when the position is beyond). */
    int64_t remaining() const;

    BinaryInputStream& getStream() { return stream; }

private:
    bool readLittleEndian(uint32_t& value, int byteCount);
    bool readLittleEndian(uint64_t& value, int byteCount);

    BinaryInputStream& stream;
};

} // namespace velk::files
