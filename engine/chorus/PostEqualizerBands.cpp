/*
 * Multiplies the magnitudes of the enabled bands into one response, designing again only what
 * changed. magnitude first rebuilds the frequency grid if needed, which marks the cached bands
 * stale, then fetches each enabled band through getBand. That order matters, because getBand
 * compares settings only and designs on the grid as it stands.
 */
#include "engine/chorus/PostEqualizerBands.h"

#include "engine/dsp/BandDesigners.h"

namespace velk::audio
{

const Signal& PostEqualizerBands::getBand(std::size_t band, const BandSettings& settings)
{
    Band& cached = bands[band];
    const std::array<float, 4> arguments{settings.frequency, settings.gain, settings.slope,
                                         settings.bandWidth};
    // The enabled switch is not part of the comparison, so a band turned off and on again with
    // unchanged settings reuses its design.
    if (!cached.valid || cached.arguments != arguments)
    {
        cached.magnitude = designBandMagnitude(frequencies, postEqualizerBandTable[band].type, settings.gain,
                                               settings.frequency, settings.bandWidth, settings.slope, 0.0f);
        cached.arguments = arguments;
        cached.valid = true;
    }
    return cached.magnitude;
}

Signal PostEqualizerBands::magnitude(const Settings& settings, int bins, double sampleRate)
{
    if (bins != binCount || sampleRate != rate)
    {
        binCount = bins;
        rate = sampleRate;
        frequencies.resize(static_cast<std::size_t>(bins > 0 ? bins : 0));
        // For 1025 bins at 48000 Hz the spacing is 23.4375 Hz and the last bin lands on 24000 Hz.
        // A single bin would divide by zero, so it gets spacing 0.
        const double spacing = bins > 1 ? sampleRate / (2.0 * bins - 2.0) : 0.0;
        for (int k = 0; k < bins; ++k)
            frequencies[static_cast<std::size_t>(k)] = static_cast<float>(k * spacing);
        for (auto& band : bands)
            band.valid = false;
    }

    Signal product(1, bins > 0 ? bins : 0, 1.0);
    for (std::size_t band = 0; band < bands.size(); ++band)
        if (settings[band].enabled)
            product *= getBand(band, settings[band]);
    return product;
}

} // namespace velk::audio
