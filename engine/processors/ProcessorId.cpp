/*
 * Converts a 16-byte identifier between its numeric fields and dashed hexadecimal text. Writing
 * emits the three numbers and then the eight bytes of data4 in array order. Reading drops every
 * dash and cuts the remaining characters at fixed offsets, so text from toString reads back as an
 * equal identifier.
 */
#include "engine/processors/ProcessorId.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <stdexcept>

namespace velk
{

ProcessorId::ProcessorId(uint32_t newData1, uint16_t newData2, uint16_t newData3, uint64_t newData4)
    : data1(newData1)
    , data2(newData2)
    , data3(newData3)
{
    // The lowest byte goes first: 0x0102 stores 02, 01 and six zeros, which toString shows as
    // "0201000000000000".
    for (auto& byte : data4)
    {
        byte = static_cast<uint8_t>(newData4 & 0xffu);
        newData4 >>= 8;
    }
}

namespace
{

/** Appends value as digitCount lower-case hexadecimal digits, zero-filled. */
void appendHex(std::string& text, uint32_t value, int digitCount)
{
    static constexpr char digits[] = "0123456789abcdef";
    for (int shift = 4 * (digitCount - 1); shift >= 0; shift -= 4)
        text += digits[(value >> shift) & 0xfu];
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/** Reads the group of at most length characters at start the way std::stoul reads base 16, never
    beyond the group. At most 8 digits fit a group, so the value cannot overflow. */
uint32_t readGroup(const std::string& text, size_t start, size_t length)
{
    // A start exactly at the end passes this check and fails below instead, as a group without
    // digits.
    if (start > text.size())
        throw std::out_of_range("ProcessorId::fromString: group beyond the end of the text");

    const size_t end = std::min(text.size(), start + length);
    size_t position = start;
    while (position < end && isBlank(text[position]))
        ++position;
    if (position < end && text[position] == '+')
        ++position;
    // The prefix is skipped only when a hex digit follows inside the group: "0x1F" gives 0x1F, but
    // a two-character "0x" gives 0.
    if (position + 2 < end && text[position] == '0' &&
        (text[position + 1] == 'x' || text[position + 1] == 'X') && hexDigitValue(text[position + 2]) >= 0)
        position += 2;

    uint32_t value = 0;
    size_t digits = 0;
    // Stops at the first other character, so "12G4" gives 0x12; the next group still starts at its
    // own offset.
    for (; position < end && hexDigitValue(text[position]) >= 0; ++position, ++digits)
        value = (value << 4) | static_cast<uint32_t>(hexDigitValue(text[position]));

    if (digits == 0)
        throw std::invalid_argument("invalid stoul argument");
    return value;
}

} // namespace

bool ProcessorId::operator==(const ProcessorId& other) const
{
    return data1 == other.data1 && data2 == other.data2 && data3 == other.data3 &&
           std::equal(std::begin(data4), std::end(data4), std::begin(other.data4));
}

std::string ProcessorId::toString() const
{
    std::string text;
    // 8 + 4 + 4 + 16 digits and three dashes.
    text.reserve(35);
    appendHex(text, data1, 8);
    text += '-';
    appendHex(text, data2, 4);
    text += '-';
    appendHex(text, data3, 4);
    text += '-';
    for (const uint8_t byte : data4)
        appendHex(text, byte, 2);
    return text;
}

ProcessorId ProcessorId::fromString(const std::string& text)
{
    std::string digits;
    digits.reserve(text.size());
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits), [](char c) { return c != '-'; });

    ProcessorId id;
    id.data1 = readGroup(digits, 0, 8);
    id.data2 = static_cast<uint16_t>(readGroup(digits, 8, 4));
    id.data3 = static_cast<uint16_t>(readGroup(digits, 12, 4));
    // Offsets run from 16 to 30 in steps of 2; characters from 32 on are ignored, and a text that
    // ends early throws.
    for (size_t k = 0; k < 8; ++k)
        id.data4[k] = static_cast<uint8_t>(readGroup(digits, 16 + 2 * k, 2));
    return id;
}

} // namespace velk
