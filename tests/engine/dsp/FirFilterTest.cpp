/*
 * Checks a block-based FIR filter that applies one impulse response per output to each input
 * channel, against plain convolution in double precision. run() cuts an input into blocks, feeds
 * them to the filter and joins the results, convolve() works out the reference, and maxError()
 * gives the largest deviation. Around this path the tests vary block sizes, response lengths,
 * resets and exchanges of responses while the stream runs. Responses have to be loaded before
 * run(), which sizes its result from the filter's number of outputs. Others check the chosen
 * partition layout, the errors thrown and the use of pooled memory.
 */
#include "engine/dsp/FirFilter.h"

#include "engine/dsp/AlignedMemoryPool.h"
#include "engine/dsp/RealFftKernels.h"
#include "engine/dsp/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace velk::audio;
using signaltest::Rows;

using Responses = std::vector<Rows>; // per output: channels × taps

/** Random taps of about unit output level: uniform in ±1 / sqrt(length). */
Responses randomResponses(std::mt19937& random, int outputs, int channels, int length)
{
    // The squares of the taps add up to about one third at each length, so a long response is no
    // louder than a short one and a single absolute tolerance serves them all.
    const float scale = 1.0f / std::sqrt(static_cast<float>(length));
    Responses responses;
    for (int output = 0; output < outputs; ++output)
        responses.push_back(signaltest::randomRows(random, channels, length, -scale, scale));
    return responses;
}

// One Signal per output, with a channel for each row of taps.
std::vector<Signal> toSignals(const Responses& responses)
{
    std::vector<Signal> signals;
    for (const auto& rows : responses)
        signals.push_back(signaltest::makeSignal(rows));
    return signals;
}

/** Samples from..to-1 of every row. */
Rows slice(const Rows& rows, int from, int to)
{
    Rows result;
    for (const auto& row : rows)
        result.emplace_back(row.begin() + from, row.begin() + to);
    return result;
}

// Appends b in time, channel by channel; b needs at least as many channels as a.
Rows join(const Rows& a, const Rows& b)
{
    Rows result = a;
    for (std::size_t channel = 0; channel < result.size(); ++channel)
        result[channel].insert(result[channel].end(), b[channel].begin(), b[channel].end());
    return result;
}

/** Direct convolution in double precision of each channel of x with the same channel of h,
    over x's length (the stream starts from silence). */
std::vector<std::vector<double>> convolve(const Rows& x, const Rows& h)
{
    std::vector<std::vector<double>> y(x.size());
    for (std::size_t channel = 0; channel < x.size(); ++channel)
    {
        const auto& in = x[channel];
        const auto& taps = h[channel];
        auto& out = y[channel];
        out.assign(in.size(), 0.0);
        for (std::size_t t = 0; t < in.size(); ++t)
        {
            double sum = 0.0;
            // The condition k <= t stops at the start of the stream, which stands for silence
            // before it. Input {1, 2} with taps {3, 4} gives 3 x 1 = 3 and then 3 x 2 + 4 x 1 =
            // 10.
            for (std::size_t k = 0; k < taps.size() && k <= t; ++k)
                sum += static_cast<double>(taps[k]) * static_cast<double>(in[t - k]);
            out[t] = sum;
        }
    }
    return y;
}

/** Runs x through the filter in blocks whose sizes cycle through blockSizes; one row set per
    output, the concatenated blocks. */
std::vector<Rows> run(FirFilter& filter, const Rows& x, const std::vector<int>& blockSizes)
{
    // The input needs at least one channel, and the filter keeps its state, so a second call
    // continues the stream. The cycle of sizes, however, starts anew with each call.
    const int length = static_cast<int>(x.front().size());
    std::vector<Rows> outputs(static_cast<std::size_t>(filter.getNumOutputs()), Rows(x.size()));
    std::vector<Signal> blocks;
    std::size_t next = 0;
    for (int position = 0; position < length;)
    {
        // The last block is cut to what remains: 333 samples in blocks of 64 end with one of 13.
        // Sizes must be positive, or the loop would not advance.
        const int count = std::min(blockSizes[next++ % blockSizes.size()], length - position);
        filter.process(signaltest::makeSignal(slice(x, position, position + count)), blocks);
        EXPECT_EQ(blocks.size(), outputs.size());
        for (std::size_t output = 0; output < outputs.size(); ++output)
        {
            EXPECT_EQ(blocks[output].getLength(), count);
            const Rows rows = signaltest::toRows(blocks[output]);
            for (std::size_t channel = 0; channel < x.size(); ++channel)
                outputs[output][channel].insert(outputs[output][channel].end(), rows[channel].begin(),
                                                rows[channel].end());
        }
        position += count;
    }
    return outputs;
}

