/*
 * Checks the chorus equaliser from its magnitude curve to the sound at the output. The curve is
 * compared with a product built straight from the band designers, and the voice responses made
 * from it with a reference model. Two tests watch the address of the loaded response data to see
 * when a parameter change leads to a new design, which happens during process. The last one sends
 * an impulse through a single voice and compares the measured power with the curve.
 */
#include "engine/chorus/Chorus.h"
#include "engine/chorus/PostEqualizerBandTable.h"
#include "engine/dsp/BandDesigners.h"

#include "engine/chorus/ChorusReference.h"
#include "engine/chorus/ChorusTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using namespace velk::audio;
using namespace velk::audio::chorustest;

constexpr double pi = 3.14159265358979323846;

// The tests that need the equaliser ask for it explicitly, and those that need it off rely on the
// default.
const Settings equaliserOn = {{Index::equalizerEnabled, 1.0f}};

/** The equaliser's magnitude straight from the band designers, bands in their order. */
std::vector<float> plainMagnitude(const Chorus& chorus, int bins, double sampleRate)
{
    // Values are read back from the chorus, so bands and settings that a test leaves alone enter
    // with their defaults. The equaliser's main switch is not looked at here; callers turn it on.
    const auto value = [&chorus](Index index) { return getParameter(chorus, index); };
    std::vector<float> f(static_cast<std::size_t>(bins));
    // Bins run evenly from 0 Hz to half the rate, both included. With 1025 bins at 48000 Hz they
    // are 48000 / 2048 = 23.4375 Hz apart.
    for (int k = 0; k < bins; ++k)
        f[static_cast<std::size_t>(k)] = static_cast<float>(k * sampleRate / (2.0 * bins - 2.0));
    // Starts at 1 in each bin, so a band that is off leaves the product alone and with no band on
    // the curve is flat. The order of the factors matters: results are compared for exact
    // equality, and float products round differently in another order.
    Signal product(1, bins, 1.0);
    if (value(Index::enableHighPass) != 0.0f)
        product *= designHighPassMagnitude(f, value(Index::postHighPassCutOff),
                                           value(Index::postHighPassSlope) / 6.0f, 0);
    if (value(Index::enableLowShelf) != 0.0f)
        product *=
            designLowShelfMagnitude(f, value(Index::postLowShelfGain), value(Index::postLowShelfCutOff),
                                    value(Index::postLowShelfSlope) / 6.0f, 0);
    if (value(Index::enablePeak) != 0.0f)
        product *= designPeakMagnitude(f, value(Index::postPeakGain), value(Index::postPeakFrequency),
                                       value(Index::postBandWidth), value(Index::postPeakSlope) / 6.0f);
    if (value(Index::enableHighShelf) != 0.0f)
        product *=
            designHighShelfMagnitude(f, value(Index::postHighShelfGain), value(Index::postHighShelfCutOff),
                                     value(Index::postHighShelfSlope) / 6.0f, 0);
    if (value(Index::enableLowPass) != 0.0f)
        product *= designLowPassMagnitude(f, value(Index::postLowPassCutOff),
                                          value(Index::postLowPassSlope) / 6.0f, 0);
    return std::vector<float>(product.getReadPointer(0), product.getReadPointer(0) + bins);
}

// Each entry lists changes on top of the defaults, and the empty one tests the defaults
// themselves. The last entry turns off four bands and leaves the peak at its default.
const std::vector<Settings> equaliserSettings = {
    {},
    {{Index::enablePeak, 1.0f}, {Index::postPeakGain, 9.0f}, {Index::postPeakFrequency, 3000.0f}},
    {{Index::postLowShelfGain, -6.0f},
     {Index::postHighShelfGain, 6.0f},
     {Index::postHighShelfCutOff, 5000.0f}},
    {{Index::postLowPassCutOff, 4000.0f},
     {Index::postLowPassSlope, 24.0f},
     {Index::postHighPassCutOff, 800.0f}},
    {{Index::enablePeak, 1.0f},
     {Index::postPeakGain, -12.0f},
     {Index::postBandWidth, 0.5f},
     {Index::postPeakSlope, 30.0f},
     {Index::postPeakFrequency, 1500.0f}},
    {{Index::enableHighPass, 0.0f},
     {Index::enableLowShelf, 0.0f},
     {Index::enableHighShelf, 0.0f},
     {Index::enableLowPass, 0.0f}},
};

