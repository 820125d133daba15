/*
 * Checks the queue that gathers audio blocks and hands them out as windows of 20 ms. Blocks go in
 * through write, takeWindows cuts off whole windows and leaves the rest for the next call, and
 * finishAnalysis then says whether the analysis still has something to show; if not, the queue
 * goes idle and ignores silence until a louder block comes. Most tests write a running count as
 * samples, so a gap or repeat at a window border shows in the values.
 */
#include "engine/analysis/AnalyzerQueue.h"
#include "engine/dsp/AlignedMemoryPool.h"

#include "engine/analysis/AnalysisTestSignals.h"
#include "support/SystemAllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

using namespace velk::audio;
using analysistest::constantBlock;
using analysistest::makeBlock;

/** Writes count samples of the running index (n / 1e4, never silent) in blocks of up to 512. */
void writeCounting(AnalyzerQueue& queue, int count, int channels = 2, int start = 1)
{
    // Samples start at 1 by default, since a 0 would be silent. A count of 1000 goes in as blocks
    // of 512 and 488, so windows have to be joined across block borders.
    for (int done = 0; done < count;)
    {
        const int length = std::min(512, count - done);
        queue.write(
            makeBlock(channels, length, start + done, [](int n) { return static_cast<float>(n) * 1e-4f; }));
        done += length;
    }
}

TEST(AnalyzerQueue, CutsWholeWindowsAndKeepsTheRest)
{
    struct Row
    {
        double rate;
        int window;
        int queued;
        int windows;
        int left;
    };
    // The window is rate × 0.02, with halves rounded to the even number. At 44100 Hz, 2000 samples
    // give two windows of 882 and leave 236. Exactly 960 queued gives no window yet while 961
    // gives one: a window is cut only when more than its length is waiting.
    const Row rows[] = {
        {44100.0, 882, 2000, 2, 236}, {48000.0, 960, 2500, 2, 580},   {48000.0, 960, 960, 0, 960},
        {48000.0, 960, 961, 1, 1},    {96000.0, 1920, 5000, 2, 1160}, {75.0, 2, 5, 2, 1}, // 1.5 rounds to 2
        {125.0, 2, 5, 2, 1},                                                              // 2.5 rounds to 2
        {20.0, 0, 7, 1, 0}, // no whole window: everything at once
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.rate << " Hz, " << row.queued << " queued");
        AnalyzerQueue queue;
        queue.prepare(row.rate);
        EXPECT_EQ(queue.getWindowLength(), row.window);
        writeCounting(queue, row.queued);
        std::vector<Signal> windows;
        EXPECT_EQ(queue.takeWindows(windows), row.windows > 0);
        ASSERT_EQ(static_cast<int>(windows.size()), row.windows);
        for (int k = 0; k < row.windows; ++k)
        {
            // At 20 Hz the length rounds from 0.4 to 0, and the single window then holds the 7
            // queued samples.
            const int length = row.window > 0 ? row.window : row.queued;
            const Signal& taken = windows[static_cast<std::size_t>(k)];
            ASSERT_EQ(taken.getLength(), length);
            EXPECT_FLOAT_EQ(taken.getReadPointer(1)[0], static_cast<float>(1 + k * length) * 1e-4f)
                << "windows follow each other without gaps";
        }
        EXPECT_EQ(queue.getQueuedSamples(), row.left);
    }
}

// The first take uses samples 1 to 960 and leaves 40. With 1000 more, the next window runs from
// 961 to 1920 and 80 remain. The size of 1 after the second take also shows that the vector is
// refilled, not appended to.
TEST(AnalyzerQueue, TheRestOfATickStartsTheNextWindow)
{
    AnalyzerQueue queue;
    queue.prepare(48000.0);
    writeCounting(queue, 1000);
    std::vector<Signal> windows;
    ASSERT_TRUE(queue.takeWindows(windows));
    writeCounting(queue, 1000, 2, 1001);
    ASSERT_TRUE(queue.takeWindows(windows));
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_FLOAT_EQ(windows[0].getReadPointer(0)[0], 961e-4f);
    EXPECT_FLOAT_EQ(windows[0].getReadPointer(0)[959], 1920e-4f);
    EXPECT_EQ(queue.getQueuedSamples(), 80);
}

