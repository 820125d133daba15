/*
 * Runs the chorus and a slow double-precision render over the same noise and compares their
 * outputs sample by sample. For each rate and channel count one chorus is built, then renewed with
 * the settings of each case before every run. The render reads those settings and the decorrelator
 * phases back from that chorus, so it has to follow the renewal.
 */
#include "engine/chorus/Chorus.h"

#include "engine/chorus/ChorusReference.h"
#include "engine/chorus/ChorusTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

using namespace velk::audio;
using namespace velk::audio::chorustest;

struct ReferenceCase
{
    const char* name;
    Settings settings;
};

// The shape comes from a, so b needs at least as many channels and samples.
float largestError(const Signal& a, const Signal& b)
{
    float largest = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getLength(); ++i)
            largest = std::max(largest, std::fabs(a.getReadPointer(c)[i] - b.getReadPointer(c)[i]));
    return largest;
}

// The chorus against the plain render across rates, channel layouts, fixed and random block
// lengths and a spread of settings.
TEST(ChorusReference, MatchesThePlainRenderAcrossRatesAndBlockLengths)
{
    // Settings missing from a case stay at their defaults. The 3.3 ms pre-delay falls between
    // samples: at 44100 Hz it is 145.53, which the render cuts to 145.
    const ReferenceCase cases[] = {
        {"defaults", {}},
        {"fast deep modulation, equaliser, pre-delay",
         {{Index::frequencyModulationRate, 7.0f},
          {Index::frequencyModulationDepth, 80.0f},
          {Index::amplitudeModulationRate, 9.0f},
          {Index::amplitudeModulationDepth, 100.0f},
          {Index::equalizerEnabled, 1.0f},
          {Index::enablePeak, 1.0f},
          {Index::postPeakGain, 9.0f},
          {Index::postPeakFrequency, 3000.0f},
          {Index::postLowPassCutOff, 9000.0f},
          {Index::preDelay, 3.3f},
          {Index::voiceCount, 3.0f},
          {Index::stereoSpread, 40.0f},
          {Index::dryLevel, -6.0f},
          {Index::effectLevel, 4.5f}}},
        {"six voices, no modulation, dry muted",
         {{Index::voiceCount, 6.0f},
          {Index::frequencyModulationDepth, 0.0f},
          {Index::amplitudeModulationDepth, 0.0f},
          {Index::bypassDry, 1.0f},
          {Index::stereoSpread, 0.0f}}},
    };
    const double rates[] = {44100.0, 48000.0, 96000.0};
    const int blockLengths[] = {64, 512, 0}; // 0: random lengths
    constexpr int length = 3000;

    for (const double rate : rates)
        for (const int channels : {1, 2})
        {
            // Mono runs at 48000 Hz only, leaving four set-ups of nine runs each.
            if (channels == 1 && rate != 48000.0)
                continue;
            auto chorus = makeChorus(channels, rate);
            const Signal input = makeNoise(channels, length, 7);
            for (const auto& testCase : cases)
                for (const int blockLength : blockLengths)
                {
                    // A new preparation restarts the modulators, as the render assumes.
                    renew(*chorus, testCase.settings);
                    // Both sides need the same split, since the render carries modulator phase
                    // from block to block and ramps the gains over the first one. Length 512 gives
                    // five full blocks and one of 440.
                    const auto blocks = makeBlocks(length, blockLength, 3);
                    const Signal output = runInBlocks(*chorus, input, blocks);
                    const Signal expected = ChorusReference::render(*chorus, input, rate, blocks);
                    EXPECT_LT(largestError(output, expected), 1e-4f)
                        << testCase.name << ", " << rate << " Hz, " << channels << " channels, blocks of "
                        << blockLength;
                }
        }
}

} // namespace
