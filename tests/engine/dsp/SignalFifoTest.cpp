/*
 * Exercises a sample queue that keeps pushed signals as blocks, together with a read offset into
 * the front block. push and append fill it, pop, read and skip consume from the front, and peek
 * looks without consuming. countingSignal supplies ramps that continue from block to block, so a
 * lost, repeated or misplaced sample shows up as a wrong number. The last test replays random
 * traffic against plain deques.
 */
#include "engine/dsp/SignalFifo.h"

#include "engine/dsp/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

namespace
{

using namespace velk::audio;
using signaltest::countingSignal;
using signaltest::makeSignal;
using signaltest::Rows;
using signaltest::toRows;

TEST(SignalFifo, PopSpansBlocksThroughTheReadOffset)
{
    SignalFifo fifo;
    // A channel count of -1 means that no block has fixed it yet.
    EXPECT_EQ(fifo.getNumChannels(), -1);
    const Signal first = countingSignal(1, 100, 0.0f);
    const Signal second = countingSignal(1, 50, 100.0f);
    fifo.push(first);
    fifo.push(second);
    EXPECT_EQ(fifo.getAvailable(), 150);

    // The 120 samples use up the first block of 100 and 20 of the second. That leaves one block, a
    // read offset of 20 and 30 samples.
    const Signal popped = fifo.pop(120);
    EXPECT_EQ(toRows(popped), toRows(countingSignal(1, 120, 0.0f)));
    EXPECT_EQ(fifo.getAvailable(), 30);
    EXPECT_EQ(fifo.getReadOffset(), 20);
    EXPECT_EQ(fifo.getNumBlocks(), 1u);

    // Taking exactly the rest of the front block drops it.
    EXPECT_EQ(toRows(fifo.pop(30)), toRows(countingSignal(1, 30, 120.0f)));
    EXPECT_EQ(fifo.getNumBlocks(), 0u);
    EXPECT_EQ(fifo.getReadOffset(), 0);
}

// The queue holds blocks of a single channel count. Pushing a block with another count discards
// what was queued, so after 10 stereo and 4 mono samples only the 4 are available.
TEST(SignalFifo, PushSharesAndAChannelChangeDropsTheQueue)
{
    SignalFifo fifo;
    fifo.push(Signal(2, 0));
    fifo.push(Signal());
    EXPECT_EQ(fifo.getNumChannels(), -1) << "empty blocks are ignored";

    const Signal stereo = countingSignal(2, 10, 0.0f);
    fifo.push(stereo);
    // One reference belongs to stereo and one to the queued block. The count falls back to 1 below
    // once the queue lets go of its block.
    EXPECT_EQ(stereo.getData().use_count(), 2) << "pushing shares the samples";
    const Signal mono = countingSignal(1, 4, 7.0f);
    fifo.push(mono);
    EXPECT_EQ(fifo.getNumChannels(), 1);
    EXPECT_EQ(fifo.getAvailable(), 4);
    EXPECT_EQ(stereo.getData().use_count(), 1) << "the stereo block was dropped";
    EXPECT_EQ(toRows(fifo.pop(4)), toRows(mono));
}

TEST(SignalFifo, PeekSkipAndClear)
{
    SignalFifo fifo;
    // Without a channel count there is no shape to fill with zeros, so the result is empty and not
    // ten silent samples.
    EXPECT_TRUE(fifo.pop(10).isEmpty());
    EXPECT_TRUE(fifo.peek(10).isEmpty());

    fifo.push(countingSignal(2, 8, 0.0f));
    fifo.push(countingSignal(2, 8, 8.0f));
    EXPECT_EQ(toRows(fifo.peek(12)), toRows(countingSignal(2, 12, 0.0f)));
    EXPECT_EQ(fifo.getAvailable(), 16);
    EXPECT_EQ(fifo.getReadOffset(), 0);

    // Zero and negative counts do nothing; in particular they do not move the read position
    // backwards.
    fifo.skip(0);
    fifo.skip(-3);
    EXPECT_EQ(fifo.getAvailable(), 16);
    // Ten samples drop the first block of 8 and go 2 into the second, leaving 16 - 10 = 6.
    fifo.skip(10);
    EXPECT_EQ(fifo.getAvailable(), 6);
    EXPECT_EQ(fifo.getReadOffset(), 2);
    EXPECT_EQ(toRows(fifo.peek(6)), toRows(countingSignal(2, 6, 10.0f)));

    fifo.skip(static_cast<int>(fifo.getAvailable()));
    EXPECT_EQ(fifo.getAvailable(), 0);
    EXPECT_EQ(fifo.getReadOffset(), 0);
    EXPECT_EQ(fifo.getNumChannels(), 2) << "skipping everything keeps the channel count";

    fifo.push(countingSignal(2, 5, 0.0f));
    fifo.skip(1);
    // Unlike skipping everything, clear also forgets the channel count, which returns to -1.
    fifo.clear();
    EXPECT_EQ(fifo.getAvailable(), 0);
    EXPECT_EQ(fifo.getReadOffset(), 0);
    EXPECT_EQ(fifo.getNumChannels(), -1);
    EXPECT_EQ(fifo.getNumBlocks(), 0u);
}

TEST(SignalFifo, ReadingBeyondTheQueueFillsWithZeros)
{
    SignalFifo fifo;
    fifo.push(makeSignal({{1, 2, 3}, {4, 5, 6}}));
    // Starting inside the block checks that the zeros begin after the last unread sample, not at
    // the block length.
    fifo.skip(1);

    EXPECT_EQ(toRows(fifo.peek(4)), (Rows{{2, 3, 0, 0}, {5, 6, 0, 0}}));

    // The fill value 9 would expose samples that read leaves untouched. Both the missing third
    // sample and the third channel, which the queue does not have, must become 0.
    Signal wider(3, 3, 9.0);
    fifo.read(wider);
    EXPECT_EQ(toRows(wider), (Rows{{2, 3, 0}, {5, 6, 0}, {0, 0, 0}}));
    EXPECT_EQ(fifo.getAvailable(), 0);
    EXPECT_EQ(fifo.getNumBlocks(), 0u);

    fifo.push(makeSignal({{1, 2}, {3, 4}}));
    Signal narrower(1, 1);
    // Only one channel is delivered, but the position advances for the whole queue. The 3 of the
    // second channel is consumed as well, so the next pop gives 2 and 4.
    fifo.read(narrower);
    EXPECT_EQ(toRows(narrower), (Rows{{1}}));
    EXPECT_EQ(fifo.getAvailable(), 1);
    EXPECT_EQ(toRows(fifo.pop(1)), (Rows{{2}, {4}}));
}

TEST(SignalFifo, AppendMovesBlocksAndCopiesOnlyAPartlyReadFront)
{
    // Whole blocks move shared; the source is left new.
    SignalFifo source;
    const Signal first = countingSignal(2, 10, 0.0f);
    source.push(first);
    source.push(countingSignal(2, 5, 10.0f));
    SignalFifo destination;
    destination.append(source);
    // The two references are first and the block now in destination. A copy would leave a count of
    // 1, and a block kept by source would make it 3.
    EXPECT_EQ(first.getData().use_count(), 2) << "moved, not copied";
    EXPECT_EQ(source.getAvailable(), 0);
    EXPECT_EQ(source.getNumBlocks(), 0u);
    EXPECT_EQ(source.getNumChannels(), -1);
    EXPECT_EQ(destination.getAvailable(), 15);
    EXPECT_EQ(destination.getNumChannels(), 2);

    // A partly read front: into an empty queue its read offset comes along...
    source.push(countingSignal(2, 8, 15.0f));
    // Five of the eight samples remain, and they start at 15 + 3 = 18.
    source.skip(3);
    SignalFifo empty;
    empty.append(source);
    EXPECT_EQ(empty.getReadOffset(), 3);
    EXPECT_EQ(toRows(empty.pop(5)), toRows(countingSignal(2, 5, 18.0f)));

    // ...behind queued samples its unread part is copied.
    source.push(countingSignal(2, 8, 12.0f));
    source.skip(3);
    source.push(countingSignal(2, 4, 20.0f));
    destination.append(source);
    // The queue had 15 samples in two blocks. The unread 5 (values 15 to 19) and the whole block
    // of 4 make 24 samples in four blocks, and the ramp runs on without a gap.
    EXPECT_EQ(destination.getAvailable(), 24);
    EXPECT_EQ(destination.getNumBlocks(), 4u);
    EXPECT_EQ(toRows(destination.peek(24)), toRows(countingSignal(2, 24, 0.0f)));

    // An empty source changes nothing; one of another channel count replaces the content.
    destination.append(source);
    EXPECT_EQ(destination.getAvailable(), 24);
    source.push(countingSignal(1, 6, 0.0f));
    destination.append(source);
    EXPECT_EQ(destination.getNumChannels(), 1);
    EXPECT_EQ(toRows(destination.pop(6)), toRows(countingSignal(1, 6, 0.0f)));
}

// Random pushes and reads of random lengths against a queue of plain samples.
TEST(SignalFifo, MatchesAReferenceQueueUnderRandomTraffic)
{
    std::mt19937 random(2024);
    const auto uniform = [&random](int low, int high)
    { return std::uniform_int_distribution<int>(low, high)(random); };
    constexpr int channels = 2;
    SignalFifo fifo;
    std::deque<float> model[channels];
    // The first value of the next pushed ramp. It cannot pass 3000 * 300 = 900000, so each step of
    // one stays exact in a float.
    float next = 0.0f;

    for (int step = 0; step < 3000; ++step)
    {
        // The values 0 to 3 push, 4 and 5 pop, 6 and 7 peek, 8 reads into a given signal and 9
        // skips.
        const int action = uniform(0, 9);
        if (action < 4)
        {
            const int length = uniform(1, 300);
            const Signal block = countingSignal(channels, length, next);
            const Rows rows = toRows(block);
            for (int channel = 0; channel < channels; ++channel)
                model[channel].insert(model[channel].end(), rows[static_cast<std::size_t>(channel)].begin(),
                                      rows[static_cast<std::size_t>(channel)].end());
            next += static_cast<float>(length);
            fifo.push(block);
        }
        else
        {
            const int count = uniform(0, 350); // sometimes more than queued
            Signal result;
            if (action < 6)
                result = fifo.pop(count);
            else if (action < 8)
                result = fifo.peek(count);
            else if (action < 9)
            {
                result = Signal(channels, count);
                fifo.read(result);
            }
            else
                fifo.skip(count);

            // Before the first push, pop and peek return an empty signal, so there are no samples
            // to index. read is not affected, because its destination already has a shape.
            if (action < 8 && fifo.getNumChannels() == -1)
            {
                ASSERT_TRUE(result.isEmpty()) << "a queue without channel count pops nothing";
                continue;
            }
            for (int channel = 0; channel < channels; ++channel)
            {
                auto& queue = model[channel];
                if (action < 9)
                    for (int i = 0; i < count; ++i)
                    {
                        const float expected =
                            i < static_cast<int>(queue.size()) ? queue[static_cast<std::size_t>(i)] : 0.0f;
                        ASSERT_EQ(result.getReadPointer(channel)[i], expected)
                            << "step " << step << " sample " << i;
                    }
                // Peeking leaves the model alone. The other actions consume at most what is
                // queued, so the erase is clamped when count is larger.
                if (action != 6 && action != 7)
                    queue.erase(queue.begin(),
                                queue.begin() + std::min<std::ptrdiff_t>(
                                                    count, static_cast<std::ptrdiff_t>(queue.size())));
            }
        }
        ASSERT_EQ(fifo.getAvailable(), static_cast<int64_t>(model[0].size())) << "step " << step;
    }
}

} // namespace
