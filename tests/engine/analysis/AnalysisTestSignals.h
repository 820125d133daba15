#pragma once

#include "engine/dsp/Signal.h"

#include <cmath>
#include <functional>

namespace velk::audio::analysistest
{

/** A block whose sample i of every channel is value (start + i). */
inline Signal makeBlock(int channels, int length, int start, const std::function<float(int)>& value)
{
    Signal block(channels, length);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < length; ++i)
            block.getWritePointer(channel)[i] = value(start + i);
    return block;
}

/** A sine of frequency (in cycles per sample) and phase (radians), sample n at n = start + i. */
inline Signal sineBlock(int channels, int length, int start, float amplitude, double frequency,
                        double phase = 0.0)
{
    return makeBlock(channels, length, start,
                     [=](int n)
                     {
                         const double pi = 3.14159265358979323846;
                         return static_cast<float>(amplitude * std::sin(2.0 * pi * frequency * n + phase));
                     });
}

inline Signal constantBlock(int channels, int length, float value)
{
    return Signal(channels, length, static_cast<double>(value));
}

} // namespace velk::audio::analysistest