/** Largest difference between output samples and reference samples from..from+length-1. */
double maxError(const Rows& output, const std::vector<std::vector<double>>& reference, int from)
{
    // from shifts the reference, not the output: with from = 2500, output sample 0 is held against
    // reference sample 2500. The reference may be longer than needed but must reach from plus the
    // output length.
    double error = 0.0;
    for (std::size_t channel = 0; channel < output.size(); ++channel)
        for (std::size_t i = 0; i < output[channel].size(); ++i)
            error = std::max(error, std::abs(static_cast<double>(output[channel][i]) -
                                             reference[channel][i + static_cast<std::size_t>(from)]));
    return error;
}

// An absolute limit per sample, which fits because randomResponses() keeps the output level alike
// for all lengths.
constexpr double tolerance = 5e-6;

struct BlockPattern
{
    const char* name;
    std::vector<int> sizes;
};

const std::vector<BlockPattern>& blockPatterns()
{
    // The mixed pattern changes the size with nearly every block, between powers of two and other
    // sizes and between very short and very long blocks, so input kept under one size has to serve
    // the next.
    static const std::vector<BlockPattern> patterns = {
        {"1", {1}},       {"64", {64}},
        {"100", {100}},   {"127", {127}},
        {"128", {128}},   {"512", {512}},
        {"4096", {4096}}, {"mixed", {64, 1, 513, 128, 100, 4096, 7, 1024, 127, 256, 512, 3000, 2048, 33}},
    };
    return patterns;
}

TEST(FirFilter, MatchesDirectConvolutionWithoutLatencyForEveryLengthAndBlockPattern)
{
    struct Shape
    {
        int outputs;
        int channels;
    };
    std::mt19937 random(11);
    const Rows longInput = signaltest::randomRows(random, 2, 3 * 4096 + 333);
    for (const int length : {1, 15, 128, 129, 661, 719, 1439})
        for (const Shape shape : {Shape{1, 1}, Shape{3, 2}})
        {
            const Responses responses = randomResponses(random, shape.outputs, shape.channels, length);
            const Rows input = slice(Rows(longInput.begin(), longInput.begin() + shape.channels), 0,
                                     static_cast<int>(longInput.front().size()));
            // Computed once over the whole input and reused for each pattern. This works for
            // shorter runs too, because an output sample depends on no later input.
            std::vector<std::vector<std::vector<double>>> references;
            for (const auto& response : responses)
                references.push_back(convolve(input, response));

            for (const auto& pattern : blockPatterns())
            {
                SCOPED_TRACE("length " + std::to_string(length) + ", " + std::to_string(shape.outputs) +
                             " outputs x " + std::to_string(shape.channels) + " channels, blocks " +
                             pattern.name);
                // A new filter for each pattern, so that nothing carries over from the sizes used
                // before.
                FirFilter filter;
                filter.prepare(4096);
                filter.setImpulseResponses(toSignals(responses));
                // Long enough for every partition to serve several blocks.
                const int longest = *std::max_element(pattern.sizes.begin(), pattern.sizes.end());
                // For 719 taps in blocks of 64 this is 1438 + 192 + 333 = 1963 samples; for 1439
                // taps in blocks of 4096 the sum of 15499 is capped at the 12621 available.
                const int streamLength =
                    std::min(2 * length + 3 * longest + 333, static_cast<int>(input[0].size()));
                const auto outputs = run(filter, slice(input, 0, streamLength), pattern.sizes);
                // The offset of 0 is what proves the absence of latency: a filter late by a single
                // sample would miss the reference.
                for (std::size_t output = 0; output < outputs.size(); ++output)
                    EXPECT_LE(maxError(outputs[output], references[output], 0), tolerance)
                        << "output " << output;
            }
        }
}

