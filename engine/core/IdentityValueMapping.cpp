/*
 * Passes values through unchanged both ways, giving a linear axis without special cases.
 */
#include "engine/core/IdentityValueMapping.h"

namespace velk
{

double IdentityValueMapping::forward(double value) const
{
    return value;
}

double IdentityValueMapping::inverse(double coordinate) const
{
    return coordinate;
}

} // namespace velk
