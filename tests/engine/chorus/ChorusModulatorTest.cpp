/*
 * Checks the chorus's low-frequency modulators, first on their own and then as a whole chorus sets
 * them up. The stand-alone tests build a modulator from a channel count, rate, centre, depth,
 * phase and spread, let it generate blocks and compare the samples with a formula or with values
 * worked out by hand. The phase is state carried from one generate call to the next, so cutting a
 * signal into blocks must not change it. The last test reads modulators and voices back from a
 * chorus after parameter changes, which take effect when a block is processed.
 */
#include "engine/chorus/ChorusModulator.h"
#include "engine/chorus/Chorus.h"
#include "engine/chorus/ChorusVoice.h"

#include "engine/chorus/ChorusTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using namespace velk::audio;
using namespace velk::audio::chorustest;
using Modulator = Chorus::Modulator;

constexpr double pi = 3.14159265358979323846;

Modulator makeModulator(int channels, double sampleRate, float centre, float rate, float depth, float phase,
                        float spread)
{
    Modulator modulator;
    modulator.prepare(channels, sampleRate);
    modulator.setup(centre, rate, depth, phase, spread);
    return modulator;
}

/** The modulator's output for blocks of the given lengths, joined. */
Signal generateInBlocks(Modulator& modulator, const std::vector<int>& blocks)
{
    // The lengths are summed first because the joined signal is allocated once at its full size;
    // position then marks where the next block is copied to.
    int total = 0;
    for (const int n : blocks)
        total += n;
    Signal joined(modulator.getNumChannels(), total);
    int position = 0;
    for (const int n : blocks)
    {
        const Signal block = modulator.generate(n);
        for (int c = 0; c < block.getNumChannels(); ++c)
            for (int i = 0; i < n; ++i)
                joined.getWritePointer(c)[position + i] = block.getReadPointer(c)[i];
        position += n;
    }
    return joined;
}

TEST(ChorusModulator, SineFollowsThePlainCosineInAnyBlocks)
{
    struct Case
    {
        int channels;
        double sampleRate;
        float centre, rate, depth, phase, spread;
    };
    const Case cases[] = {
        {1, 48000.0, 1.0f, 1.0f, 0.5f, 0.0f, 0.0f},
        {2, 44100.0, 0.0f, 7.3f, 88.2f, 2.0f, 1.0f},
        {2, 96000.0, 1.0f, 0.5f, 1.0f, 4.0f, 0.0f},
        {3, 48000.0, 1.0f, 10.0f, 0.3f, 6.0f, 0.25f},
    };
    for (const auto& c : cases)
        for (const int blockLength : {48000, 512, 0})
        {
            // A new modulator for each block length restarts the phase at c.phase. A reused one
            // would carry on from where the last run ended and miss the formula.
            auto modulator =
                makeModulator(c.channels, c.sampleRate, c.centre, c.rate, c.depth, c.phase, c.spread);
            const Signal output = generateInBlocks(modulator, makeBlocks(48000, blockLength, 5, 3000));
            double largest = 0.0;
            for (int channel = 0; channel < c.channels; ++channel)
            {
                // Spread 1 puts the channels in phase, spread 0 distributes them evenly over the
                // cycle. With 3 channels and spread 0.25 the step is 2 pi x 0.75 / 3 = pi / 2, so
                // the channels start at 0, pi / 2 and pi.
                const double offset = channel * 2.0 * pi * (1.0 - c.spread) / c.channels;
                for (int k = 0; k < 48000; ++k)
                {
                    const double expected =
                        c.centre + c.depth * std::cos(2.0 * pi * c.rate / c.sampleRate * k +
                                                      static_cast<double>(c.phase) + offset);
                    // Only the worst error is kept, so a failing case reports once and not for
                    // thousands of samples. Its limit grows with the signal: depth 0.5 about
                    // centre 1 allows 3e-5, depth 88.2 about 0 allows about 1.8e-3.
                    largest = std::max(largest, std::fabs(output.getReadPointer(channel)[k] - expected));
                }
            }
            // The phase is kept in float between blocks: a few float steps of the angle.
            EXPECT_LT(largest, 2e-5 * (c.depth + std::fabs(c.centre)))
                << c.channels << " channels at " << c.sampleRate << " Hz, blocks of " << blockLength;
        }
}

