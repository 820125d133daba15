#include "engine/chorus/Chorus.h"

#include "engine/chorus/ChorusTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

using namespace velk::audio;
using namespace velk::audio::chorustest;

/** The largest step between neighbouring output samples, over every channel, from sample from on. */
float largestJump(const Signal& output, int from)
{
    float largest = 0.0f;
    for (int c = 0; c < output.getNumChannels(); ++c)
        for (int i = from + 1; i < output.getLength(); ++i)
            largest =
                std::max(largest, std::fabs(output.getReadPointer(c)[i] - output.getReadPointer(c)[i - 1]));
    return largest;
}

/** The largest change of that step (the second difference): a smooth signal changes its slope
    little from one sample to the next, a click changes it by the size of the click. */
float largestBend(const Signal& output, int from)
{
    float largest = 0.0f;
    for (int c = 0; c < output.getNumChannels(); ++c)
    {
        const float* y = output.getReadPointer(c);
        for (int i = from + 2; i < output.getLength(); ++i)
            largest = std::max(largest, std::fabs(y[i] - 2.0f * y[i - 1] + y[i - 2]));
    }
    return largest;
}

// With a sine in, moving any parameter on every block keeps the output free of clicks: the
// largest sample-to-sample step and the largest change of that step stay within small multiples
// of the unmoved chorus's (a click of any size shows in the second, which a sine keeps tiny).
TEST(ChorusContinuity, MovingAnyParameterEveryBlockDoesNotClick)
{
    struct Move
    {
        Index index;
        float a;
        float b;
        int period = 1; // blocks at each value
    };
    const Move moves[] = {
        {Index::voiceCount, 1.0f, 6.0f},
        {Index::dryLevel, -12.0f, 0.0f},
        {Index::effectLevel, -12.0f, 0.0f},
        {Index::frequencyModulationRate, 0.5f, 10.0f},
        {Index::frequencyModulationDepth, 0.0f, 100.0f},
        {Index::amplitudeModulationRate, 0.5f, 10.0f},
        {Index::amplitudeModulationDepth, 0.0f, 100.0f},
        {Index::preDelay, 0.0f, 10.0f},
        {Index::stereoSpread, 0.0f, 100.0f},
        {Index::equalizerEnabled, 0.0f, 1.0f},
        {Index::postHighPassCutOff, 20.0f, 2000.0f},
        {Index::postHighPassSlope, 6.0f, 48.0f},
        {Index::postLowShelfCutOff, 100.0f, 2000.0f},
        {Index::postLowShelfGain, -12.0f, 12.0f},
        {Index::postLowShelfSlope, 6.0f, 48.0f},
        {Index::postHighShelfCutOff, 100.0f, 2000.0f},
        {Index::postHighShelfGain, -12.0f, 12.0f},
        {Index::postHighShelfSlope, 6.0f, 48.0f},
        {Index::postLowPassCutOff, 300.0f, 16000.0f},
        {Index::postLowPassSlope, 6.0f, 48.0f},
        {Index::bypassDry, 0.0f, 1.0f},
        {Index::bypassEffect, 0.0f, 1.0f},
        {Index::bypassEffect, 0.0f, 1.0f, 0}, // long enough for the wet path to stand still
        {Index::enableHighPass, 0.0f, 1.0f},
        {Index::enableLowShelf, 0.0f, 1.0f},
        {Index::enablePeak, 0.0f, 1.0f},
        {Index::enableHighShelf, 0.0f, 1.0f},
        {Index::enableLowPass, 0.0f, 1.0f},
        {Index::postPeakFrequency, 200.0f, 3000.0f},
        {Index::postPeakGain, -12.0f, 12.0f},
        {Index::postBandWidth, 0.1f, 4.0f},
        {Index::postPeakSlope, 6.0f, 48.0f},
    };
    const Settings base = {{Index::equalizerEnabled, 1.0f},
                           {Index::enablePeak, 1.0f},
                           {Index::postPeakGain, 6.0f},
                           {Index::postPeakFrequency, 300.0f},
                           {Index::postHighPassCutOff, 100.0f}};
    constexpr double rate = 48000.0;

    for (const int blockLength : {64, 100, 512})
    {
        // The moves start once the chorus has settled after its start from silence.
        const int settled = (2048 / blockLength) + 1;
        const int blocks = settled + (blockLength == 512 ? 12 : (blockLength == 100 ? 30 : 40));
        const int from = settled * blockLength - 2;
        const Signal input = makeSine(2, blocks * blockLength, 220.0, rate, 0.5f);
        const auto lengths = makeBlocks(blocks * blockLength, blockLength);
        auto chorus = makeChorus(2, rate, base);
        const Signal stillOutput = runInBlocks(*chorus, input, lengths);
        const float steady = largestJump(stillOutput, from);
        const float steadyBend = largestBend(stillOutput, from);

        for (const auto& move : moves)
        {
            renew(*chorus, base);
            const int period = move.period > 0 ? move.period : 1024 / blockLength;
            const Signal output = runInBlocks(
                *chorus, input, lengths,
                [&](int block)
                {
                    setParameter(*chorus, move.index,
                                 block < settled || ((block - settled) / period) % 2 == 0 ? move.a : move.b);
                });
            const std::string what = "parameter " + std::to_string(static_cast<int>(move.index)) + " every " +
                                     std::to_string(period) + " blocks of " + std::to_string(blockLength);
            EXPECT_LT(largestJump(output, from), 4.0f * steady) << what;
            EXPECT_LT(largestBend(output, from), 10.0f * steadyBend) << what;
        }
    }
}

} // namespace
