#pragma once

#include <cstdint>
#include <string>

namespace velk::files
{

/** A source of raw bytes with a position and a size. */
class BinaryInputStream
{
public:
    virtual ~BinaryInputStream() = default;

    /** Copies up to length bytes from the position into destination and advances the position by
        the count; returns the count, smaller than length (possibly 0) at the end of the data and 0
        for a negative length. Bytes of destination beyond the count are left untouched. */
    virtual int read(void* destination, int length) = 0;

    /** Moves the position; false when the position is refused. */
    virtual bool seek(int64_t position) = 0;

    virtual int64_t getPosition() const = 0;

    virtual int64_t getSize() const = 0;

    virtual bool isOpen() const { return true; }

    virtual void close() {}

    /** Reads an int32 byte length and then that many bytes. Throws std::length_error when the
        length is negative, larger than the bytes that remain, or not there in full; the position
        is then back where it was. */
    std::string readString();
};

} // namespace velk::files
