#pragma once

#include "engine/core/BaseValueMapping.h"

namespace velk
{

/** coordinate = log10(value). Values of 0 or less give -infinity or NaN; callers keep them positive. */
class LogarithmicValueMapping : public BaseValueMapping
{
public:
    double forward(double value) const override;
    double inverse(double coordinate) const override;
};

} // namespace velk