TEST(FirFilter, LayoutFollowsTheBlockSizeAndTheResponseLength)
{
    struct Case
    {
        int blockSize;
        int length;
        FirFilter::Layout expected;
    };
    // The expected values are head size, head partitions, head taps, ahead size and ahead
    // partitions. Head taps plus ahead size times ahead partitions must cover the response:
    // 32-sample blocks give 4 x 32 = 128 and 5 x 128 = 640, together 768 for 719 taps. A head size
    // of -1 stands for direct convolution, and a response of 15 taps then needs exactly 15.
    const Case cases[] = {
        // Power-of-two blocks are the frames of the head's partitions: over the whole response, or
        // up to larger partitions where many small ones would cost more.
        {64, 719, {64, 12, 768, 0, 0}},
        {128, 719, {128, 6, 768, 0, 0}},
        {512, 719, {512, 2, 1024, 0, 0}},
        {4096, 719, {4096, 1, 4096, 0, 0}},
        {32, 719, {32, 4, 128, 128, 5}},
        {64, 1439, {64, 4, 256, 256, 5}},
        // Other sizes: one partition covering the block, anew for every block, and partitions of at
        // most its size after it; very short blocks: the first taps directly.
        {100, 719, {128, 1, 128, 128, 5}},
        {384, 719, {512, 1, 512, 256, 1}},
        {1000, 719, {1024, 1, 1024, 0, 0}},
        {4, 719, {-1, 0, 128, 128, 5}},
        // Short responses.
        {512, 15, {512, 1, 512, 0, 0}},
        {100, 15, {128, 1, 128, 0, 0}},
        {4, 15, {-1, 0, 15, 0, 0}},
    };
    std::mt19937 random(5);
    for (const auto& c : cases)
    {
        FirFilter filter;
        filter.prepare(4096);
        // The expected layouts are checked for 4 outputs and 2 channels; another shape might weigh
        // the costs differently.
        filter.setImpulseResponses(toSignals(randomResponses(random, 4, 2, c.length)));
        // The layout is read after one block, since it follows from the block size. The samples
        // themselves play no part, so silence will do.
        filter.process(Signal(2, c.blockSize, 0.0));
        SCOPED_TRACE(std::to_string(c.blockSize) + " " + std::to_string(c.length));
        const auto& layout = filter.getLayout();
        EXPECT_EQ(layout.headSize, c.expected.headSize);
        EXPECT_EQ(layout.headPartitions, c.expected.headPartitions);
        EXPECT_EQ(layout.headTaps, c.expected.headTaps);
        EXPECT_EQ(layout.aheadSize, c.expected.aheadSize);
        EXPECT_EQ(layout.aheadPartitions, c.expected.aheadPartitions);
    }
}

TEST(FirFilter, UnplannedBlockSizesUseTheDirectHeadUntilPrepared)
{
    // 16384-sample blocks need transforms of 32768, which nothing here plans before prepare.
    constexpr int blockSize = 16384;
    // Plans are shared by the whole process, so another test may have made this one already, and
    // the direct path could then not be observed.
    if (kernels::findRealFftPlan(2 * blockSize) != nullptr)
        GTEST_SKIP() << "planned by an earlier test";

    std::mt19937 random(9);
    const Responses responses = randomResponses(random, 1, 1, 719);

    FirFilter unplanned;
    unplanned.setImpulseResponses(toSignals(responses));
    const Rows single = signaltest::randomRows(random, 1, blockSize);
    // Without a plan the filter still has to give the right output, only by the direct path that
    // -1 reports.
    const auto direct = run(unplanned, single, {blockSize});
    EXPECT_EQ(unplanned.getBlockPartitionSize(), -1);
    EXPECT_LE(maxError(direct[0], convolve(single, responses[0]), 0), tolerance);

    // Planned by another filter, the size serves a running filter at once; its history grows for
    // the long blocks without losing the input that the response still reaches.
    FirFilter running;
    running.setImpulseResponses(toSignals(responses));
    const Rows input = signaltest::randomRows(random, 1, 10000 + 2 * blockSize);
    // Ends on a short block of 272 samples (19 x 512 = 9728), so the long blocks follow a stream
    // that is not aligned to any power of two.
    auto outputs = run(running, slice(input, 0, 10000), {512});
    unplanned.prepare(blockSize);
    // The first round crosses from short to long blocks and needs the last 718 samples from
    // before; the second runs with the new size already in place.
    for (int round = 0; round < 2; ++round)
    {
        const int from = static_cast<int>(outputs[0][0].size());
        const auto block = run(running, slice(input, from, from + blockSize), {blockSize});
        EXPECT_EQ(running.getBlockPartitionSize(), blockSize);
        outputs[0] = join(outputs[0], block[0]);
    }
    // Comparing the whole stream at once also covers the seams between the three runs.
    EXPECT_LE(maxError(outputs[0], convolve(input, responses[0]), 0), tolerance);
}

