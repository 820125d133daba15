#pragma once

namespace velk
{

/** Maps a value (a frequency, a level) to the linear coordinate a display lays it out in, and back. */
class BaseValueMapping
{
public:
    virtual ~BaseValueMapping() = default;

    virtual double forward(double value) const = 0;
    virtual double inverse(double coordinate) const = 0;

    /** Always false; kept for interface compatibility. */
    virtual bool queryFlag() const { return false; }
};

} // namespace velk