TEST(ChorusModulator, KnownValuesSpreadAndDepthZero)
{
    auto modulator = makeModulator(2, 48000.0, 1.0f, 1.0f, 0.5f, 0.0f, 0.0f);
    // At 1 Hz and 48 kHz half a cycle is 24000 samples, and one more is needed to read index
    // 24000. The cosine is 1, 0 and -1 at samples 0, 12000 and 24000, which gives 1 + 0.5, 1 and 1
    // - 0.5.
    const Signal output = modulator.generate(24001);
    EXPECT_FLOAT_EQ(output.getReadPointer(0)[0], 1.5f);
    EXPECT_NEAR(output.getReadPointer(0)[12000], 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(output.getReadPointer(0)[24000], 0.5f);
    // Spread 0: the second channel mirrors the first about the centre.
    for (const int k : {0, 5000, 12000, 17777})
        EXPECT_NEAR(output.getReadPointer(1)[k], 2.0f - output.getReadPointer(0)[k], 1e-6f) << k;

    // With spread 1 the channel offset is zero, so the two channels must agree exactly, not just
    // within a tolerance.
    auto equal = makeModulator(2, 48000.0, 1.0f, 1.0f, 0.5f, 1.0f, 1.0f);
    const Signal same = equal.generate(1000);
    for (int k = 0; k < 1000; ++k)
        ASSERT_EQ(same.getReadPointer(1)[k], same.getReadPointer(0)[k]);

    // With depth 0 the output must be exactly the centre, whatever the rate and the phase.
    auto still = makeModulator(2, 48000.0, 1.0f, 3.0f, 0.0f, 1.0f, 0.0f);
    const Signal flat = still.generate(700);
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 700; ++k)
            ASSERT_EQ(flat.getReadPointer(c)[k], 1.0f);

    // The phase runs on: n samples at the rate, reduced to a cycle.
    auto running = makeModulator(1, 48000.0, 0.0f, 2.0f, 1.0f, 6.0f, 1.0f);
    // 12000 samples at 2 Hz are half a cycle, so the phase goes from 6 to 6 + pi = 9.1416 and
    // wraps to about 2.8584.
    running.generate(12000);
    EXPECT_NEAR(running.getPhase(), std::fmod(6.0 + 2.0 * pi * 0.5, 2.0 * pi), 1e-6);
}

TEST(ChorusModulator, OtherWaveformsStayInsideTheDepth)
{
    struct Case
    {
        int waveform;
        std::vector<std::pair<int, float>> values; // sample, value
    };
    // 1 Hz at 8 samples per second, so one cycle is 8 samples; phase 0, depth 2, centre 1.
    const Case cases[] = {
        {Modulator::square, {{1, 3.0f}, {3, 3.0f}, {5, -1.0f}, {7, -1.0f}}},
        {Modulator::triangle, {{0, -1.0f}, {2, 1.0f}, {4, 3.0f}, {6, 1.0f}}},
        {7, {{0, 1.0f}, {5, 1.0f}}},
    };
    for (const auto& c : cases)
    {
        // The square is read only at odd samples, away from its edges at 0 and 4: 1 + 2 = 3 in the
        // first half, 1 - 2 = -1 in the second. The triangle starts at its lowest point and climbs
        // by 1 per sample up to 3 at sample 4. Waveform 7 is expected to stay at the centre.
        auto modulator = makeModulator(1, 8.0, 1.0f, 1.0f, 2.0f, 0.0f, 1.0f);
        modulator.setWaveform(c.waveform);
        const Signal output = modulator.generate(9);
        for (const auto& [k, value] : c.values)
            EXPECT_NEAR(output.getReadPointer(0)[k], value, 1e-5f)
                << "waveform " << c.waveform << " sample " << k;
    }

    // Noise: low-passed, within the depth around the centre, not constant; the phase stands.
    auto noisy = makeModulator(2, 48000.0, 1.0f, 5.0f, 0.5f, 1.0f, 0.0f);
    noisy.setWaveform(Modulator::noise);
    const Signal output = noisy.generate(4800);
    EXPECT_EQ(noisy.getPhase(), 1.0f);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_GE(output.getMinimum()[static_cast<std::size_t>(c)], 0.5f);
        EXPECT_LE(output.getMaximum()[static_cast<std::size_t>(c)], 1.5f);
        // The two limits above would also hold for a constant output, so the range between minimum
        // and maximum has to be checked as well.
        EXPECT_GT(output.getMaximum()[static_cast<std::size_t>(c)] -
                      output.getMinimum()[static_cast<std::size_t>(c)],
                  1e-3f);
    }
}