TEST(FirFilter, ResetWithHistoryContinuesTheStreamOfHistoryAndInput)
{
    struct Case
    {
        int length;
        int historyLength;
        std::vector<int> blocks;
        bool newResponses; // loaded after the reset, as before a cross-fade
    };
    // Histories as long as the response, shorter than it and empty. With 1439 taps and 719 samples
    // of history, the taps that reach further back must meet silence, not the stream from before
    // the reset.
    const Case cases[] = {
        {719, 719, {64}, false},   {719, 719, {512}, false},  {1439, 719, {100}, false},
        {1439, 719, {256}, false}, {661, 661, {4096}, false}, {719, 0, {64, 512, 100}, false}, // plain reset
        {719, 719, {512}, true},   {719, 719, {100}, true},
    };
    std::mt19937 random(21);
    for (const auto& c : cases)
    {
        SCOPED_TRACE("length " + std::to_string(c.length) + ", history " + std::to_string(c.historyLength) +
                     ", first block " + std::to_string(c.blocks[0]));
        const Responses earlierResponses = randomResponses(random, 2, 2, c.length);
        const Responses responses =
            c.newResponses ? randomResponses(random, 2, 2, c.length) : earlierResponses;
        const Rows earlier = signaltest::randomRows(random, 2, 3000);
        const Rows history = signaltest::randomRows(random, 2, c.historyLength);
        const Rows input = signaltest::randomRows(random, 2, 5000);

        FirFilter filter;
        filter.prepare(4096);
        filter.setImpulseResponses(toSignals(earlierResponses));
        // Fills the filter with unrelated input that must leave no trace after the reset.
        run(filter, earlier, c.blocks);
        filter.resetWithHistory(signaltest::makeSignal(history));
        // Loaded after the reset on purpose of the last two cases: the new responses must be
        // applied to the history already handed over, not just to input that arrives later.
        filter.setImpulseResponses(toSignals(responses));
        const auto outputs = run(filter, input, c.blocks);

        // The reference treats the history as input already played, then skips its length. With
        // 719 taps the first output sample still draws on the last 718 samples of history.
        const Rows stream = c.historyLength > 0 ? join(history, input) : input;
        for (std::size_t output = 0; output < outputs.size(); ++output)
            EXPECT_LE(maxError(outputs[output], convolve(stream, responses[output]), c.historyLength),
                      tolerance)
                << "output " << output;
    }
}

TEST(FirFilter, NewResponsesApplyFromTheNextBlockOverTheWholeInput)
{
    struct Case
    {
        const char* name;
        int lengthBefore;
        int lengthAfter;
        int outputsAfter;
        bool restarts;
        std::vector<int> blocks;
    };
    // Going from 661 to 1439 taps needs older input than the first response ever used: the first
    // sample after the change reaches back 1438 samples. A different number of outputs, by
    // contrast, restarts the filter from silence.
    const Case cases[] = {
        {"same shape", 719, 719, 2, false, {64}},
        {"same shape", 719, 719, 2, false, {512}},
        {"same shape", 719, 719, 2, false, {100, 1024, 7}},
        {"longer", 661, 1439, 2, false, {128}},
        {"shorter", 1439, 129, 2, false, {100}},
        {"more outputs", 719, 719, 3, true, {256}},
    };
    std::mt19937 random(31);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + ", first block " + std::to_string(c.blocks[0]));
        const Responses before = randomResponses(random, 2, 2, c.lengthBefore);
        Responses after = randomResponses(random, c.outputsAfter, 2, c.lengthAfter);
        // One output keeps its response while the other gets a new one, so the filter must handle
        // a partial change without mixing up the two.
        if (c.lengthAfter == c.lengthBefore)
            after[0] = before[0]; // an unchanged output keeps its tail as well
        const Rows first = signaltest::randomRows(random, 2, 2500);
        const Rows second = signaltest::randomRows(random, 2, 4000);

        FirFilter filter;
        filter.prepare(4096);
        filter.setImpulseResponses(toSignals(before));
        run(filter, first, c.blocks);
        filter.setImpulseResponses(toSignals(after));
        const auto outputs = run(filter, second, c.blocks);

        ASSERT_EQ(outputs.size(), after.size());
        // Without a restart the new response is expected over the old input too, as if it had been
        // loaded from the beginning; the tail of the old response is not played out.
        const Rows stream = c.restarts ? second : join(first, second);
        const int from = c.restarts ? 0 : static_cast<int>(first[0].size());
        for (std::size_t output = 0; output < outputs.size(); ++output)
            EXPECT_LE(maxError(outputs[output], convolve(stream, after[output]), from), tolerance)
                << "output " << output;
    }
}

