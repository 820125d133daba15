#include "plugin/state/Utf8Text.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace velk
{

namespace
{

/** The length of the strict UTF-8 sequence at bytes[0..length), 0 when none starts there. */
size_t sequenceLength(const unsigned char* bytes, size_t length)
{
    const unsigned char lead = bytes[0];
    if (lead < 0x80)
        return 1;
    // The second byte's range depends on the lead byte: it rules out overlong forms, surrogates
    // and code points above U+10FFFF.
    size_t count = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf)
        count = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        count = 3;
        if (lead == 0xe0)
            low = 0xa0;
        else if (lead == 0xed)
            high = 0x9f;
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        count = 4;
        if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f;
    }
    else
        return 0;

    if (length < count || bytes[1] < low || bytes[1] > high)
        return 0;
    for (size_t i = 2; i < count; ++i)
        if ((bytes[i] & 0xc0) != 0x80)
            return 0;
    return count;
}

uint32_t codePointOf(const unsigned char* bytes, size_t count)
{
    if (count == 1)
        return bytes[0];
    uint32_t value = bytes[0] & (0x7fu >> count);
    for (size_t i = 1; i < count; ++i)
        value = (value << 6) | (bytes[i] & 0x3fu);
    return value;
}

} // namespace

bool Utf8Text::isValid(const char* bytes, size_t length)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    for (size_t position = 0; position < length;)
    {
        const size_t count = sequenceLength(data + position, length - position);
        if (count == 0)
            return false;
        position += count;
    }
    return true;
}

juce::String Utf8Text::decode(const char* bytes, size_t length)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    std::vector<juce::juce_wchar> characters;
    characters.reserve(length + 1);
    for (size_t position = 0; position < length;)
    {
        const size_t count = sequenceLength(data + position, length - position);
        if (count == 0 || data[position] == 0)
        {
            if (data[position] != 0)
                characters.push_back(static_cast<juce::juce_wchar>(data[position]));
            ++position;
            continue;
        }
        characters.push_back(static_cast<juce::juce_wchar>(codePointOf(data + position, count)));
        position += count;
    }
    characters.push_back(0);
    return juce::String(juce::CharPointer_UTF32(characters.data()));
}

juce::String Utf8Text::makeValid(const juce::String& text)
{
    // The string's own bytes up to its terminator: the framework may hold bytes that are no UTF-8
    // (from file names), and then counts them differently.
    const char* const bytes = text.toRawUTF8();
    const size_t length = std::strlen(bytes);
    return isValid(bytes, length) ? text : decode(bytes, length);
}

std::string Utf8Text::bytesOf(const juce::String& text)
{
    return makeValid(text).toRawUTF8();
}

} // namespace velk
