/*
 * Provides stateless conversions for rounding, gains, phases and powers of two. The decibel and
 * phase formulas are evaluated in double and narrowed at the end. The power-of-two functions use
 * integer steps, so no floating-point logarithm can round to the wrong power.
 */
#include "engine/core/MathHelpers.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace velk
{

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
}

int64_t roundToInt64(double x)
{
    if (std::isnan(x))
        return 0;

    // std::round rounds halves away from zero without the x + 0.5 carry error of values just
    // below one half.
    const double rounded = std::round(x);
    constexpr double limit = 9223372036854775808.0; // 2^63

    if (rounded >= limit)
        return std::numeric_limits<int64_t>::max();
    // Strict, unlike the upper test, because -2^63 itself fits an int64 while +2^63 does not.
    if (rounded < -limit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(rounded);
}

float gainToDecibels(float gain)
{
    return static_cast<float>(20.0 * std::log10(static_cast<double>(gain)));
}

float gainToDecibels(float gain, float floor)
{
    if (gain == 0.0f)
        return floor;

    const float decibels = gainToDecibels(gain);
    // The logarithm of a negative gain is NaN, which must not reach the caller.
    if (std::isnan(decibels))
        return floor;
    return decibels > floor ? decibels : floor;
}

float decibelsToGain(float decibels)
{
    return static_cast<float>(std::pow(10.0, static_cast<double>(decibels) / 20.0));
}

float wrapPhase(float phase)
{
    const double p = phase;
    // For a phase of 7 the quotient 1.114 rounds to 1, giving about 0.717.
    return static_cast<float>(p - twoPi * std::nearbyint(p / twoPi));
}

int integerLog2(int n)
{
    int result = 0;
    while (n > 1)
    {
        n >>= 1;
        ++result;
    }
    return result;
}

int nextPowerOfTwo(int n)
{
    constexpr int largest = 1 << 30;
    // Beyond 2^30 the doubling below would overflow an int before reaching n.
    if (n > largest)
        throw std::out_of_range("nextPowerOfTwo");

    int power = 1;
    while (power < n)
        power <<= 1;
    return power;
}

int nearestPowerOfTwo(int n)
{
    const int upper = nextPowerOfTwo(n);
    const int lower = upper / 2;
    // Widened to 64 bits because the difference for a very negative n would not fit an int.
    const auto distance = [n](int p) { return std::abs(static_cast<int64_t>(p) - n); };
    return distance(upper) < distance(lower) ? upper : lower;
}

} // namespace velk
