#include "engine/dsp/Generators.h"

#include "engine/dsp/SampleRows.h"
#include "engine/dsp/SignalKernels.h"

#include <cmath>

namespace velk::audio
{

namespace
{
constexpr float twoPiFloat = 6.2831855f;
constexpr float piFloat = 3.14159274f;

// Reduces by whole turns into [0, 2 pi). The sum of a tiny negative remainder and 2 pi rounds to
// 2 pi itself, which the tone kernel refuses; that remainder is 0 within float precision.
float reducePhase(float phase)
{
    float reduced = phase - twoPiFloat * std::nearbyint(phase / twoPiFloat);
    if (reduced < 0.0f)
        reduced += twoPiFloat;
    if (reduced >= twoPiFloat)
        reduced = 0.0f;
    return reduced;
}
} // namespace

void generateTone(float magnitude, float normalisedFrequency, float phase, float* destination, int count)
{
    if (count <= 0)
        return;
    if (!(magnitude > 0.0f))
    {
        zeroSamples(destination, count);
        return;
    }
    throwIfError(kernels::tone(magnitude, normalisedFrequency, reducePhase(phase), destination, count));
}

Signal makeRamp(int channels, int length, float from, float to)
{
    if (length < 2 || channels < 1)
        return Signal(channels, length, static_cast<double>(from));

    const float d = (to - from) * 0.5f;
    Signal tone(channels, length);
    float* const first = tone.getWritePointer(0);
    generateTone(std::fabs(d), 0.5f / static_cast<float>(length), piFloat, first, length);
    for (int channel = 1; channel < channels; ++channel)
        copySamples(first, tone.getWritePointer(channel), length);

    const Signal constant(channels, length, static_cast<double>(from + d));
    return d > 0.0f ? constant + tone : constant - tone;
}

} // namespace velk::audio
