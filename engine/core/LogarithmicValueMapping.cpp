/*
 * Lays values out by decade: 100 maps to 2, 1000 to 3, and back.
 */
#include "engine/core/LogarithmicValueMapping.h"

#include <cmath>

namespace velk
{

double LogarithmicValueMapping::forward(double value) const
{
    return std::log10(value);
}

double LogarithmicValueMapping::inverse(double coordinate) const
{
    return std::pow(10.0, coordinate);
}

} // namespace velk
