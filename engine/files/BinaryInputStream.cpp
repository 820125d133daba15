/*
 * Reads a length-prefixed string as a unit: it returns the whole text, or seeks back to the prefix
 * and throws.
 */
#include "engine/files/BinaryInputStream.h"

#include <stdexcept>

namespace velk::files
{

std::string BinaryInputStream::readString()
{
    const int64_t start = getPosition();
    const auto fail = [this, start](const char* message)
    {
        seek(start);
        throw std::length_error(message);
    };

    int32_t length = 0;
    if (read(&length, sizeof(length)) != static_cast<int>(sizeof(length)))
        fail("BinaryInputStream::readString: the stream ends inside the string length");
    if (length < 0)
        fail("BinaryInputStream::readString: negative string length");
    // This comes before the allocation, so a corrupt length cannot request more memory than the
    // stream has bytes left.
    if (length > getSize() - getPosition())
        fail("BinaryInputStream::readString: the string length exceeds the remaining bytes");

    std::string text(static_cast<size_t>(length), '\0');
    if (read(text.data(), length) != length)
        fail("BinaryInputStream::readString: the stream ends inside the string");
    return text;
}

} // namespace velk::files
