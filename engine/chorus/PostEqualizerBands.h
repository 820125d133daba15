#pragma once

#include "engine/chorus/PostEqualizerBandTable.h"
#include "engine/dsp/Signal.h"

#include <array>
#include <cstddef>
#include <vector>

namespace velk::audio
{

/** The chorus's five-band post equaliser as a magnitude response: the bands of
    postEqualizerBandTable (the band designers, resonance 0, order = slope / 6), multiplied bin by
    bin in the table's order. Each band's magnitude is kept and designed again only when its settings,
    the bins or the sample rate change, so that moving one band costs one band. Not thread-safe.
    @see postEqualizerBandTable, Chorus::updatePostEq */
class PostEqualizerBands
{
public:
    /** The settings of one band; a setting the band does not have is 0. */
    struct BandSettings
    {
        bool enabled = false;
        float frequency = 0.0f;
        float gain = 0.0f;
        float slope = 0.0f;
        float bandWidth = 0.0f;
    };

    /** The bands' settings in the order of postEqualizerBandTable. */
    using Settings = std::array<BandSettings, postEqualizerBandTable.size()>;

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

    const Signal& getBand(std::size_t band, const BandSettings& settings);

    std::array<Band, postEqualizerBandTable.size()> bands;
    std::vector<float> frequencies;
    int binCount = 0;
    double rate = 0.0;
};

} // namespace velk::audio
