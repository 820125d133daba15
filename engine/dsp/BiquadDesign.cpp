/*
 * Computes low-pass taps from one angle; the 0.45 limit keeps its sine, and so alpha, positive for
 * a positive q, without which the poles would leave the unit circle.
 */
#include "engine/dsp/BiquadDesign.h"

#include <algorithm>
#include <cmath>

namespace velk::audio
{

IirCoefficients designLowPassBiquad(double frequency, double sampleRate, double q)
{
    constexpr double twoPi = 6.283185307179586476925286766559;
    const double omega = twoPi * std::min(frequency / sampleRate, 0.45);
    const double cosine = std::cos(omega);
    const double alpha = std::sin(omega) / (2.0 * q);
    const double side = (1.0 - cosine) / 2.0;
    return {{side, 1.0 - cosine, side}, {1.0 + alpha, -2.0 * cosine, 1.0 - alpha}};
}

} // namespace velk::audio
