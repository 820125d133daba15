#include "engine/processors/ProcessorId.h"

#include <algorithm>
#include <iterator>

namespace velk
{

ProcessorId::ProcessorId(uint32_t newData1, uint16_t newData2, uint16_t newData3, uint64_t newData4)
    : data1(newData1)
    , data2(newData2)
    , data3(newData3)
{
    for (auto& byte : data4)
    {
        byte = static_cast<uint8_t>(newData4 & 0xffu);
        newData4 >>= 8;
    }
}

bool ProcessorId::operator==(const ProcessorId& other) const
{
    return data1 == other.data1 && data2 == other.data2 && data3 == other.data3 &&
           std::equal(std::begin(data4), std::end(data4), std::begin(other.data4));
}

} // namespace velk