TEST(ChorusModulator, UpdateVoicesSpreadsTheModulators)
{
    // Defaults at 44.1 kHz: depth 1 ms, centre 88.2 and history 192 oversampled samples.
    auto chorus =
        makeChorus(2, 44100.0, {{Index::stereoSpread, 30.0f}, {Index::amplitudeModulationDepth, 40.0f}});
    // Four voices share the cycle evenly: voice v starts at v x pi / 2, in its frequency modulator
    // and its amplitude modulator alike.
    for (int v = 0; v < 4; ++v)
    {
        const auto& voice = chorus->getVoice(v);
        EXPECT_FLOAT_EQ(voice.getModulationDepth(), 0.001f);
        // 1 ms is 44.1 samples at 44.1 kHz and 88.2 at twice that rate. Twice the centre plus the
        // 15 samples that remain at depth 0 makes 191.4, and the next whole number is the history
        // of 192.
        EXPECT_FLOAT_EQ(voice.getCentre(), 88.2f);
        EXPECT_EQ(voice.getHistoryLength(), 192);
        EXPECT_FLOAT_EQ(voice.getFrequencyModulator().getPhase(), static_cast<float>(v * pi / 2.0)) << v;
        // The stereo spread of 30 does not reach the frequency modulators, whose channels stay in
        // phase.
        EXPECT_EQ(voice.getFrequencyModulator().getChannelSpread(), 1.0f);

        const auto& amplitude = chorus->getAmplitudeModulator(v);
        EXPECT_FLOAT_EQ(amplitude.getPhase(), static_cast<float>(v * pi / 2.0)) << v;
        // The parameter runs the opposite way to the modulator's spread: 30 percent becomes 1 -
        // 0.3 = 0.7. The depth of 40 percent becomes 0.4 directly.
        EXPECT_FLOAT_EQ(amplitude.getChannelSpread(), 0.7f);
        EXPECT_FLOAT_EQ(amplitude.getDepth(), 0.4f);
        EXPECT_EQ(amplitude.getCentre(), 1.0f);
        EXPECT_EQ(amplitude.getNumChannels(), 2); // prepared with the chorus
        EXPECT_EQ(amplitude.getSampleRate(), 44100.0);
    }

    // A voice parameter changed before every block restarts the modulators each time: they
    // advance by one block from their start phases.
    const Signal block = makeNoise(2, 100, 1);
    for (int b = 0; b < 5; ++b)
    {
        // The rate alternates so that each block brings a real change; setting the value it
        // already has would not restart anything.
        setParameter(*chorus, Index::amplitudeModulationRate, b % 2 == 0 ? 2.0f : 3.0f);
        chorus->process(block, false);
    }
    // This must be the rate of the last pass, b = 4. One block from pi / 2 adds 2 pi x 2 x 100 /
    // 44100 = 0.0285; without the restarts the five blocks would add up to about 0.171.
    const float rate = 2.0f;
    EXPECT_NEAR(chorus->getAmplitudeModulator(1).getPhase(), pi / 2.0 + 2.0 * pi * rate * 100.0 / 44100.0,
                1e-5);

    // Depth 0 makes the voices fixed delays.
    setParameter(*chorus, Index::frequencyModulationDepth, 0.0f);
    // The new depth reaches the voices while a block is processed, so one has to run before they
    // are read.
    chorus->process(block, false);
    EXPECT_EQ(chorus->getVoice(2).getCentre(), 0.0f);
    EXPECT_EQ(chorus->getVoice(2).getHistoryLength(), 15);
}

} // namespace
