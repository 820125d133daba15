#pragma once

#include "engine/dsp/IirFilterBank.h"

namespace velk::audio
{

/** The taps {b0, b1, b2}, {a0, a1, a2} of a second-order low-pass (the audio EQ cookbook's, not
    normalised: a0 = 1 + alpha) with its corner at frequency Hz and quality q; the corner is
    limited to 0.45 of the sample rate. Its gain is 1 at 0 Hz, q at the corner and 0 at half the
    sample rate. Allocates the two vectors. */
IirCoefficients designLowPassBiquad(double frequency, double sampleRate, double q);

} // namespace velk::audio
