#pragma once

#include <cstdint>

namespace velk
{

/** Rounds halves away from zero (2.5 -> 3, -2.5 -> -3). NaN gives 0; values beyond the int64 range
    saturate. Audio-thread safe. */
int64_t roundToInt64(double x);

/** 20 * log10(gain), computed in double. */
float gainToDecibels(float gain);

/** 20 * log10(gain), but never below floor; a gain of exactly 0 or a negative gain gives floor. */
float gainToDecibels(float gain, float floor);

/** 10^(decibels / 20), computed in double. */
float decibelsToGain(float decibels);

/** The phase reduced into [-pi, pi] by whole turns (quotient rounded to nearest, ties to even). */
float wrapPhase(float phase);

/** floor(log2 n) for n >= 1; 0 for n <= 1. */
int integerLog2(int n);

/** The smallest power of two >= n; 1 for n <= 1. Throws std::out_of_range when it would not fit an
    int (n > 2^30). */
int nextPowerOfTwo(int n);

/** The power of two closest to n; ties go to the lower power (3 -> 2, 6 -> 4, 7 -> 8, 0 -> 0). */
int nearestPowerOfTwo(int n);

} // namespace velk
