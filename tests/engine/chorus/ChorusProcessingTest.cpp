#include "engine/chorus/Chorus.h"
#include "engine/chorus/ChorusModulator.h"
#include "engine/processors/BaseAudioWriter.h"

#include "engine/chorus/ChorusTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace
{

using namespace velk::audio;
using namespace velk::audio::chorustest;

class RecordingWriter : public BaseAudioWriter
{
public:
    void write(const Signal& block) override { blocks.push_back(block); }
    std::vector<Signal> blocks;
};

/** The signal low-passed at a quarter of the sample rate (a 63-tap Hann-windowed sinc). */
Signal lowPassed(const Signal& x)
{
    constexpr int taps = 63;
    constexpr double pi = 3.14159265358979323846;
    std::vector<double> h(taps);
    for (int i = 0; i < taps; ++i)
    {
        const double t = i - (taps - 1) / 2.0;
        const double sinc = t == 0.0 ? 0.5 : std::sin(0.5 * pi * t) / (pi * t);
        h[static_cast<std::size_t>(i)] = sinc * (0.5 - 0.5 * std::cos(2.0 * pi * (i + 1) / (taps + 1)));
    }
    Signal y(x.getNumChannels(), x.getLength(), 0.0);
    for (int c = 0; c < x.getNumChannels(); ++c)
        for (int n = 0; n < x.getLength(); ++n)
        {
            double sum = 0.0;
            for (int i = 0; i < taps && i <= n; ++i)
                sum += h[static_cast<std::size_t>(i)] * x.getReadPointer(c)[n - i];
            y.getWritePointer(c)[n] = static_cast<float>(sum);
        }
    return y;
}

float gainOf(float decibels)
{
    return static_cast<float>(std::pow(10.0, static_cast<double>(decibels) / 20.0));
}

// Once the gains have settled the output is exactly dry x gd + wet x ge, the wet signal being
// what the same chorus gives with the dry path muted and the effect at 0 dB.
TEST(ChorusProcessing, OutputIsDryTimesItsGainPlusWetTimesItsGain)
{
    struct Case
    {
        float dry;
        float effect;
        bool bypassDry;
        bool bypassEffect;
    };
    const Case cases[] = {
        {0.0f, 0.0f, false, false},   {-6.0f, 4.5f, false, false}, {-48.0f, -48.0f, false, false},
        {12.0f, -20.0f, true, false}, {0.0f, 0.0f, false, true},   {3.0f, 3.0f, true, true},
    };
    EXPECT_NEAR(gainOf(-48.0f), 0.00398f, 1e-5f); // -48 dB is quiet, not silent
    const Signal input = makeNoise(2, 4 * 300, 9);
    const auto blocks = makeBlocks(4 * 300, 300);
    for (const auto& c : cases)
    {
        auto chorus = makeChorus(2, 44100.0,
                                 {{Index::dryLevel, c.dry},
                                  {Index::effectLevel, c.effect},
                                  {Index::bypassDry, c.bypassDry ? 1.0f : 0.0f},
                                  {Index::bypassEffect, c.bypassEffect ? 1.0f : 0.0f}});
        auto wetOnly = makeChorus(2, 44100.0, {{Index::bypassDry, 1.0f}});
        const Signal output = runInBlocks(*chorus, input, blocks);
        const Signal wet = runInBlocks(*wetOnly, input, blocks);
        const float gd = c.bypassDry ? 0.0f : gainOf(c.dry);
        const float ge = c.bypassEffect ? 0.0f : gainOf(c.effect);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 300; i < 1200; ++i)
            {
                const float x = input.getReadPointer(channel)[i];
                const float w = wet.getReadPointer(channel)[i];
                ASSERT_EQ(output.getReadPointer(channel)[i], x * gd + w * ge)
                    << c.dry << " " << c.effect << " " << c.bypassDry << " " << c.bypassEffect << " at " << i;
            }
    }
}

