#pragma once

#include "engine/files/BinaryOutputStream.h"

#include <cstdint>

namespace velk::files
{

/** Writes little-endian numbers to a stream and remembers whether the stream took every byte;
    after the first short write nothing more is written. Allocates nothing itself. */
class LittleEndianWriter
{
public:
    explicit LittleEndianWriter(BinaryOutputStream& output);

    /** Writes length bytes; a negative length or one above INT_MAX fails the writer. */
    void writeBytes(const void* source, int64_t length);

    void writeUInt32(uint32_t value) { writeLittleEndian(value, 4); }
    void writeUInt64(uint64_t value) { writeLittleEndian(value, 8); }
    void writeInt32(int32_t value) { writeUInt32(static_cast<uint32_t>(value)); }
    void writeFloat(float value);

    /** Writes a length as int32; a length an int32 cannot hold fails the writer. */
    void writeLength(int64_t length);

    /** Marks the output as incomplete; nothing more is written. */
    void fail() { complete = false; }

    bool isComplete() const { return complete; }

private:
    void writeLittleEndian(uint64_t value, int byteCount);

    BinaryOutputStream& stream;
    bool complete = true;
};

} // namespace velk::files
