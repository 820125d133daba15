/*
 * Tests a ring of multichannel float samples by comparing its storage, positions and sizes with
 * rows worked out by hand. A write starts at the write position, wraps at the end and leaves the
 * position on the oldest sample, which the other checks build on. The last test mixes random
 * writes and growths and compares the whole ring with a simple queue after each step.
 */
#include "engine/dsp/SignalRing.h"

#include "engine/dsp/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <stdexcept>

namespace
{

using namespace velk::audio;
using signaltest::countingSignal;
using signaltest::makeSignal;
using signaltest::Rows;
using signaltest::toRows;

// A ring of size 8 holding 1..8 in the order written, with the given write position.
SignalRing makeRingOfEight(int writePosition)
{
    SignalRing ring(8);
    // This block just moves the write position, which must lie in 0..7 because 8 would wrap to 0.
    // The next block is as long as the ring, so it replaces every sample and ends where it began.
    ring.write(countingSignal(1, writePosition, 0.0f));
    ring.write(makeSignal({{1, 2, 3, 4, 5, 6, 7, 8}}));
    return ring;
}

TEST(SignalRing, WritesWrapAtTheEnd)
{
    SignalRing ring = makeRingOfEight(6);
    ASSERT_EQ(ring.getWritePosition(), 6);
    ASSERT_EQ(toRows(ring.getStorage()), (Rows{{3, 4, 5, 6, 7, 8, 1, 2}}));

    // From slot 6, two samples fit before the end and two go on at slot 0, leaving the position at
    // (6 + 4) % 8 = 2.
    ring.write(makeSignal({{10, 11, 12, 13}}));
    EXPECT_EQ(toRows(ring.getStorage()), (Rows{{12, 13, 5, 6, 7, 8, 10, 11}}));
    EXPECT_EQ(ring.getWritePosition(), 2);
    EXPECT_EQ(ring.getSize(), 8);
}

TEST(SignalRing, CopiesTheLatestSamplesAcrossTheEnd)
{
    struct Case
    {
        int age;
        int count;
        std::vector<float> expected;
    };
    // The age is how many of the newest samples to skip. Age 2 skips 7 and 8, and count 4 then
    // gives 3, 4, 5, 6 in the order written.
    const Case cases[] = {
        {0, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
        {0, 3, {6, 7, 8}},
        {2, 4, {3, 4, 5, 6}},
        {5, 3, {1, 2, 3}},
        {1, 0, {}},
    };
    for (const int writePosition : {0, 3, 6})
    {
        const SignalRing ring = makeRingOfEight(writePosition);
        for (const auto& c : cases)
        {
            // The extra -1 at the end is a value the ring does not hold, so overwriting it shows.
            std::vector<float> copied(c.expected.size() + 1, -1.0f);
            ring.copyLatest(0, c.age, c.count, copied.data());
            EXPECT_EQ(copied.back(), -1.0f) << "wrote past the count";
            copied.pop_back();
            EXPECT_EQ(copied, c.expected) << writePosition << " " << c.age << " " << c.count;
        }
    }
}

TEST(SignalRing, AFirstBlockSizesAnEmptyRing)
{
    SignalRing ring;
    EXPECT_EQ(ring.getNumChannels(), -1);
    const Signal block = countingSignal(2, 64, 0.0f);
    ring.write(block);
    EXPECT_EQ(ring.getNumChannels(), 2);
    EXPECT_EQ(ring.getSize(), 64);
    EXPECT_EQ(ring.getLargestBlock(), 64);
    EXPECT_EQ(ring.getWritePosition(), 0);
    EXPECT_EQ(toRows(ring.getStorage()), toRows(block));

    // A longer block grows by the growth of the largest block: max(2 x 64, 100) - 64.
    ring.write(countingSignal(2, 100, 0.0f));
    EXPECT_EQ(ring.getLargestBlock(), 128);
    EXPECT_EQ(ring.getSize(), 128);
}

TEST(SignalRing, GrowingMovesTheOldestSamplesToTheEndAndOpensZeros)
{
    SignalRing ring = makeRingOfEight(3);
    ASSERT_EQ(toRows(ring.getStorage()), (Rows{{6, 7, 8, 1, 2, 3, 4, 5}}));
    // The read position keeps its index through the growth, although sample 3, which it pointed
    // at, moves from slot 5 to slot 9.
    ring.setReadPosition(5);
    // Four zero slots open at the write position and push 1..5 from slots 3..7 to 7..11. Read from
    // the write position, the history is four zeros and then 1..8, still in order.
    ring.grow(12);
    EXPECT_EQ(toRows(ring.getStorage()), (Rows{{6, 7, 8, 0, 0, 0, 0, 1, 2, 3, 4, 5}}));
    EXPECT_EQ(ring.getSize(), 12);
    EXPECT_EQ(ring.getWritePosition(), 3);
    EXPECT_EQ(ring.getReadPosition(), 5);

    ring.grow(10); // a ring never shrinks
    EXPECT_EQ(ring.getSize(), 12);
    EXPECT_EQ(toRows(ring.getStorage()), (Rows{{6, 7, 8, 0, 0, 0, 0, 1, 2, 3, 4, 5}}));

    // Before the first write no channel count is known, so growing just records the size and the
    // write allocates the 16 samples.
    SignalRing unsized(4);
    unsized.grow(16);
    EXPECT_EQ(unsized.getSize(), 16);
    EXPECT_TRUE(unsized.getStorage().isEmpty());
    unsized.write(makeSignal({{1, 2}}));
    EXPECT_EQ(unsized.getStorage().getLength(), 16);
}

TEST(SignalRing, MissingChannelsAreSilentAndPositionsWrap)
{
    SignalRing ring(4);
    ring.write(makeSignal({{1, 2}, {3, 4}}));
    // Channel 1 is missing here, so it gets zeros in the same slots 2, 3 and 0, which erases its
    // 3. The next block has one channel too many, and its 10 is dropped.
    ring.write(makeSignal({{5, 6, 7}}));
    EXPECT_EQ(toRows(ring.getStorage()), (Rows{{7, 2, 5, 6}, {0, 4, 0, 0}}));
    ring.write(makeSignal({{8}, {9}, {10}}));
    EXPECT_EQ(toRows(ring.getStorage()), (Rows{{7, 8, 5, 6}, {0, 9, 0, 0}}));

    // 7 % 4 is 3. Going back 5 gives -2, which must wrap to 2.
    ring.advanceReadPosition(7);
    EXPECT_EQ(ring.getReadPosition(), 3);
    ring.advanceReadPosition(-5);
    EXPECT_EQ(ring.getReadPosition(), 2);

    ring.silence();
    EXPECT_EQ(toRows(ring.getStorage()), (Rows{{0, 0, 0, 0}, {0, 0, 0, 0}}));
    ring.clear();
    EXPECT_EQ(ring.getNumChannels(), -1);
    EXPECT_TRUE(ring.getStorage().isEmpty());
    EXPECT_EQ(ring.getSize(), 4);
    EXPECT_THROW(SignalRing(-1), std::invalid_argument);
}

// Random block lengths and growths against a model that keeps the ring's contents from the
// oldest sample to the newest: a write appends and drops as many oldest samples, a growth
// prepends zeros. Reading the ring from its write position on must give the model.
TEST(SignalRing, MatchesAReferenceHistoryUnderRandomBlocks)
{
    std::mt19937 random(99);
    const auto uniform = [&random](int low, int high)
    { return std::uniform_int_distribution<int>(low, high)(random); };
    constexpr int channels = 3;
    SignalRing ring(16);
    std::deque<float> model[channels];
    for (auto& row : model)
        row.assign(16, 0.0f);
    int largest = 16;
    // The count runs on from block to block, so a misplaced sample shows. It stays near 4 million
    // at most, which a float still holds exactly.
    float next = 1.0f;

    for (int step = 0; step < 2000; ++step)
    {
        if (uniform(0, 20) == 0)
        {
            const int newSize = ring.getSize() + uniform(0, 50);
            ring.grow(newSize);
            for (auto& row : model)
                row.insert(row.begin(), static_cast<std::size_t>(newSize) - row.size(), 0.0f);
        }
        else
        {
            // Now and then a block longer than any before, while the ring is small.
            const bool longer = largest < 1000 && uniform(0, 30) == 0;
            const int length = longer ? uniform(largest + 1, 2 * largest + 10) : uniform(0, largest);
            if (length > largest)
            {
                // The ring grows by the increase in the largest block, since earlier growths may
                // have made it longer than that block. With a largest of 16 and a length of 20,
                // grown is 32 and 16 zeros go in front.
                const int grown = std::max(2 * largest, length);
                for (auto& row : model)
                    row.insert(row.begin(), static_cast<std::size_t>(grown - largest), 0.0f);
                largest = grown;
            }
            const Signal block = countingSignal(channels, length, next);
            next += static_cast<float>(length);
            ring.write(block);
            for (int channel = 0; channel < channels; ++channel)
                for (int i = 0; i < length; ++i)
                {
                    model[channel].push_back(block.getReadPointer(channel)[i]);
                    model[channel].pop_front();
                }
        }

        // Stops the test before the loop below could index past the end of the model.
        ASSERT_EQ(ring.getSize(), static_cast<int>(model[0].size())) << "step " << step;
        ASSERT_EQ(ring.getLargestBlock(), largest) << "step " << step;
        const int size = ring.getSize();
        for (int channel = 0; channel < channels; ++channel)
            for (int j = 0; j < size; ++j)
                ASSERT_EQ(ring.getStorage().getReadPointer(channel)[(ring.getWritePosition() + j) % size],
                          model[channel][static_cast<std::size_t>(j)])
                    << "step " << step << " channel " << channel << " age " << size - j;
    }
    EXPECT_GT(ring.getSize(), 16) << "the run grew the ring";
}

} // namespace