// A bypassed block comes back as the input itself, goes to the writers and moves nothing.
TEST(ChorusProcessing, BypassReturnsTheInputAndMovesNothing)
{
    auto chorus = makeChorus(2, 48000.0, {{Index::effectLevel, -3.0f}});
    auto twin = makeChorus(2, 48000.0, {{Index::effectLevel, -3.0f}});
    RecordingWriter writer;
    chorus->addAudioWriter(&writer);
    const Signal first = makeNoise(2, 256, 1);
    const Signal bypassed = makeNoise(2, 256, 2);
    const Signal last = makeNoise(2, 256, 3);

    chorus->process(first, false);
    twin->process(first, false);
    setParameter(*chorus, Index::voiceCount, 2.0f); // left pending by the bypassed block
    setParameter(*twin, Index::voiceCount, 2.0f);
    const Signal result = chorus->process(bypassed, true);
    EXPECT_EQ(result.getData(), bypassed.getData());
    EXPECT_EQ(result.getLength(), bypassed.getLength());
    ASSERT_EQ(writer.blocks.size(), 2u);
    EXPECT_EQ(writer.blocks.back().getData(), bypassed.getData());

    const Signal after = chorus->process(last, false);
    const Signal expected = twin->process(last, false);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(after.getReadPointer(c)[i], expected.getReadPointer(c)[i]);
    EXPECT_EQ(chorus->getMixedVoices(), 2);
    EXPECT_EQ(writer.blocks.back().getData(), after.getData()); // the very block returned
    chorus->removeAudioWriter(&writer);
}

TEST(ChorusProcessing, WritersGetEveryReturnedBlockInOrder)
{
    auto chorus = makeChorus(1, 48000.0);
    RecordingWriter once;
    RecordingWriter twice;
    chorus->addAudioWriter(&twice);
    chorus->addAudioWriter(&once);
    chorus->addAudioWriter(&twice);
    RecordingWriter stranger;
    chorus->removeAudioWriter(&stranger); // never added: harmless
    const Signal output = chorus->process(makeNoise(1, 64, 1), false);
    ASSERT_EQ(twice.blocks.size(), 2u);
    ASSERT_EQ(once.blocks.size(), 1u);
    EXPECT_EQ(twice.blocks[0].getData(), output.getData());
    chorus->removeAudioWriter(&twice);
    chorus->process(makeNoise(1, 64, 2), false);
    EXPECT_EQ(twice.blocks.size(), 2u);
    EXPECT_EQ(once.blocks.size(), 2u);
    chorus->removeAudioWriter(&once);
}

TEST(ChorusProcessing, PreparationErrorsAndLayouts)
{
    Chorus chorus;
    EXPECT_FALSE(chorus.prepare(makeFormat(2, 44100.0), makeFormat(2, 48000.0)));
    EXPECT_EQ(chorus.getOutputFormat().getSampleRate(), 48000.0); // stored all the same
    // Rates the chorus cannot run at: no response sample, not a number, absurdly high.
    for (const double rate : {0.0, 50.0, std::nan(""), 1.0e9})
        EXPECT_FALSE(chorus.prepare(makeFormat(2, rate), makeFormat(2, rate))) << rate;
    EXPECT_TRUE(chorus.prepare(makeFormat(2, 48000.0), makeFormat(2, 48000.0)));
    EXPECT_THROW(chorus.process(Signal(1, 64, 0.0), false), std::invalid_argument);
    EXPECT_EQ(chorus.process(Signal(2, 0), false).getLength(), 0);

    // Every layout runs: mono, stereo and more channels, each voice on every channel.
    for (const int channels : {1, 2, 6})
    {
        auto chorus6 = makeChorus(channels, 44100.0, {{Index::voiceCount, 6.0f}, {Index::bypassDry, 1.0f}});
        const Signal input = makeNoise(channels, 2048, 5);
        const Signal output = runInBlocks(*chorus6, input, makeBlocks(2048, 512));
        for (int c = 0; c < channels; ++c)
            EXPECT_GT(slice(output, 1024, 1024).getRms()[static_cast<std::size_t>(c)], 0.1f) << channels;
        EXPECT_EQ(chorus6->getAmplitudeModulator(5).getNumChannels(), channels);
    }
}

// Two choruses prepared alike and fed alike give the same samples, parameter moves included.
TEST(ChorusProcessing, IdenticalInstancesGiveIdenticalOutput)
{
    const Signal input = makeNoise(2, 6000, 17);
    const auto blocks = makeBlocks(6000, 0, 8, 900);
    const auto move = [](Chorus& chorus, int block)
    {
        if (block == 2)
            setParameter(chorus, Index::voiceCount, 6.0f);
        if (block == 4)
            apply(chorus, {{Index::equalizerEnabled, 1.0f}, {Index::frequencyModulationRate, 3.0f}});
        if (block == 6)
            setParameter(chorus, Index::preDelay, 7.0f);
    };
    auto a = makeChorus(2, 96000.0);
    auto b = makeChorus(2, 96000.0);
    const Signal outputA = runInBlocks(*a, input, blocks, [&](int block) { move(*a, block); });
    const Signal outputB = runInBlocks(*b, input, blocks, [&](int block) { move(*b, block); });
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 6000; ++i)
            ASSERT_EQ(outputA.getReadPointer(c)[i], outputB.getReadPointer(c)[i]) << c << " " << i;
}

