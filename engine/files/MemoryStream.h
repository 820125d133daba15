#pragma once

#include "engine/files/InputStream.h"
#include "engine/files/OutputStream.h"

#include <cstdint>
#include <vector>

namespace velk::files
{

/** A growable in-memory byte stream that is read and written at one shared position. The buffer
    grows by the position plus a growth step of 1024 bytes whenever a write or seek goes beyond it;
    new bytes are 0. Growing may throw std::bad_alloc, leaving the contents as they were. */
class MemoryStream : public OutputStream, public InputStream
{
public:
    /** Copies length bytes at the position, growing the buffer when needed; the size becomes at
        least the new position. Returns length, or 0 and changes nothing when length is negative. */
    int write(const void* source, int length) override;

    /** Copies min(length, size - position) bytes (none at or beyond the size); see
        BinaryInputStream::read. */
    int read(void* destination, int length) override;

    /** Sets the position of both reading and writing; the size does not change. A position beyond
        the size gives a buffer of position + 1024 bytes. Returns false and changes nothing for a
        negative position or one too large to grow the buffer to. */
    bool seek(int64_t newPosition) override;

    int64_t getPosition() const override;

    /** The end of the data written so far. */
    int64_t getSize() const override;

protected:
    int32_t growthStep = 1024;
    std::vector<char> buffer;
    int64_t position = 0;
    int64_t size = 0;

private:
    /** The largest position reachable without overflowing position + length + growth step. */
    int64_t maximumPosition() const;
};

} // namespace velk::files
