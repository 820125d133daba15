#pragma once

#include "engine/core/BaseValueMapping.h"

namespace velk
{

/** The value is its own coordinate. */
class IdentityValueMapping : public BaseValueMapping
{
public:
    double forward(double value) const override;
    double inverse(double coordinate) const override;
};

} // namespace velk