TEST(PostEqualizer, MagnitudeIsTheProductOfTheEnabledBands)
{
    auto chorus = makeChorus(2, 48000.0, equaliserOn);
    const Signal defaults = chorus->postEqMagnitude(1025);
    ASSERT_EQ(defaults.getLength(), 1025);
    EXPECT_EQ(defaults.getReadPointer(0)[0], 0.0f);            // the high pass at 0 Hz
    EXPECT_NEAR(defaults.getReadPointer(0)[43], 1.0f, 0.002f); // 1007.8 Hz, bins 23.4375 Hz apart

    for (const auto& settings : equaliserSettings)
    {
        auto configured = makeChorus(1, 44100.0, equaliserOn);
        apply(*configured, settings);
        // The curve can be asked for at any resolution, so the same settings are checked on two
        // frequency grids.
        for (const int bins : {1025, 257})
        {
            const Signal magnitude = configured->postEqMagnitude(bins);
            const auto expected = plainMagnitude(*configured, bins, 44100.0);
            for (int k = 0; k < bins; ++k)
                ASSERT_EQ(magnitude.getReadPointer(0)[k], expected[static_cast<std::size_t>(k)]) << k;
        }
    }
}

// The loaded responses for every layout and spread: one per voice in use, each the equaliser's
// magnitude with the voice's phases, blended only on a stereo output below 100 % spread.
TEST(PostEqualizer, ResponsesFollowTheLayoutSpreadAndVoiceCount)
{
    struct Case
    {
        int channels;
        Settings settings;
    };
    const Case cases[] = {
        {1, {{Index::stereoSpread, 0.0f}, {Index::voiceCount, 2.0f}}},
        {2, {{Index::stereoSpread, 0.0f}}},
        {2, {{Index::stereoSpread, 50.0f}, {Index::voiceCount, 6.0f}, {Index::equalizerEnabled, 1.0f}}},
        {2, {{Index::stereoSpread, 100.0f}, {Index::voiceCount, 1.0f}}},
        {3,
         {{Index::stereoSpread, 20.0f},
          {Index::equalizerEnabled, 1.0f},
          {Index::postLowPassCutOff, 3000.0f}}},
    };
    for (const auto& c : cases)
    {
        auto chorus = makeChorus(c.channels, 48000.0, c.settings);
        // The responses are read without a call to process, so preparing the chorus must already
        // have loaded them.
        const auto expected = ChorusReference::makeResponses(*chorus, c.channels);
        const auto& responses = chorus->getVoiceResponses();
        ASSERT_EQ(responses.size(), expected.size());
        // Checked against the parameter as well, so an error in the count shared with the
        // reference would still show.
        ASSERT_EQ(static_cast<float>(responses.size()), getParameter(*chorus, Index::voiceCount));
        for (std::size_t v = 0; v < responses.size(); ++v)
            for (int channel = 0; channel < c.channels; ++channel)
                for (int i = 0; i < responses[v].getLength(); ++i)
                    ASSERT_NEAR(responses[v].getReadPointer(channel)[i],
                                expected[v][static_cast<std::size_t>(channel)][static_cast<std::size_t>(i)],
                                1e-6)
                        << c.channels << " channels, voice " << v << ", channel " << channel << ", tap " << i;
        // At 0 % spread both channels have to carry the very same samples, hence the exact
        // comparison in place of a tolerance.
        if (c.channels == 2 && getParameter(*chorus, Index::stereoSpread) == 0.0f)
        {
            for (int i = 0; i < responses[0].getLength(); ++i)
                ASSERT_EQ(responses[0].getReadPointer(0)[i], responses[0].getReadPointer(1)[i]);
        }
    }
}