// On noise the wet level matches the input level for any number of voices: the voices are
// decorrelated, each has unit gain, and the sum is normalised by the square root of their count.
// (The noise stops at 12 kHz: the voices' interpolation rolls off the top octave.)
TEST(ChorusProcessing, WetLevelFollowsTheInputForAnyVoiceCount)
{
    constexpr double rate = 48000.0;
    const Signal input = lowPassed(makeNoise(2, 4096 + 48000, 23));
    const double inputRms = slice(input, 4096, 48000).getRms()[0];
    for (int voices = 1; voices <= 6; ++voices)
    {
        auto chorus =
            makeChorus(2, rate, {{Index::voiceCount, static_cast<float>(voices)}, {Index::bypassDry, 1.0f}});
        const Signal wet =
            slice(runInBlocks(*chorus, input, makeBlocks(input.getLength(), 1024)), 4096, 48000);
        for (int c = 0; c < 2; ++c) // one second: a whole cycle of the amplitude modulation
            EXPECT_NEAR(20.0 * std::log10(wet.getRms()[static_cast<std::size_t>(c)] / inputRms), 0.0, 0.5)
                << voices << " voices, channel " << c;
    }
}

// Fixed delays without amplitude modulation make every voice setting that does not move them
// a no-op; a voice change then must not change the output, which it would if a block ran
// through the voices twice.
TEST(ChorusProcessing, AVoiceChangeRunsTheBlockOnceFromTheStateBeforeIt)
{
    const Settings still = {{Index::frequencyModulationDepth, 0.0f}, {Index::amplitudeModulationDepth, 0.0f}};
    const Signal input = makeNoise(2, 4000, 31);
    for (const int blockLength : {64, 0})
    {
        const auto blocks = makeBlocks(4000, blockLength, 2, 400);
        auto steady = makeChorus(2, 44100.0, still);
        auto moved = makeChorus(2, 44100.0, still);
        const Signal expected = runInBlocks(*steady, input, blocks);
        const Signal output =
            runInBlocks(*moved, input, blocks,
                        [&](int block)
                        {
                            setParameter(*moved, Index::frequencyModulationRate, 1.0f + block % 3);
                            setParameter(*moved, Index::amplitudeModulationRate, 2.0f + block % 2);
                        });
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 4000; ++i)
                ASSERT_NEAR(output.getReadPointer(c)[i], expected.getReadPointer(c)[i], 1e-5f)
                    << c << " " << i;
    }
}

// More voices: the voice filters keep the input they heard (no restart from silence), the voice
// that joins fades in from silence, and afterwards the chorus plays as if it had always had them.
TEST(ChorusProcessing, AddedVoicesJoinWithoutLosingTheFiltersTails)
{
    const Settings still = {{Index::frequencyModulationDepth, 0.0f}, {Index::amplitudeModulationDepth, 0.0f}};
    const Signal input = makeNoise(2, 10 * 512, 37);
    const auto blocks = makeBlocks(10 * 512, 512);
    auto grown = makeChorus(2, 48000.0, still);
    auto five = makeChorus(2, 48000.0, still);
    setParameter(*five, Index::voiceCount, 5.0f);
    const Signal output =
        runInBlocks(*grown, input, blocks,
                    [&](int block) { setParameter(*grown, Index::voiceCount, block < 4 ? 4.0f : 5.0f); });
    const Signal expected = runInBlocks(*five, input, blocks);
    for (int c = 0; c < 2; ++c)
        for (int i = 5 * 512 + 11; i < 10 * 512; ++i)
            ASSERT_NEAR(output.getReadPointer(c)[i], expected.getReadPointer(c)[i], 1e-5f) << c << " " << i;
}