// Stages built for a block size met later carry the responses loaded last, also when the loading
// before it brought nothing new (the owner loads the same responses again on every block).
TEST(FirFilter, StagesBuiltForANewBlockSizeCarryTheLoadedResponses)
{
    std::mt19937 random(43);
    const Responses responses = randomResponses(random, 3, 1, 661);
    const Rows input = signaltest::randomRows(random, 1, 2000);
    // Both sequences change size along the way and are longer than the 661 taps, with 804 and 723
    // samples, so the far end of the response contributes as well.
    for (const std::vector<int>& blocks :
         {std::vector<int>{64, 64, 64, 12, 100, 512}, std::vector<int>{512, 204, 7}})
    {
        FirFilter filter;
        filter.prepare(512);
        filter.setImpulseResponses(toSignals(responses));
        std::vector<Rows> outputs(responses.size(), Rows(1));
        int position = 0;
        for (const int blockSize : blocks)
        {
            filter.setImpulseResponses(toSignals(responses)); // the same again
            // The slice is exactly one block long, so each call processes a single block and the
            // next loading falls between two blocks.
            const auto block = run(filter, slice(input, position, position + blockSize), {blockSize});
            for (std::size_t output = 0; output < outputs.size(); ++output)
                outputs[output] = join(outputs[output], block[output]);
            position += blockSize;
        }
        for (std::size_t output = 0; output < outputs.size(); ++output)
            EXPECT_LE(maxError(outputs[output], convolve(slice(input, 0, position), responses[output]), 0),
                      tolerance)
                << "output " << output << ", first block " << blocks.front();
    }
}

TEST(FirFilter, RejectsMismatchedShapesAndPassesEmptyBlocks)
{
    FirFilter filter;
    // A filter without responses accepts input and returns nothing, rather than throwing.
    EXPECT_TRUE(filter.process(Signal(1, 64, 1.0)).empty()) << "no responses, no outputs";
    EXPECT_TRUE(filter.processFirst(Signal(1, 64, 1.0)).isEmpty());

    // All outputs must agree in length and in number of channels, and a response needs at least
    // one tap.
    EXPECT_THROW(filter.setImpulseResponses({Signal(1, 10, 1.0), Signal(1, 11, 1.0)}), std::invalid_argument);
    EXPECT_THROW(filter.setImpulseResponses({Signal(1, 10, 1.0), Signal(2, 10, 1.0)}), std::invalid_argument);
    EXPECT_THROW(filter.setImpulseResponse(Signal(1, 0)), std::invalid_argument);

    // The two channels set here fix what process() and resetWithHistory() accept from now on.
    filter.setImpulseResponse(Signal(2, 300, 0.5));
    EXPECT_THROW(filter.process(Signal(1, 64, 1.0)), std::invalid_argument);
    EXPECT_THROW(filter.resetWithHistory(Signal(3, 64, 1.0)), std::invalid_argument);

    const Signal empty = filter.processFirst(Signal(2, 0));
    EXPECT_EQ(empty.getNumChannels(), 2);
    EXPECT_EQ(empty.getLength(), 0);
    // Four ones through taps of 0.5 add up to 4 x 0.5 = 2 at the last sample. Input kept from the
    // calls before would raise this sum.
    const Signal next = filter.processFirst(Signal(2, 4, 1.0));
    EXPECT_FLOAT_EQ(next.getReadPointer(1)[3], 2.0f) << "the empty block changed the state";
}

TEST(FirFilter, SteadyBlocksTakeNoNewMemoryFromTheSystem)
{
    std::mt19937 random(41);
    for (const int blockSize : {64, 512, 100})
    {
        FirFilter filter;
        filter.prepare(4096);
        filter.setImpulseResponses(toSignals(randomResponses(random, 4, 2, 719)));
        const Signal input = signaltest::makeSignal(signaltest::randomRows(random, 2, blockSize));
        std::vector<Signal> outputs;
        // A warm-up of at least 3200 samples, well beyond the 719 taps, lets the filter and the
        // output signals acquire their buffers before the counting starts.
        for (int block = 0; block < 50; ++block)
            filter.process(input, outputs);

        // The statistics belong to the shared pool and count its other users too, so nothing but
        // process() may run between the two readings.
        const auto before = AlignedMemoryPool::getInstance().getStatistics();
        for (int block = 0; block < 200; ++block)
            filter.process(input, outputs);
        const auto after = AlignedMemoryPool::getInstance().getStatistics();
        EXPECT_EQ(after.systemAllocations, before.systemAllocations) << blockSize;
        // Stricter than the check before it: a request that the pool could meet from memory it
        // already holds would count here as well. Reusing the same outputs vector is part of this
        // condition.
        EXPECT_EQ(after.requests, before.requests) << blockSize << ": nor from the pool";
    }
}

} // namespace