// The responses are designed again only when something they depend on changed; after any
// sequence of changes they are those of a chorus prepared with the final settings.
TEST(PostEqualizer, ResponsesAreReloadedOnlyOnChanges)
{
    auto chorus = makeChorus(2, 48000.0, equaliserOn);
    const Signal block = makeNoise(2, 256, 4);
    chorus->process(block, false);
    // The address of the data serves as the mark of a design: the same address after process means
    // that the responses were kept, a different one that they were replaced.
    const auto* loaded = chorus->getVoiceResponses().front().getData().get();
    for (int b = 0; b < 3; ++b)
        chorus->process(block, false);
    setParameter(*chorus, Index::frequencyModulationDepth, 60.0f); // a voice setting only
    setParameter(*chorus, Index::effectLevel, -3.0f);
    chorus->process(block, false);
    EXPECT_EQ(chorus->getVoiceResponses().front().getData().get(), loaded);

    // The moves build on one another and touch band switches, band settings, the voice count, the
    // spread and the main switch. Each must lead to a new design by itself.
    const Settings moves[] = {
        {{Index::postPeakGain, 6.0f}, {Index::enablePeak, 1.0f}},
        {{Index::postLowPassCutOff, 5000.0f}},
        {{Index::voiceCount, 5.0f}, {Index::postPeakFrequency, 900.0f}},
        {{Index::stereoSpread, 30.0f}},
        {{Index::postLowShelfGain, 4.0f}, {Index::postHighShelfSlope, 36.0f}},
        {{Index::equalizerEnabled, 0.0f}},
        {{Index::equalizerEnabled, 1.0f}, {Index::postHighPassCutOff, 300.0f}},
    };
    for (const auto& move : moves)
    {
        apply(*chorus, move);
        chorus->process(block, false);
        EXPECT_NE(chorus->getVoiceResponses().front().getData().get(), loaded);
        loaded = chorus->getVoiceResponses().front().getData().get();
    }

    // Joins all moves in the order in which they were made. equalizerEnabled occurs three times,
    // as 1, 0 and 1, so the later entry has to win for both choruses to end up alike.
    Settings finalSettings = equaliserOn;
    for (const auto& move : moves)
        finalSettings.insert(finalSettings.end(), move.begin(), move.end());
    auto fresh = makeChorus(2, 48000.0, finalSettings);
    ASSERT_EQ(fresh->getVoiceResponses().size(), chorus->getVoiceResponses().size());
    for (std::size_t v = 0; v < fresh->getVoiceResponses().size(); ++v)
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < fresh->getVoiceResponses()[v].getLength(); ++i)
                ASSERT_EQ(chorus->getVoiceResponses()[v].getReadPointer(c)[i],
                          fresh->getVoiceResponses()[v].getReadPointer(c)[i]);
}

// A change of the equaliser's switch, or while it is on, of a band's switch or of a setting of a band
// that is on, reloads the responses; settings that cannot be heard (any band's while the equaliser is
// off, a band's while that band is off) leave them as they are.
TEST(PostEqualizer, EqualizerParametersReloadTheResponsesWhenTheyCanBeHeard)
{
    auto chorus = makeChorus(2, 48000.0);
    const Signal block = makeNoise(2, 256, 5);
    // Returns whether changing one parameter, from the given settings, replaces the response data.
    // The calls need renew to drop what the previous call set: the case with the equaliser off
    // follows one that had it on.
    const auto changeReloads = [&chorus, &block](const Settings& settings, Index index)
    {
        renew(*chorus, settings);
        // Lets any design that renew made necessary happen before the address is taken, so that
        // the comparison sees the effect of the one change alone.
        chorus->process(block, false);
        const ParameterDescriptor descriptor = chorus->getParameterDescriptor(static_cast<int>(index));
        const float value = getParameter(*chorus, index);
        const auto* loaded = chorus->getVoiceResponses().front().getData().get();
        // Goes to the minimum, or to the maximum when the value is already there, so the parameter
        // really changes whatever its default. A switch that is on goes to off, and the reverse.
        setParameter(*chorus, index, value != descriptor.minimum ? descriptor.minimum : descriptor.maximum);
        chorus->process(block, false);
        return chorus->getVoiceResponses().front().getData().get() != loaded;
    };

    // Only the peak has to be named, as the test relies on the other four bands being on by
    // default.
    const Settings allBandsOn = {{Index::equalizerEnabled, 1.0f}, {Index::enablePeak, 1.0f}};
    // The main switch must reload in both directions, from on to off here and from off to on in
    // the next line.
    EXPECT_TRUE(changeReloads(allBandsOn, Index::equalizerEnabled));
    EXPECT_TRUE(changeReloads({}, Index::equalizerEnabled));
    for (const PostEqualizerBand& band : postEqualizerBandTable)
        for (const Index index : {band.enable, band.frequency, band.gain, band.slope, band.bandWidth})
        {
            // Bands without a gain or a bandwidth carry the marker in that place, which is no
            // valid index for the descriptor lookup below.
            if (index == PostEqualizerBand::none)
                continue;
            SCOPED_TRACE(chorus->getParameterDescriptor(static_cast<int>(index)).name);
            EXPECT_TRUE(changeReloads(allBandsOn, index));
            EXPECT_FALSE(changeReloads({{Index::enablePeak, 1.0f}}, index)) << "with the equaliser off";
            // The band's own switch is left out: starting from off, the change would turn the band
            // on, and that can be heard.
            if (index != band.enable)
            {
                Settings bandOff = allBandsOn;
                // For the peak the list now holds its switch twice, first 1 and then 0, and the
                // later entry has to count.
                bandOff.push_back({band.enable, 0.0f});
                EXPECT_FALSE(changeReloads(bandOff, index)) << "with the band off";
            }
        }
}

