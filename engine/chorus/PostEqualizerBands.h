#pragma once

#include "engine/dsp/Signal.h"

#include <array>
#include <vector>

namespace velk::audio
{

/** The chorus's five-band post equaliser as a magnitude response: high pass, low shelf, peak,
    high shelf and low pass (the band designers, resonance 0, order = slope / 6), multiplied bin
    by bin in that order. Each band's magnitude is kept and designed again only when its settings,
    the bins or the sample rate change, so that moving one band costs one band. Not thread-safe. */
class PostEqualizerBands
{
public:
    struct Settings
    {
        bool highPass = true;
        float highPassCutOff = 20.0f;
        float highPassSlope = 12.0f;
        bool lowShelf = true;
        float lowShelfCutOff = 200.0f;
        float lowShelfGain = 0.0f;
        float lowShelfSlope = 12.0f;
        bool peak = false;
        float peakFrequency = 500.0f;
        float peakGain = 0.0f;
        float bandWidth = 1.0f;
        float peakSlope = 12.0f;
        bool highShelf = true;
        float highShelfCutOff = 2000.0f;
        float highShelfGain = 0.0f;
        float highShelfSlope = 12.0f;
        bool lowPass = true;
        float lowPassCutOff = 16000.0f;
        float lowPassSlope = 12.0f;
    };

    /** The product of the enabled bands' magnitudes at bins frequencies k x sampleRate /
        (2 bins - 2), k = 0..bins-1 (1.0 everywhere when no band is on): a new one-channel
        signal. Allocates (pool; system memory when a band is designed). */
    Signal magnitude(const Settings& settings, int bins, double sampleRate);

private:
    struct Band
    {
        bool valid = false;
        std::array<float, 4> arguments{};
        Signal magnitude;
    };

    const Signal& getBand(int band, const Settings& settings);

    std::array<Band, 5> bands;
    std::vector<float> frequencies;
    int binCount = 0;
    double rate = 0.0;
};

} // namespace velk::audio
