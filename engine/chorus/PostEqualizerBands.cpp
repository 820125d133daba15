#include "engine/chorus/PostEqualizerBands.h"

#include "engine/dsp/BandDesigners.h"

#include <cstddef>

namespace velk::audio
{

namespace
{
enum BandIndex
{
    highPassBand,
    lowShelfBand,
    peakBand,
    highShelfBand,
    lowPassBand,
};

bool isEnabled(int band, const PostEqualizerBands::Settings& settings)
{
    switch (band)
    {
    case highPassBand:
        return settings.highPass;
    case lowShelfBand:
        return settings.lowShelf;
    case peakBand:
        return settings.peak;
    case highShelfBand:
        return settings.highShelf;
    default:
        return settings.lowPass;
    }
}

std::array<float, 4> argumentsOf(int band, const PostEqualizerBands::Settings& s)
{
    switch (band)
    {
    case highPassBand:
        return {s.highPassCutOff, s.highPassSlope, 0.0f, 0.0f};
    case lowShelfBand:
        return {s.lowShelfGain, s.lowShelfCutOff, s.lowShelfSlope, 0.0f};
    case peakBand:
        return {s.peakGain, s.peakFrequency, s.bandWidth, s.peakSlope};
    case highShelfBand:
        return {s.highShelfGain, s.highShelfCutOff, s.highShelfSlope, 0.0f};
    default:
        return {s.lowPassCutOff, s.lowPassSlope, 0.0f, 0.0f};
    }
}

Signal design(int band, const std::vector<float>& f, const std::array<float, 4>& a)
{
    constexpr float octave = 6.0f; // slopes are in dB per octave, orders in 6 dB steps
    switch (band)
    {
    case highPassBand:
        return designHighPassMagnitude(f, a[0], a[1] / octave, 0.0f);
    case lowShelfBand:
        return designLowShelfMagnitude(f, a[0], a[1], a[2] / octave, 0.0f);
    case peakBand:
        return designPeakMagnitude(f, a[0], a[1], a[2], a[3] / octave);
    case highShelfBand:
        return designHighShelfMagnitude(f, a[0], a[1], a[2] / octave, 0.0f);
    default:
        return designLowPassMagnitude(f, a[0], a[1] / octave, 0.0f);
    }
}
} // namespace

const Signal& PostEqualizerBands::getBand(int band, const Settings& settings)
{
    Band& cached = bands[static_cast<std::size_t>(band)];
    const auto arguments = argumentsOf(band, settings);
    if (!cached.valid || cached.arguments != arguments)
    {
        cached.magnitude = design(band, frequencies, arguments);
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
        const double spacing = bins > 1 ? sampleRate / (2.0 * bins - 2.0) : 0.0;
        for (int k = 0; k < bins; ++k)
            frequencies[static_cast<std::size_t>(k)] = static_cast<float>(k * spacing);
        for (auto& band : bands)
            band.valid = false;
    }

    Signal product(1, bins > 0 ? bins : 0, 1.0);
    for (int band = 0; band < static_cast<int>(bands.size()); ++band)
        if (isEnabled(band, settings))
            product *= getBand(band, settings);
    return product;
}

} // namespace velk::audio
