#pragma once

#include <cstdint>

namespace velk::files
{

/** A sink of raw bytes with a position. */
class BinaryOutputStream
{
public:
    virtual ~BinaryOutputStream() = default;

    /** Writes length bytes from source at the position and advances it; returns the count written
        (0 for a negative length). */
    virtual int write(const void* source, int length) = 0;

    virtual void flush() {}

    /** Moves the position; false when the position is refused. */
    virtual bool seek(int64_t position) = 0;

    virtual int64_t getPosition() const = 0;

    virtual bool isOpen() const { return true; }

    virtual void close() {}
};

} // namespace velk::files
