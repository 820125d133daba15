/*
 * Checks a multichannel delay line that processes audio block by block and cross-fades when its
 * length changes. In the steady state the output must be the input shifted by the set number of
 * samples, bit for bit, however the stream is cut into blocks. After a change the tests rebuild
 * the expected cross-fade with rampValue() and compare it with the samples that were waiting in
 * the line. The order of calls matters: a length set before the first block applies without a
 * fade, while one set between blocks shapes the output that follows.
 */
#include "engine/dsp/Delay.h"
#include "engine/dsp/Generators.h"

#include "engine/dsp/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{

using namespace velk::audio;
using namespace velk::audio::signaltest;

/** Runs blocks of the given lengths of a long input through the delay and returns the output. */
Rows runInBlocks(Delay<float>& delay, const Rows& input, const std::vector<int>& blockLengths)
{
    // The delay is not reset here, so its waiting samples carry over from block to block and from
    // any earlier use. The block lengths must not add up to more than the input has; a length of 0
    // is allowed and adds nothing.
    const auto channels = input.size();
    Rows output(channels);
    std::size_t position = 0;
    for (const int length : blockLengths)
    {
        Rows block(channels);
        for (std::size_t c = 0; c < channels; ++c)
            block[c].assign(input[c].begin() + static_cast<long>(position),
                            input[c].begin() + static_cast<long>(position) + length);
        const Rows result = toRows(delay.process(makeSignal(block)));
        for (std::size_t c = 0; c < channels; ++c)
            output[c].insert(output[c].end(), result[c].begin(), result[c].end());
        position += static_cast<std::size_t>(length);
    }
    return output;
}

TEST(Delay, SteadyStateIsThePlainDelayForAnyBlockSplit)
{
    std::mt19937 random(7);
    for (const int delaySamples : {0, 1, 3, 64, 1000})
    {
        // Lengths from 0 to 700 include empty blocks, and a delay of 1000 is longer than any of
        // them, so samples then have to wait through more than one block. The input is made
        // afterwards because its length is the total, between 5000 and 5699.
        std::vector<int> blocks;
        int total = 0;
        std::uniform_int_distribution<int> blockLength(0, 700);
        while (total < 5000)
        {
            blocks.push_back(blockLength(random));
            total += blocks.back();
        }
        const Rows input = randomRows(random, 2, total);

        Delay<float> delay;
        delay.setDelay(delaySamples);
        const Rows output = runInBlocks(delay, input, blocks);

        for (std::size_t c = 0; c < 2; ++c)
        {
            ASSERT_EQ(output[c].size(), input[c].size());
            for (int i = 0; i < total; ++i)
            {
                // The stream starts from silence, so the first delaySamples outputs are 0.
                const float expected =
                    i < delaySamples ? 0.0f : input[c][static_cast<std::size_t>(i - delaySamples)];
                ASSERT_EQ(output[c][static_cast<std::size_t>(i)], expected)
                    << "delay " << delaySamples << " channel " << c << " sample " << i;
            }
        }
    }
}

TEST(Delay, ShortBlocksAroundTheDelay)
{
    // With blocks of 2 and a delay of 3, the second block releases one sample of silence and then
    // the 1, while 2, 3 and 4 keep waiting; the third block releases 2 and 3.
    Delay<float> delay;
    delay.setDelay(3);
    EXPECT_EQ(toRows(delay.process(makeSignal({{1, 2}}))), (Rows{{0, 0}}));
    EXPECT_EQ(toRows(delay.process(makeSignal({{3, 4}}))), (Rows{{0, 1}}));
    EXPECT_EQ(toRows(delay.process(makeSignal({{5, 6}}))), (Rows{{2, 3}}));
}

TEST(Delay, ZeroDelaySharesTheInputAndAChannelChangeOrResetRestartsFromSilence)
{
    Delay<float> delay;
    const Signal input = makeSignal({{1, 2, 3}});
    // Equal data pointers show that a delay of 0 hands on the input buffer without copying it.
    EXPECT_EQ(delay.process(input).getData(), input.getData());

    // The reset makes the next length apply at once; without it the change from 0 to 2 would be
    // cross-faded.
    delay.reset();
    delay.setDelay(2);
    EXPECT_EQ(toRows(delay.process(makeSignal({{1, 2, 3}}))), (Rows{{0, 0, 1}}));
    // The samples 2 and 3 are still waiting for one channel. With two channels they are dropped,
    // and both channels start from silence.
    EXPECT_EQ(toRows(delay.process(makeSignal({{4, 5}, {6, 7}}))), (Rows{{0, 0}, {0, 0}}));
    EXPECT_EQ(toRows(delay.process(makeSignal({{8, 9}, {10, 11}}))), (Rows{{4, 5}, {6, 7}}));

    // Reset discards the waiting 8, 9, 10 and 11 but keeps the length of 2, as the two zeros per
    // channel show.
    delay.reset();
    EXPECT_EQ(toRows(delay.process(makeSignal({{12, 13}, {14, 15}}))), (Rows{{0, 0}, {0, 0}}));

    EXPECT_TRUE(delay.process(Signal()).isEmpty());
}

