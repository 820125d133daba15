#pragma once

#include "engine/dsp/EqualizerBandType.h"
#include "engine/dsp/Signal.h"

#include <vector>

/** The band designers: analytic Butterworth-style magnitude responses of equaliser bands. Each
    takes frequencies in Hz (any order, 0 allowed) and returns a one-channel signal holding the
    band's linear magnitude at each of them, in the same order. Gains and resonances are in dB,
    bandwidths in octaves, orders are slopes in dB per octave divided by 6 and need not be whole.
    The equaliser and its display both draw on these functions, so what is drawn is what is heard;
    the rounding (float or double at each step) is part of their definition. Each allocates its
    result; none throws for finite arguments. */
namespace velk::audio
{

/** 1 / sqrt(1 + x^n + k x^(n/2)) with x = (f / cutoff)^2 and k = 2 / 10^(resonance / 10) - 2:
    the Butterworth low-pass of order n for resonance 0; resonance moves the level at the cutoff
    (-3 dB) by that many dB. 1 at 0 Hz, 0 where f / cutoff overflows (a cutoff of 0). */
Signal designLowPassMagnitude(const std::vector<float>& frequencies, float cutoff, float order,
                              float resonance);

/** The same with x = (cutoff / f)^2; 0 at and below 0 Hz. */
Signal designHighPassMagnitude(const std::vector<float>& frequencies, float cutoff, float order,
                               float resonance);

/** 1 + A q for a boost (gain > 0) and 1 / (1 + A q) for a cut, with A = 10^(|gain| / 20) - 1 and
    q the low-pass of that cutoff and order with the resonance
    20 log10((10^((|gain| + resonance) / 20) - 1) / A), at most 48 dB (0 for a resonance of 0).
    A cut is the exact reciprocal of the same boost. */
Signal designLowShelfMagnitude(const std::vector<float>& frequencies, float gain, float cutoff, float order,
                               float resonance);

/** The same on the high-pass. */
Signal designHighShelfMagnitude(const std::vector<float>& frequencies, float gain, float cutoff, float order,
                                float resonance);

/** 1 + A / v for a boost and 1 / (1 + A / v) for a cut, with A = 10^(|gain| / 20) - 1,
    v = sqrt(1 + t^n), t = |centre^2 - f^2| Q / (f centre) (infinite at 0 Hz) and
    Q = sqrt(2^b) / (2^b - 1) for a bandwidth of b octaves: the full gain at the centre, 1 far
    from it (and at 0 Hz). Where f centre is 0, t is infinite; a bandwidth of 0 or less is the limit
    of an ever narrower band (t is 0 at the centre and infinite elsewhere). Nothing divides by 0. */
Signal designPeakMagnitude(const std::vector<float>& frequencies, float gain, float centre, float bandwidth,
                           float order);

/** 1 / v, with v as for the peak: 1 at the centre, 0 at 0 Hz. */
Signal designBandPassMagnitude(const std::vector<float>& frequencies, float centre, float bandwidth,
                               float order);

/** 1 - 1 / v: 0 at the centre, 1 at 0 Hz. */
Signal designBandStopMagnitude(const std::vector<float>& frequencies, float centre, float bandwidth,
                               float order);

/** The tilt: the high shelf of -gain times the low shelf of gain (both without resonance), so
    +gain dB at low and -gain dB at high frequencies. */
Signal designShelfPairMagnitude(const std::vector<float>& frequencies, float gain, float frequency,
                                float order);

/** The response of a band of that type with the designer and arguments of its kind (order =
    slope / 6); a flat 1.0 for off and every type above it. */
Signal designBandMagnitude(const std::vector<float>& frequencies, EqualizerBandType type, float gain,
                           float frequency, float bandwidth, float slope, float resonance);

} // namespace velk::audio