// The impulse response of one unmodulated voice, measured at the chorus output, has the
// equaliser's magnitude above a few hundred hertz (third-octave averages of power).
TEST(PostEqualizer, MeasuredVoiceFilterFollowsTheEqualiser)
{
    constexpr double rate = 48000.0;
    constexpr int size = 2048;
    for (const auto& settings : equaliserSettings)
    {
        // Leaves a single path to the output: one voice, no modulation of delay or level, and no
        // dry signal. Without modulation the voice is a fixed filter, so one impulse describes it
        // completely.
        Settings all = {{Index::equalizerEnabled, 1.0f},
                        {Index::voiceCount, 1.0f},
                        {Index::frequencyModulationDepth, 0.0f},
                        {Index::amplitudeModulationDepth, 0.0f},
                        {Index::bypassDry, 1.0f}};
        all.insert(all.end(), settings.begin(), settings.end());
        auto chorus = makeChorus(1, rate, all);
        // The transform below sees these 2048 samples and no more, so the response has to fit in
        // them together with its delay.
        Signal impulse(1, size, 0.0);
        impulse.getWritePointer(0)[0] = 1.0f;
        chorus->process(Signal(1, 64, 0.0), false); // past the gain ramps
        const Signal output = chorus->process(impulse, false);
        // 1025 bins give the same spacing as a transform of 2048 points, so index k means the same
        // frequency in the measured and the expected spectrum.
        const Signal magnitude = chorus->postEqMagnitude(size / 2 + 1);

        // 1.26 is close to the cube root of 2, a third of an octave. A band is used only if its
        // upper edge stays below 20 kHz.
        for (double low = 300.0; low * 1.26 < 20000.0; low *= 1.26)
        {
            double measured = 0.0;
            double expected = 0.0;
            int count = 0;
            // Takes the bins from the lower edge up to, but not including, the upper one. The
            // first band, 300 to 378 Hz, holds bins 13 to 16.
            for (int k = static_cast<int>(std::ceil(low * size / rate)); k * rate / size < low * 1.26; ++k)
            {
                double re = 0.0;
                double im = 0.0;
                // One bin of the discrete Fourier transform, summed directly. Only its squared
                // magnitude is used, so the voice's delay and its random phases drop out.
                for (int n = 0; n < size; ++n)
                {
                    re += output.getReadPointer(0)[n] * std::cos(2.0 * pi * k * n / size);
                    im -= output.getReadPointer(0)[n] * std::sin(2.0 * pi * k * n / size);
                }
                measured += re * re + im * im;
                expected += std::pow(magnitude.getReadPointer(0)[k], 2.0);
                ++count;
            }
            // Compares the mean expected power with 0.001, which is -30 dB.
            if (expected < 1e-3 * count) // more than 30 dB down: below the response's own noise floor
                continue;
            // Both sums run over the same bins, so the count cancels in the ratio. A tolerance of
            // 0.6 dB allows power ratios from about 0.87 to 1.15.
            EXPECT_NEAR(10.0 * std::log10(measured / expected), 0.0, 0.6) << "band from " << low << " Hz";
        }
    }
}

} // namespace
