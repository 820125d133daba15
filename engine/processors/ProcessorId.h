#pragma once

#include <cstdint>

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

    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};
};

static_assert(sizeof(ProcessorId) == 16, "a processor identifier has the 16-byte layout of a GUID");

} // namespace velk
