/*
 * Fills signal rows with seeded uniform noise and mixes row 0 into the later ones. Setting up
 * restarts the sequence; filling draws row after row from it, so the output depends on the order
 * and size of earlier calls.
 */
#include "engine/dsp/NoiseGenerator.h"

#include "engine/dsp/SampleRows.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace velk::audio
{

void NoiseGenerator::setUniform(int newChannels, float level, float newCorrelation, unsigned seed)
{
    if (newChannels < 0)
        throw std::invalid_argument("NoiseGenerator::setUniform: negative channel count");
    // Seeded aside, so that a refused level throws before any member changes.
    kernels::UniformRandom seeded;
    throwIfError(seeded.init(0.0f, level, seed));

    random = seeded;
    channels = newChannels;
    correlation = std::clamp(newCorrelation, 0.0f, 1.0f);
    kind = Kind::uniform;
}

Signal NoiseGenerator::generate(int n)
{
    Signal result(channels, std::max(n, 0));
    fill(result);
    return result;
}

void NoiseGenerator::fill(Signal& signal)
{
    if (kind != Kind::uniform || channels == 0)
        return;
    if (signal.getNumChannels() < channels)
        throw std::invalid_argument("NoiseGenerator::fill: the signal has fewer channels than the generator");
    const int n = signal.getLength();
    if (signal.isEmpty())
        return;

    float* const first = signal.getWritePointer(0);
    throwIfError(random.generate(first, n));
    // Copying draws n values per call instead of channels x n: two channels of 4 samples advance
    // the sequence by 4, not 8.
    if (correlation == 1.0f)
    {
        for (int channel = 1; channel < channels; ++channel)
            copySamples(first, signal.getWritePointer(channel), n);
        return;
    }

    // The squared weights add up to 1: a correlation of 0.25 gives 0.5 and about 0.866.
    const float shared = std::sqrt(correlation);
    const float own = std::sqrt(1.0f - correlation);
    for (int channel = 1; channel < channels; ++channel)
    {
        float* const row = signal.getWritePointer(channel);
        throwIfError(random.generate(row, n));
        if (correlation != 0.0f)
            for (int i = 0; i < n; ++i)
                row[i] = shared * first[i] + own * row[i];
    }
}

} // namespace velk::audio