// Walks one queue through active, idle and active again; each step relies on the samples left by
// the one before.
TEST(AnalyzerQueue, SilenceAfterTheLastAnalysisIsNotQueued)
{
    AnalyzerQueue queue;
    queue.prepare(48000.0);
    EXPECT_FALSE(queue.isIdle());
    std::vector<Signal> windows;

    queue.write(constantBlock(2, 480, 0.0f));
    EXPECT_EQ(queue.getQueuedSamples(), 480) << "an active queue takes silence too";
    // 480 + 1500 = 1980 samples make two windows of 960 and leave the 60 that are still there
    // after the silent blocks.
    writeCounting(queue, 1500);
    ASSERT_TRUE(queue.takeWindows(windows));
    queue.finishAnalysis(false);
    EXPECT_TRUE(queue.isIdle());
    EXPECT_FALSE(queue.takeWindows(windows)) << "idle: nothing is analysed";

    // On two channels 1e-11 has magnitude 2e-11, low enough to count as silent although it is not
    // zero.
    for (const float quiet : {0.0f, 1e-11f, -1e-11f})
        for (int block = 0; block < 8; ++block)
            queue.write(constantBlock(2, 512, quiet));
    EXPECT_EQ(queue.getQueuedSamples(), 60) << "silent blocks are not queued";
    EXPECT_TRUE(queue.isIdle());

    queue.write(constantBlock(1, 1000, 1e-3f));
    EXPECT_FALSE(queue.isIdle());
    ASSERT_TRUE(queue.takeWindows(windows));
    EXPECT_EQ(windows.size(), 1u) << "the louder block is analysed at the next tick";
    EXPECT_EQ(windows[0].getNumChannels(), 1) << "a block of another channel count replaced the rest";

    // A louder block that arrives while the last windows are analysed keeps the queue running.
    writeCounting(queue, 1000);
    ASSERT_TRUE(queue.takeWindows(windows));
    // Comes between take and finish, so finishAnalysis(false) must not put the queue to sleep, or
    // this block would wait unanalysed.
    queue.write(constantBlock(2, 64, 0.25f));
    queue.finishAnalysis(false);
    EXPECT_FALSE(queue.isIdle());
    queue.write(constantBlock(2, 1000, 0.0f));
    // 40 left over, 64 loud and 1000 silent samples make 1104, enough for one more window.
    ASSERT_TRUE(queue.takeWindows(windows));
    queue.finishAnalysis(false);
    EXPECT_TRUE(queue.isIdle()) << "silent blocks since the take do not keep it running";
}

