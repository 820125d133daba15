#include "engine/chorus/ChorusVoice.h"
#include "engine/chorus/Chorus.h"
#include "engine/chorus/ChorusModulator.h"

#include "engine/chorus/ChorusReference.h"
#include "engine/chorus/ChorusTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using namespace velk::audio;
using namespace velk::audio::chorustest;
using Voice = Chorus::Voice;

/** The whole input zero-stuffed and run through the 15 taps, in double precision. */
std::vector<double> upsampleWhole(const Signal& x, int channel)
{
    const auto taps = ChorusReference::interpolationTaps();
    const int n = x.getLength();
    std::vector<double> up(static_cast<std::size_t>(2 * n), 0.0);
    for (int m = 0; m < 2 * n; ++m)
        for (int i = 0; i < 15; ++i)
            if (m - i >= 0 && (m - i) % 2 == 0)
                up[static_cast<std::size_t>(m)] +=
                    taps[static_cast<std::size_t>(i)] * x.getReadPointer(channel)[(m - i) / 2];
    return up;
}

TEST(ChorusVoice, InterpolationTapsAndUpsampling)
{
    const float expected[] = {-0.0035f, 0, 0.0393f,  0, -0.1467f, 0, 0.6124f, 1,
                              0.6124f,  0, -0.1467f, 0, 0.0393f,  0, -0.0035f};
    const auto& taps = Voice::getInterpolationTaps();
    float sum = 0.0f;
    for (int i = 0; i < 15; ++i)
    {
        EXPECT_NEAR(taps[static_cast<std::size_t>(i)], expected[i], 5e-5f) << i;
        sum += taps[static_cast<std::size_t>(i)];
    }
    EXPECT_NEAR(sum, 2.003f, 5e-4f);

    // Upsampling in blocks of any length continues the filter: it matches the whole input
    // filtered at once, and every input sample reappears unchanged 7 oversampled samples later.
    Voice voice;
    voice.prepare(2, 48000.0, 64);
    const Signal input = makeNoise(2, 1000, 11);
    std::vector<std::vector<float>> joined(2);
    int position = 0;
    for (const int n : makeBlocks(1000, 0, 2, 300))
    {
        const Signal up = voice.upsample(slice(input, position, n));
        ASSERT_EQ(up.getLength(), 2 * n);
        for (int c = 0; c < 2; ++c)
            joined[static_cast<std::size_t>(c)].insert(joined[static_cast<std::size_t>(c)].end(),
                                                       up.getReadPointer(c), up.getReadPointer(c) + 2 * n);
        position += n;
    }
    for (int c = 0; c < 2; ++c)
    {
        const auto expectedRow = upsampleWhole(input, c);
        const auto& row = joined[static_cast<std::size_t>(c)];
        for (std::size_t m = 0; m < row.size(); ++m)
            ASSERT_NEAR(row[m], expectedRow[m], 1e-6) << "channel " << c << " point " << m;
        for (int k = 0; k + 4 < 1000; ++k)
            ASSERT_EQ(row[static_cast<std::size_t>(2 * k + 7)], input.getReadPointer(c)[k]);
    }
}

TEST(ChorusVoice, WithoutModulationTheVoiceIsAPlainDelay)
{
    // Depth 0: history 15, read offset 0, so output j reads oversampled point 2j - 15, which is
    // input sample j - 11 itself.
    Voice voice;
    voice.prepare(1, 44100.0, 512);
    voice.setModulation(0.0f, 1.0f, 0.0f);
    const Signal input = makeNoise(1, 600, 3);
    std::vector<float> output;
    int position = 0;
    for (const int n : {100, 1, 499})
    {
        const Signal y = voice.processBlock(slice(input, position, n));
        output.insert(output.end(), y.getReadPointer(0), y.getReadPointer(0) + n);
        position += n;
    }
    for (int j = 0; j < 600; ++j)
        ASSERT_EQ(output[static_cast<std::size_t>(j)], j < 11 ? 0.0f : input.getReadPointer(0)[j - 11]) << j;
}

