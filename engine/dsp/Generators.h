#pragma once

#include "engine/dsp/Signal.h"

namespace velk::audio
{

/** Writes magnitude x cos(2 pi x normalisedFrequency x n + phase) for n = 0..count-1.
    count <= 0 writes nothing; a magnitude that is not above 0 writes zeros. The phase may be any
    finite value (it is reduced into [0, 2 pi)); normalisedFrequency is in cycles per sample and
    must lie in [0, 0.5), otherwise std::runtime_error ("IPP exception: ..."). Audio-thread safe,
    allocates nothing. */
void generateTone(float magnitude, float normalisedFrequency, float phase, float* destination, int count);

/** A raised-cosine ramp, the same in every channel: from + d x (1 - cos(pi x n / length)) with
    d = (to - from) / 2, for n = 0..length-1; it starts at from and approaches to without reaching
    it. A length below 2 gives the constant from. Allocates the result. */
Signal makeRamp(int channels, int length, float from, float to);

} // namespace velk::audio