// Settings that cannot change the responses (any band's while the equaliser is off, a band's while
// that band is off) leave the output exactly as it is when they move on every block: nothing is
// cross-faded. Switching the band on afterwards takes the settings they reached meanwhile.
TEST(ChorusProcessing, EqualizerSettingsThatCannotBeHeardLeaveTheOutputAlone)
{
    struct Case
    {
        const char* name;
        Settings settings;
        Index moved;
        Index switchedOn; // at the block switchOn
    };
    const Case cases[] = {
        {"equaliser off, peak gain",
         {{Index::enablePeak, 1.0f}},
         Index::postPeakGain,
         Index::equalizerEnabled},
        {"equaliser off, a band's switch", {}, Index::enablePeak, Index::equalizerEnabled},
        {"peak off, its frequency",
         {{Index::equalizerEnabled, 1.0f}},
         Index::postPeakFrequency,
         Index::enablePeak},
        {"low pass off, its cut-off",
         {{Index::equalizerEnabled, 1.0f}, {Index::enableLowPass, 0.0f}},
         Index::postLowPassCutOff,
         Index::enableLowPass},
    };
    constexpr int switchOn = 12;
    const Signal input = makeNoise(2, 20 * 256, 41);
    const auto blocks = makeBlocks(20 * 256, 256);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool isSwitch = c.moved == Index::enablePeak;
        const float last = isSwitch ? 1.0f : 3000.0f;
        const auto valueAt = [isSwitch, last](int block)
        {
            if (block == switchOn - 1)
                return last;
            return isSwitch ? static_cast<float>(block % 2) : (block % 2 == 0 ? 100.0f : 1000.0f);
        };
        auto moving = makeChorus(2, 48000.0, c.settings);
        auto still = makeChorus(2, 48000.0, c.settings);
        setParameter(*still, c.moved, last); // where the moving one ends
        const auto move = [&c, &valueAt](Chorus& chorus, bool moves)
        {
            return [&chorus, &c, &valueAt, moves](int block)
            {
                if (moves && block < switchOn)
                    setParameter(chorus, c.moved, valueAt(block));
                if (block == switchOn)
                    setParameter(chorus, c.switchedOn, 1.0f);
            };
        };
        const Signal output = runInBlocks(*moving, input, blocks, move(*moving, true));
        const Signal expected = runInBlocks(*still, input, blocks, move(*still, false));
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < input.getLength(); ++i)
                ASSERT_EQ(output.getReadPointer(channel)[i], expected.getReadPointer(channel)[i])
                    << channel << " " << i;
    }
}

// Voices that come back, and a wet path that resumes after "BypassEffect", start from silence:
// after a loud burst and a long silence they give silence, not what they heard before.
TEST(ChorusProcessing, ReturningVoicesAndAResumedEffectCarryNoStaleAudio)
{
    struct Case
    {
        Index index;
        float during;
        float after;
    };
    for (const auto& c : {Case{Index::voiceCount, 2.0f, 6.0f}, Case{Index::bypassEffect, 1.0f, 0.0f}})
    {
        auto chorus = makeChorus(2, 48000.0,
                                 {{Index::bypassDry, 1.0f},
                                  {Index::frequencyModulationDepth, 100.0f},
                                  {Index::frequencyModulationRate, 0.5f}});
        chorus->process(makeNoise(2, 1024, 41, 1.0f), false);
        setParameter(*chorus, c.index, c.during);
        for (int b = 0; b < 8; ++b)
            chorus->process(Signal(2, 512, 0.0), false);
        setParameter(*chorus, c.index, c.after);
        for (int b = 0; b < 3; ++b)
        {
            const Signal output = chorus->process(Signal(2, 512, 0.0), false);
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_EQ(output.getMaximum()[static_cast<std::size_t>(ch)] -
                              output.getMinimum()[static_cast<std::size_t>(ch)],
                          0.0f)
                    << "parameter " << static_cast<int>(c.index) << " block " << b;
        }
    }
}

TEST(ChorusProcessing, StereoSpreadReachesTheAmplitudeModulators)
{
    auto chorus = makeChorus(2, 48000.0);
    EXPECT_EQ(chorus->getAmplitudeModulator(0).getChannelSpread(), 0.0f);
    setParameter(*chorus, Index::stereoSpread, 25.0f);
    chorus->process(makeNoise(2, 128, 3), false);
    for (int v = 0; v < 4; ++v)
        EXPECT_FLOAT_EQ(chorus->getAmplitudeModulator(v).getChannelSpread(), 0.75f) << v;
}

} // namespace
