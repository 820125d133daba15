#pragma once

#include <cstdint>
#include <string>

namespace velk
{

/** The 16-byte class identifier of a processor, in the layout of a GUID: a 32-bit and two 16-bit
    fields followed by 8 bytes. */
struct ProcessorId
{
    /** All 16 bytes 0. */
    ProcessorId() = default;

    /** The three fields as given and the 8 bytes of newData4 in memory order of a little-endian
        machine: its least significant byte becomes data4[0]. */
    ProcessorId(uint32_t newData1, uint16_t newData2, uint16_t newData3, uint64_t newData4);

    /** Equal when all four fields are equal. */
    bool operator==(const ProcessorId& other) const;
    bool operator!=(const ProcessorId& other) const { return !(*this == other); }

    /** The text form: lower-case hexadecimal digits, zero-filled, data1 (8 digits), "-", data2 (4),
        "-", data3 (4), "-", then the 8 bytes of data4 (2 digits each) without separators; 35
        characters such as "4e700d22-2228-41eb-aad016886af6025c". */
    std::string toString() const;

    /** Reads the text form back. Every '-' is removed first; then data1 is read from characters 0 to
        7, data2 from 8 to 11, data3 from 12 to 15 and byte k of data4 from 16 + 2k and 17 + 2k. Each
        group is read as std::stoul reads base 16 but never beyond the group: leading blanks, an
        optional '+' and "0x" are skipped, then hexadecimal digits are read up to the first other
        character or the end of the group (a shorter remainder is read as far as it goes); text after
        the 32nd character is ignored. So the 8-4-4-16 form, the 8-4-4-4-12 form and 32 digits
        without dashes are read, in either letter case.
        Throws std::out_of_range when a group starts beyond the end of the text and
        std::invalid_argument "invalid stoul argument" when a group holds no hexadecimal digit. */
    static ProcessorId fromString(const std::string& text);

    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};
};

static_assert(sizeof(ProcessorId) == 16, "a processor identifier has the 16-byte layout of a GUID");

} // namespace velk