/** The first delay samples of the output of the block after a change: the rebuilt line. */
Rows lineAfterChange(int from, int to, const Rows& history)
{
    // The block after the change is silent, so its first outputs are purely what the line held
    // once it was rebuilt for the new length. The history must be at least as long as the new
    // length, because that silent block has the same size.
    Delay<float> delay;
    delay.setDelay(from);
    delay.process(makeSignal(history));
    delay.setDelay(to);
    const int length = static_cast<int>(history[0].size());
    return toRows(delay.process(Signal(1, length, 0.0)).takeFirst(to));
}

// Half a cosine wave from one value to the other, with no slope at either end. Over 4 samples from
// 0 to 1 it gives 0, 0.1464, 0.5 and 0.8536; the target itself would come at n = length. The ramps
// 1 to 0 and 0 to 1 add up to 1 at each sample.
float rampValue(int n, int length, float from, float to)
{
    const double d = (static_cast<double>(to) - from) / 2.0;
    return static_cast<float>(from + d * (1.0 - std::cos(3.14159265358979323846 * n / length)));
}

TEST(Delay, ShorteningBlendsTheOldestIntoTheNewestWaitingSamples)
{
    Rows history(1);
    for (int i = 0; i < 200; ++i)
        history[0].push_back(static_cast<float>(i + 1));

    // The line holds input 100..199 (values 101..200); 50 of them remain.
    const Rows line = lineAfterChange(100, 50, history);
    // The old alignment would play 101 to 150 next, the new one 151 to 200. At i = 25 both weigh
    // one half: (126 + 176) / 2 = 151.
    for (int i = 0; i < 50; ++i)
    {
        const float oldest = static_cast<float>(101 + i);
        const float newest = static_cast<float>(151 + i);
        const float expected = oldest * rampValue(i, 50, 1, 0) + newest * rampValue(i, 50, 0, 1);
        EXPECT_NEAR(line[0][static_cast<std::size_t>(i)], expected, 1e-3f) << i;
    }
}

TEST(Delay, LengtheningFadesEachCopyCompletelyWithSilenceBetween)
{
    struct Case
    {
        int from;
        int to;
    };
    // 50 to 100 puts the two copies end to end, 30 to 100 leaves 40 silent samples between them,
    // and 90 to 100 makes them overlap. From 1 to 5 there is just one waiting sample, too few for
    // a ramp.
    for (const Case c : {Case{50, 100}, Case{30, 100}, Case{90, 100}, Case{1, 5}})
    {
        Rows history(1);
        for (int i = 0; i < 200; ++i)
            history[0].push_back(static_cast<float>(i + 1));
        const Rows line = lineAfterChange(c.from, c.to, history);

        // The waiting samples are the last `from` inputs.
        const int first = 200 - c.from + 1;
        const int shift = c.to - c.from;
        for (int i = 0; i < c.to; ++i)
        {
            // The waiting samples appear twice: fading out from the start, and fading in so that
            // they end at the new length. For 50 to 100, value 176 is heard at half weight at i =
            // 25 and again at i = 75. A single sample skips the first copy and comes in full at
            // the end, so 1 to 5 gives 0, 0, 0, 0, 200.
            float expected = 0.0f;
            if (i < c.from)
                expected += static_cast<float>(first + i) * (c.from < 2 ? 0.0f : rampValue(i, c.from, 1, 0));
            if (i >= shift)
                expected += static_cast<float>(first + i - shift) *
                            (c.from < 2 ? 1.0f : rampValue(i - shift, c.from, 0, 1));
            EXPECT_NEAR(line[0][static_cast<std::size_t>(i)], expected, 2e-3f)
                << c.from << " -> " << c.to << " at " << i;
        }
    }
}