// The voice against a plain model of its definition while its depth changes between blocks:
// the history is what the voice heard, so a deeper setting reads real past input, and only what
// it never heard is silence.
TEST(ChorusVoice, FollowsThePlainModelWhileTheHistoryGrowsAndShrinks)
{
    struct Step
    {
        int length;
        float depth; // seconds
        float rate;
    };
    const std::vector<std::vector<Step>> sequences = {
        {{300, 0.001f, 1.0f},
         {200, 0.004f, 1.0f},
         {512, 0.004f, 1.0f},
         {64, 0.0005f, 3.0f},
         {400, 0.002f, 3.0f}},
        {{64, 0.0f, 1.0f}, {64, 0.01f, 0.5f}, {700, 0.01f, 0.5f}, {1, 0.003f, 9.0f}, {333, 0.0001f, 9.0f}},
        // One long block: the read position keeps its precision far into it.
        {{100, 0.004f, 3.0f}, {16384, 0.004f, 3.0f}},
    };
    constexpr double rate = 48000.0;
    constexpr int channels = 2;
    for (std::size_t s = 0; s < sequences.size(); ++s)
    {
        const auto& steps = sequences[s];
        int total = 0;
        for (const auto& step : steps)
            total += step.length;
        const Signal input = makeSine(channels, total, 3100.0, rate, 0.8f);
        std::vector<std::vector<double>> stream;
        for (int c = 0; c < channels; ++c)
            stream.push_back(upsampleWhole(input, c));

        Voice voice;
        voice.prepare(channels, rate, 128); // longer blocks grow the buffers
        Chorus::Modulator twin;             // the same modulation, for the model
        twin.prepare(1, rate);
        int start = 0;
        for (std::size_t b = 0; b < steps.size(); ++b)
        {
            const auto& step = steps[b];
            const float phase = 0.3f * static_cast<float>(b);
            voice.setModulation(step.depth, step.rate, phase);
            twin.setup(0.0f, step.rate, voice.getCentre(), phase, 1.0f);
            const int history = voice.getHistoryLength();
            const float centre = voice.getCentre();

            const Signal y = voice.processBlock(slice(input, start, step.length));
            const Signal modulation = twin.generate(step.length);
            for (int c = 0; c < channels; ++c)
                for (int j = 0; j < step.length; ++j)
                {
                    const float v =
                        std::min(std::max(centre + modulation.getReadPointer(0)[j], 0.0f), 2.0f * centre);
                    const double position = 2.0 * j + static_cast<double>(v);
                    const auto whole = static_cast<int>(position);
                    const double fraction = position - whole;
                    const auto point = [&](int k)
                    {
                        // Window point k: oversampled point 2 start - history + k of the stream,
                        // silent before the stream began.
                        const int m = 2 * start - history + k;
                        return m < 0 ? 0.0 : stream[static_cast<std::size_t>(c)][static_cast<std::size_t>(m)];
                    };
                    const double expected = (1.0 - fraction) * point(whole) + fraction * point(whole + 1);
                    ASSERT_NEAR(y.getReadPointer(c)[j], expected, 2e-5)
                        << "sequence " << s << " block " << b << " channel " << c << " sample " << j;
                }
            start += step.length;
        }
    }
}

TEST(ChorusVoice, SnapshotAndReset)
{
    constexpr double rate = 48000.0;
    const Signal input = makeSine(2, 700, 5000.0, rate, 1.0f);
    const auto makeVoice = []
    {
        Voice voice;
        voice.prepare(2, rate, 512);
        voice.setModulation(0.004f, 3.0f, 1.0f);
        return voice;
    };

    // A snapshot brings back the history, the filter memory and the modulation: the same block
    // again gives the same samples, and the voice goes on as if it had run once.
    Voice twice = makeVoice();
    Voice single = makeVoice();
    const Signal first = slice(input, 0, 300);
    twice.processBlock(first);
    single.processBlock(first);
    const Signal second = slice(input, 300, 200);
    twice.takeSnapshot(200);
    const Signal a = twice.processBlock(second);
    twice.restoreSnapshot();
    const Signal b = twice.processBlock(second);
    const Signal reference = single.processBlock(second);
    const Signal third = slice(input, 500, 128);
    const Signal afterTwice = twice.processBlock(third);
    const Signal afterSingle = single.processBlock(third);
    for (int c = 0; c < 2; ++c)
    {
        for (int j = 0; j < 200; ++j)
        {
            ASSERT_EQ(a.getReadPointer(c)[j], reference.getReadPointer(c)[j]);
            ASSERT_EQ(b.getReadPointer(c)[j], reference.getReadPointer(c)[j]);
        }
        for (int j = 0; j < 128; ++j)
            ASSERT_EQ(afterTwice.getReadPointer(c)[j], afterSingle.getReadPointer(c)[j]);
    }

    // After a reset the voice has heard nothing: without modulation its output is the new
    // input 11 samples late with silence before, and its interpolation starts afresh.
    twice.reset();
    twice.setModulation(0.0f, 1.0f, 0.0f);
    const Signal afterReset = twice.processBlock(third);
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < 128; ++j)
            ASSERT_EQ(afterReset.getReadPointer(c)[j], j < 11 ? 0.0f : third.getReadPointer(c)[j - 11]);
    twice.reset();
    Voice fresh = makeVoice();
    const Signal upAfterReset = twice.upsample(third);
    const Signal upFresh = fresh.upsample(third);
    for (int c = 0; c < 2; ++c)
        for (int m = 0; m < 256; ++m)
            ASSERT_EQ(upAfterReset.getReadPointer(c)[m], upFresh.getReadPointer(c)[m]);
}

} // namespace