TEST(AnalyzerQueue, SilenceIsJudgedOnTheWholeBlock)
{
    // The magnitude is the square root of the channel count times the sum of the channels' mean
    // squares: a constant a on two channels has magnitude 2a.
    const auto clickAt = [](int index)
    { return makeBlock(2, 512, 0, [index](int n) { return n == index ? 1e-6f : 0.0f; }); };
    struct Row
    {
        const char* what;
        Signal block;
        bool silent;
    };
    // The two magnitudes enclose a limit near 1e-10. NaN counts as not silent and an empty block
    // as silent.
    const Row rows[] = {
        {"zeros", constantBlock(2, 512, 0.0f), true},
        {"magnitude 0.8e-10", constantBlock(2, 512, 0.4e-10f), true},
        {"magnitude 1.2e-10", constantBlock(2, 512, 0.6e-10f), false},
        {"a click in the first sample", clickAt(0), false},
        {"a click in the last sample", clickAt(511), false},
        {"no number", constantBlock(2, 64, std::numeric_limits<float>::quiet_NaN()), false},
        {"empty", Signal(), true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(AnalyzerQueue::isSilent(row.block), row.silent) << row.what;
}

// The limit is tested against what already waits, before the new block is added. With 48000
// waiting, 100 more are accepted; the next write finds 48100, drops them and keeps only its own
// 64.
TEST(AnalyzerQueue, AStalledTimerDropsTheQueueOnceASecondWaits)
{
    AnalyzerQueue queue;
    queue.prepare(48000.0);
    writeCounting(queue, 48000);
    queue.write(constantBlock(2, 100, 0.5f));
    EXPECT_EQ(queue.takeOverflows(), 0) << "exactly one second may wait";
    EXPECT_EQ(queue.getQueuedSamples(), 48100);

    queue.write(constantBlock(2, 64, 0.5f));
    EXPECT_EQ(queue.takeOverflows(), 1);
    EXPECT_EQ(queue.takeOverflows(), 0) << "each overflow is reported once";
    EXPECT_EQ(queue.getQueuedSamples(), 64) << "everything before is dropped, the new block kept";

    // Empties the queue but leaves it active, so it takes blocks again without a new prepare.
    queue.reset();
    EXPECT_EQ(queue.getQueuedSamples(), 0);
    EXPECT_FALSE(queue.isIdle());
}

TEST(AnalyzerQueue, RefusesBlocksUntilPreparedWithARateAndIgnoresEmptyBlocks)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The first rate is a marker for skipping prepare. NaN needs its own test below because it
    // compares false with -2.
    for (const double rate : {-2.0, 0.0, -1.0, nan, infinity}) // -2: never prepared
    {
        SCOPED_TRACE(rate);
        AnalyzerQueue queue;
        if (rate > -2.0 || std::isnan(rate))
            queue.prepare(rate);
        // The return value is the block's length even when nothing is queued, so it cannot be used
        // to tell whether the block was taken.
        EXPECT_EQ(queue.write(constantBlock(2, 512, 0.5f)), 512);
        queue.reset();
        EXPECT_EQ(queue.write(constantBlock(2, 512, 0.5f)), 512);
        EXPECT_TRUE(queue.isIdle());
        EXPECT_EQ(queue.getQueuedSamples(), 0);
        std::vector<Signal> windows;
        EXPECT_FALSE(queue.takeWindows(windows));
        EXPECT_EQ(queue.takeOverflows(), 0);
    }

    AnalyzerQueue queue;
    queue.prepare(48000.0);
    EXPECT_EQ(queue.write(Signal()), 0);
    EXPECT_EQ(queue.write(Signal(2, 0)), 0);
    // A block without channels still reports its 64 samples but queues none.
    EXPECT_EQ(queue.write(Signal(0, 64)), 64);
    EXPECT_EQ(queue.getQueuedSamples(), 0);
}

// The audio thread's part takes no memory from the system once warm: the copies and the queue's list
// nodes come from the pool, and the timer's windows give their memory back to it.
TEST(AnalyzerQueue, WritingTakesNoSystemMemoryOnceWarm)
{
    AnalyzerQueue queue;
    queue.prepare(48000.0);
    std::vector<Signal> windows;
    // Built ahead, so that making the test signals does not count as memory taken by the queue.
    const Signal blocks[] = {analysistest::sineBlock(2, 64, 0, 0.5f, 0.01),
                             analysistest::sineBlock(2, 512, 64, 0.5f, 0.01),
                             analysistest::sineBlock(2, 512, 576, 0.5f, 0.01)};
    const auto run = [&](int count)
    {
        for (int block = 0; block < count; ++block)
        {
            queue.write(blocks[block % 3]);
            // Four blocks bring at least 1088 samples, more than a window of 960, so the queue is
            // drained regularly. Passing true keeps it from going idle.
            if (block % 4 == 3 && queue.takeWindows(windows))
                queue.finishAnalysis(true);
        }
    };
    // The warm-up lets the pool and the reused vector grow to their working size before counting
    // starts.
    run(2000);

    auto& pool = AlignedMemoryPool::getInstance();
    const auto poolBefore = pool.getStatistics().systemAllocations;
    // Counting covers only the second run and is switched off before the checks, which may
    // allocate themselves. The pool's own figure is compared too, so memory it fetches from the
    // system is also caught.
    choralis::support::systemAllocationCounting.store(true);
    const auto before = choralis::support::getSystemAllocations();
    run(400);
    const auto counted = choralis::support::getSystemAllocations() - before;
    choralis::support::systemAllocationCounting.store(false);
    EXPECT_EQ(counted, 0u);
    EXPECT_EQ(pool.getStatistics().systemAllocations - poolBefore, 0u);
}

} // namespace