TEST(Delay, LeavingADelayOfZeroFadesTheBlockItself)
{
    Delay<float> delay;
    // This block puts the delay into use at length 0, so the next change is a real one. None of
    // its 9s may appear later, as nothing waits at length 0.
    delay.process(makeSignal({{9, 9, 9, 9}}));
    delay.setDelay(2);

    // The block [1, 2, 3, 4] fades out in place and in two samples later, each over 4 samples.
    const float out[] = {1.0f, rampValue(1, 4, 1, 0), rampValue(2, 4, 1, 0), rampValue(3, 4, 1, 0)};
    const float in[] = {0.0f, rampValue(1, 4, 0, 1), rampValue(2, 4, 0, 1), rampValue(3, 4, 0, 1)};
    const Rows first = toRows(delay.process(makeSignal({{1, 2, 3, 4}})));
    const Rows second = toRows(delay.process(makeSignal({{5, 6, 7, 8}})));
    // The fade spills over into the second block: sample 2 is 3 x 0.5 + 1 x 0 = 1.5, samples 4 and
    // 5 are 3 x 0.5 and 4 x 0.8536, and from 5 on the plain delay is back.
    const float expected[] = {
        1 * out[0], 2 * out[1], 3 * out[2] + 1 * in[0], 4 * out[3] + 2 * in[1], 3 * in[2], 4 * in[3], 5, 6};
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(i < 4 ? first[0][i] : second[0][i - 4], expected[i], 1e-5f) << i;
}

TEST(Delay, ReachingADelayOfZeroFadesTheBlockFromTheOldAlignment)
{
    Delay<float> delay;
    delay.setDelay(2);
    delay.process(makeSignal({{1, 2, 3, 4}}));
    delay.setDelay(0);

    // Old alignment: [3, 4, 5, 6]; new: the block [5, 6, 7, 8].
    const Rows first = toRows(delay.process(makeSignal({{5, 6, 7, 8}})));
    // The waiting 3 and 4 lead the old alignment. At i = 2 both weigh one half: (5 + 7) / 2 = 6.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(first[0][static_cast<std::size_t>(i)],
                    static_cast<float>(3 + i) * rampValue(i, 4, 1, 0) +
                        static_cast<float>(5 + i) * rampValue(i, 4, 0, 1),
                    1e-5f)
            << i;
    // The fade is over within one block, so this one passes through unchanged.
    EXPECT_EQ(toRows(delay.process(makeSignal({{9, 10}}))), (Rows{{9, 10}}));
}

TEST(Delay, ChangingTheDelayEveryBlockDoesNotClick)
{
    // A 200 Hz sine at 48 kHz moves by at most about 0.026 per sample; a step of a few times that
    // would be audible as a click. The delays are pre-delays of 10 to 50 ms, so every cross-fade
    // is long enough to be smooth (a line of a few samples cannot fade).
    constexpr double step = 2.0 * 3.14159265358979323846 * 200.0 / 48000.0;
    const float largestSlope = static_cast<float>(step);

    for (const int blockLength : {64, 100, 512})
    {
        Delay<float> delay;
        std::mt19937 random(static_cast<unsigned>(blockLength));
        std::uniform_int_distribution<int> delays(480, 2400);
        float previous = 0.0f;
        // Counted across blocks, so that the sine runs on without a jump of its own at the block
        // borders.
        long n = 0;
        float largestJump = 0.0f;
        for (int block = 0; block < 200; ++block)
        {
            // Every tenth block returns to 0, which exercises entering and leaving the undelayed
            // path as well as changes between two lengths.
            delay.setDelay(block < 2 || block % 10 == 0 ? 0 : delays(random));
            Signal input(1, blockLength);
            for (int i = 0; i < blockLength; ++i, ++n)
                input.getWritePointer(0)[i] = static_cast<float>(std::sin(step * static_cast<double>(n)));
            const Signal output = delay.process(input);
            for (int i = 0; i < blockLength; ++i)
            {
                const float value = output.getReadPointer(0)[i];
                // The first block is left out, as it has no earlier output to compare with. From
                // then on the jump across each block border is measured too.
                if (block > 0)
                    largestJump = std::max(largestJump, std::abs(value - previous));
                previous = value;
            }
        }
        // The limit is about 0.157 per sample, whereas a hard switch between two positions of the
        // sine could jump by up to 2.
        EXPECT_LT(largestJump, 6.0f * largestSlope) << "block length " << blockLength;
    }
}

TEST(Delay, OneSampleDelaysChangeWithoutFailing)
{
    Delay<float> delay;
    std::mt19937 random(3);
    for (int block = 0; block < 50; ++block)
    {
        // Lengths 0, 1 and 2 meet blocks of 1 to 4 samples, and the combinations repeat after 12
        // blocks. A ramp over so few samples must neither divide by zero nor blend with weights
        // that add up to more than 1.
        const int target = block % 3;
        delay.setDelay(target);
        const Rows input = randomRows(random, 2, 1 + block % 4);
        const Signal output = delay.process(makeSignal(input));
        ASSERT_EQ(output.getLength(), static_cast<int>(input[0].size()));
        for (const auto& row : toRows(output))
            for (const float value : row)
                ASSERT_TRUE(std::isfinite(value) && std::abs(value) <= 1.0f);
    }
}

} // namespace
