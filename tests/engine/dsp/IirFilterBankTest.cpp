/*
 * Tests the IIR filter bank and the low-pass design that supplies taps for it. Random rows are cut
 * into blocks, sent through a bank and joined again, and the result is compared with a reference
 * filter that sees the whole row at once, so an error in the memory carried between blocks shows
 * up. Further tests cover what resets that memory, which inputs and taps are refused, and that a
 * refusal leaves the bank as it was. The design tests compare the taps' frequency response with
 * the analogue formula, then measure the gain of sines that really pass through a bank.
 */
#include "engine/dsp/IirFilterBank.h"
#include "engine/dsp/BiquadDesign.h"

#include "IirTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace velk::audio;
using namespace velk::audio::iirtest;

constexpr double pi = 3.14159265358979323846;

using Rows = std::vector<std::vector<double>>;

// Copies count samples of each row, starting at from, into a new signal. The caller must keep from
// + count within every row, as nothing is checked here.
DoubleSignal makeSignal(const Rows& rows, std::size_t from, std::size_t count)
{
    DoubleSignal signal(static_cast<int>(rows.size()), static_cast<int>(count));
    for (std::size_t channel = 0; channel < rows.size(); ++channel)
        for (std::size_t i = 0; i < count; ++i)
            signal.getWritePointer(static_cast<int>(channel))[i] = rows[channel][from + i];
    return signal;
}

// Adds the signal's samples to the end of each row. The first call on an empty result creates the
// rows; a later signal with fewer channels would drop the surplus rows and their samples, so one
// result should collect signals of one channel count.
void append(Rows& rows, const DoubleSignal& signal)
{
    rows.resize(static_cast<std::size_t>(signal.getNumChannels()));
    for (int channel = 0; channel < signal.getNumChannels(); ++channel)
        rows[static_cast<std::size_t>(channel)].insert(rows[static_cast<std::size_t>(channel)].end(),
                                                       signal.getReadPointer(channel),
                                                       signal.getReadPointer(channel) + signal.getLength());
}

// Feedforward taps go first and feedback taps second, the order digitalGain also relies on.
IirCoefficients toCoefficients(const Taps& taps)
{
    return {taps.b, taps.a};
}

// Runs the input through the bank in blocks; before block i the bank gets taps[tapsOfBlock[i]]
// (when it is not the previous block's). Blocks alternate between process and processInPlace.
Rows runInBlocks(IirFilterBank& bank, const std::vector<Taps>& taps, const Rows& input,
                 const std::vector<std::size_t>& blockSizes, const std::vector<int>& tapsOfBlock)
{
    Rows output;
    std::size_t start = 0;
    // No index equals -1, so the first block always loads its taps.
    int loaded = -1;
    for (std::size_t block = 0; block < blockSizes.size(); ++block)
    {
        // Blocks that keep their taps make no setCoefficients call, so the memory has to last from
        // one processing call to the next by itself.
        if (tapsOfBlock[block] != loaded)
        {
            loaded = tapsOfBlock[block];
            // The channel count is the same on every load, so only taps of another order can
            // change the bank's shape during a run.
            bank.setCoefficients(static_cast<int>(input.size()),
                                 toCoefficients(taps[static_cast<std::size_t>(loaded)]));
        }
        DoubleSignal signal = makeSignal(input, start, blockSizes[block]);
        // Both ways of processing advance the same memory, so switching between them at each block
        // must leave no trace in the joined output.
        if (block % 2 == 0)
            append(output, bank.process(signal));
        else
        {
            bank.processInPlace(signal);
            append(output, signal);
        }
        start += blockSizes[block];
    }
    return output;
}

TEST(IirFilterBank, FiltersEveryChannelLikeANaiveDirectFormAcrossBlocks)
{
    std::mt19937 random(3);
    std::uniform_int_distribution<std::size_t> blockSize(1, 300);
    for (const int order : {1, 2, 4})
        for (const int channels : {1, 2, 5})
        {
            const Taps taps = randomStableTaps(random, order);
            std::vector<std::size_t> sizes;
            std::size_t total = 0;
            // Adds random block sizes until the run has at least 2000 samples. With blocks of up
            // to 300 it ends at 2299 at the latest, and total then gives the row length.
            while (total < 2000)
                total += sizes.emplace_back(blockSize(random));
            Rows input;
            for (int channel = 0; channel < channels; ++channel)
                input.push_back(randomRow(random, total));

            IirFilterBank bank;
            // Every block uses index 0, so the taps are loaded once and nothing but the bank's
            // memory links the blocks.
            const Rows output = runInBlocks(bank, {taps}, input, sizes, std::vector<int>(sizes.size(), 0));
            EXPECT_EQ(bank.getOrder(), order);
            EXPECT_EQ(bank.getNumChannels(), channels);
            ASSERT_EQ(output.size(), input.size());
            for (std::size_t channel = 0; channel < input.size(); ++channel)
                EXPECT_LE(relativeError(output[channel], referenceFilter(taps, input[channel])), 1e-12)
                    << "order " << order << " channels " << channels << " channel " << channel;
        }
}

TEST(IirFilterBank, NewTapsOfTheSameShapeKeepTheMemory)
{
    // The reference switches taps at the same samples: every past sample keeps the taps that were
    // in force when it was filtered.
    std::mt19937 random(5);
    for (const int order : {1, 2, 3})
    {
        const std::vector<Taps> taps{randomStableTaps(random, order), randomStableTaps(random, order),
                                     randomStableTaps(random, order)};
        // The block of one sample is shorter than the memory of an order 2 or 3 filter, so older
        // samples must survive it. The third block repeats index 1 and thus runs on without a
        // reload.
        const std::vector<std::size_t> sizes{100, 37, 64, 1, 200, 90};
        const std::vector<int> tapsOfBlock{0, 1, 1, 2, 0, 2};
        // Spreads the block choice over single samples for the reference: samples 0 to 99 use taps
        // 0, 100 to 200 use taps 1, 201 alone uses taps 2, 202 to 401 use taps 0 and the rest taps
        // 2.
        std::vector<int> tapsIndex;
        for (std::size_t block = 0; block < sizes.size(); ++block)
            tapsIndex.insert(tapsIndex.end(), sizes[block], tapsOfBlock[block]);
        const Rows input{randomRow(random, tapsIndex.size()), randomRow(random, tapsIndex.size())};

        IirFilterBank bank;
        const Rows output = runInBlocks(bank, taps, input, sizes, tapsOfBlock);
        for (std::size_t channel = 0; channel < input.size(); ++channel)
        {
            const auto expected = referenceFilter(taps, tapsIndex, input[channel]);
            EXPECT_LE(relativeError(output[channel], expected), 1e-12) << "order " << order;

            // A bank that forgot its memory would start block 2 like a fresh filter.
            const std::vector<double> block2(input[channel].begin() + 100, input[channel].begin() + 137);
            const auto fresh = referenceFilter(taps[1], block2);
            // Sample 100 is the first one filtered after the change of taps. The required gap is
            // far above the 1e-12 error allowed before, so rounding alone cannot pass for kept
            // memory.
            EXPECT_GT(std::abs(output[channel][100] - fresh[0]), 1e-6);
        }
    }
}

TEST(IirFilterBank, ANewShapeStartsFromSilence)
{
    std::mt19937 random(9);
    const Taps second = randomStableTaps(random, 2);
    const Taps third = randomStableTaps(random, 3);
    struct Case
    {
        int channelsAfter;
        Taps tapsAfter;
    };
    // More channels, fewer channels, then the same channels with a higher order: a change in
    // either number must clear the memory. With fewer channels, even the channel that remains
    // starts again from zero.
    const Case cases[] = {{3, second}, {1, second}, {2, third}};
    for (const auto& c : cases)
    {
        IirFilterBank bank;
        bank.setCoefficients(2, toCoefficients(randomStableTaps(random, 2)));
        // The output is dropped; this call only fills the memory with something that would spoil
        // the next result if it survived.
        bank.process(makeSignal({randomRow(random, 64), randomRow(random, 64)}, 0, 64));

        bank.setCoefficients(c.channelsAfter, toCoefficients(c.tapsAfter));
        EXPECT_EQ(bank.getNumChannels(), c.channelsAfter);
        Rows input;
        for (int channel = 0; channel < c.channelsAfter; ++channel)
            input.push_back(randomRow(random, 80));
        Rows output;
        append(output, bank.process(makeSignal(input, 0, 80)));
        ASSERT_EQ(output.size(), input.size());
        // The reference starts with no past samples, so anything left from the 64 earlier ones
        // would exceed the tolerance.
        for (std::size_t channel = 0; channel < input.size(); ++channel)
            EXPECT_LE(relativeError(output[channel], referenceFilter(c.tapsAfter, input[channel])), 1e-12)
                << c.channelsAfter << " channels, order " << c.tapsAfter.b.size() - 1;
    }
}

TEST(IirFilterBank, ChannelCountsOfTheInput)
{
    std::mt19937 random(13);
    const Taps taps = randomStableTaps(random, 2);
    const Rows input{randomRow(random, 40), randomRow(random, 40), randomRow(random, 40)};

    // Channels above the bank's are not filtered: process leaves them out, processInPlace alone.
    IirFilterBank bank;
    bank.setCoefficients(2, toCoefficients(taps));
    Rows processed;
    append(processed, bank.process(makeSignal(input, 0, 40)));
    ASSERT_EQ(processed.size(), 2u);
    ASSERT_EQ(processed[0].size(), 40u);

    // A second bank is needed because the first one's memory has already moved on by 40 samples.
    IirFilterBank inPlaceBank;
    inPlaceBank.setCoefficients(2, toCoefficients(taps));
    DoubleSignal signal = makeSignal(input, 0, 40);
    inPlaceBank.processInPlace(signal);
    Rows inPlace;
    append(inPlace, signal);
    for (std::size_t channel = 0; channel < 2; ++channel)
    {
        const auto expected = referenceFilter(taps, input[channel]);
        EXPECT_LE(relativeError(processed[channel], expected), 1e-12) << channel;
        EXPECT_LE(relativeError(inPlace[channel], expected), 1e-12) << channel;
    }
    // Compared exactly: the third channel must come back unchanged, not merely close.
    EXPECT_EQ(inPlace[2], input[2]);

    // Fewer channels than the bank would mean reading rows that do not exist.
    EXPECT_THROW(bank.process(makeSignal({input[0]}, 0, 40)), std::invalid_argument);
    DoubleSignal mono = makeSignal({input[0]}, 0, 40);
    EXPECT_THROW(bank.processInPlace(mono), std::invalid_argument);

    // An empty input gives an empty result.
    EXPECT_TRUE(bank.process(DoubleSignal()).isEmpty());
    // Two channels without samples count as empty too, although the channel count fits the bank.
    EXPECT_TRUE(bank.process(DoubleSignal(2, 0)).isEmpty());
    DoubleSignal empty;
    bank.processInPlace(empty);
    EXPECT_TRUE(empty.isEmpty());

    // A new bank has no channels: it filters nothing.
    IirFilterBank unset;
    EXPECT_EQ(unset.getNumChannels(), 0);
    EXPECT_EQ(unset.process(makeSignal(input, 0, 40)).getNumChannels(), 0);
}

TEST(IirFilterBank, RefusedTapsChangeNothing)
{
    std::mt19937 random(17);
    const Taps taps = randomStableTaps(random, 2);
    // One stream of 128 samples is split around the refused calls: 64 before them and 64 after.
    // The reference filters it without a break, so a change to either the taps or the memory would
    // show in the second half.
    const Rows input{randomRow(random, 128)};

    IirFilterBank bank;
    bank.setCoefficients(1, toCoefficients(taps));
    Rows output;
    append(output, bank.process(makeSignal(input, 0, 64)));

    // The output is scaled by 1 / a0, so a leading feedback tap of zero cannot be used. The two
    // lists have equal lengths, which leaves a0 as the only reason to refuse them.
    const IirCoefficients zeroA0{{1.0, 0.0, 0.0}, {0.0, 0.5, 0.0}};
    // One channel keeps the bank's present shape and three would change it, so a refusal must come
    // before any reset that a new shape brings.
    for (const int channels : {1, 3})
    {
        try
        {
            bank.setCoefficients(channels, zeroA0);
            ADD_FAILURE() << "a0 = 0 accepted for " << channels << " channels";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_EQ(std::string(error.what()).rfind("IPP exception: ", 0), 0u) << error.what();
        }
    }
    // Lists of unequal length, empty lists and a negative channel count raise
    // std::invalid_argument. That type is not a std::runtime_error, so callers that handle both
    // kinds of refusal need to catch both.
    EXPECT_THROW(bank.setCoefficients(1, {{1.0, 0.5}, {1.0, 0.5, 0.25}}), std::invalid_argument);
    EXPECT_THROW(bank.setCoefficients(1, {{}, {}}), std::invalid_argument);
    EXPECT_THROW(bank.setCoefficients(-1, toCoefficients(taps)), std::invalid_argument);

    EXPECT_EQ(bank.getNumChannels(), 1);
    EXPECT_EQ(bank.getOrder(), 2);
    append(output, bank.process(makeSignal(input, 64, 64)));
    EXPECT_LE(relativeError(output[0], referenceFilter(taps, input[0])), 1e-12);
}

// |H| of the bilinear-transformed analogue low-pass 1 / (s^2 + s / q + 1) with its corner
// pre-warped to the digital corner w0.
double analogueLowPassGain(double w, double w0, double q)
{
    // The analogue frequency in units of the corner. At w = w0 it is 1 and the gain becomes q; at
    // w = 0 it is 0 and the gain is 1. The tangent has a pole at pi, so w must stay below it.
    const double s = std::tan(w / 2.0) / std::tan(w0 / 2.0);
    // On the imaginary axis the denominator has the real part 1 - s * s and the imaginary part s /
    // q.
    return 1.0 / std::sqrt((1.0 - s * s) * (1.0 - s * s) + (s / q) * (s / q));
}

// Magnitude of the taps' response at w radians per sample. Each list is summed as a polynomial in
// exp(-jw), and dividing the two magnitudes means that a0 need not be 1.
double digitalGain(const IirCoefficients& c, double w)
{
    const auto evaluate = [w](const std::vector<double>& p)
    {
        double re = 0.0;
        double im = 0.0;
        for (std::size_t k = 0; k < p.size(); ++k)
        {
            re += p[k] * std::cos(w * static_cast<double>(k));
            im -= p[k] * std::sin(w * static_cast<double>(k));
        }
        return std::hypot(re, im);
    };
    return evaluate(c.first) / evaluate(c.second);
}

TEST(DesignLowPassBiquad, KnownTaps)
{
    // With w0 = 2 pi / 48, about 0.1309, the expected values can be checked by hand: b1 is 1 - cos
    // w0 = 0.008555 and a1 is -2 cos w0 = -1.9829. The taps are not divided by a0, which is 1.0923
    // here.
    const IirCoefficients c = designLowPassBiquad(1000.0, 48000.0, 0.7071067811865);
    ASSERT_EQ(c.first.size(), 3u);
    ASSERT_EQ(c.second.size(), 3u);
    const double expectedB[] = {0.004278, 0.008555, 0.004278};
    const double expectedA[] = {1.0923, -1.9829, 0.9077};
    // Each tolerance follows the decimals written in its table: six for b, four for a.
    for (std::size_t k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(c.first[k], expectedB[k], 1e-6) << "b" << k;
        EXPECT_NEAR(c.second[k], expectedA[k], 1e-4) << "a" << k;
    }
    // b0 = b2 = b1 / 2 and a0 + a2 = 2 exactly, as the formulas give.
    EXPECT_EQ(c.first[0], c.first[2]);
    EXPECT_EQ(c.first[1], 2.0 * c.first[0]);
    EXPECT_DOUBLE_EQ(c.second[0] + c.second[2], 2.0);
}

TEST(DesignLowPassBiquad, GainsMatchTheAnalyticResponse)
{
    struct Case
    {
        double frequency;
        double sampleRate;
        double q;
        double expectedCorner; // normalised corner after the limit to 0.45
    };
    // 21600 / 48000 is exactly the limit of 0.45, while 30000 / 48000 = 0.625 lies above it and
    // must be brought down to the same corner.
    const Case cases[] = {
        {1000.0, 48000.0, 0.7071067811865, 1000.0 / 48000.0},
        {0.5, 44100.0, 0.7071067811865, 0.5 / 44100.0},
        {10.0, 96000.0, 2.0, 10.0 / 96000.0},
        {5000.0, 22050.0, 0.5, 5000.0 / 22050.0},
        {21600.0, 48000.0, 0.7071067811865, 0.45},
        {30000.0, 48000.0, 0.7071067811865, 0.45},
    };
    // Evaluating the taps of a very low corner cancels most digits (1 - cos w is tiny), hence the
    // tolerance of 1e-6.
    for (const auto& c : cases)
    {
        const IirCoefficients taps = designLowPassBiquad(c.frequency, c.sampleRate, c.q);
        const double w0 = 2.0 * pi * c.expectedCorner;
        EXPECT_NEAR(digitalGain(taps, 0.0), 1.0, 1e-6) << c.frequency;
        // At the corner this low-pass has a gain of q, so q = 2 gives a peak of twice the input
        // there and 0.7071 the usual 3 dB loss.
        EXPECT_NEAR(digitalGain(taps, w0), c.q, 1e-6 * c.q) << c.frequency;
        // At half the sample rate the numerator is b0 - b1 + b2, which cancels because b1 is twice
        // b0 and b2 equals b0.
        EXPECT_NEAR(digitalGain(taps, pi), 0.0, 1e-12) << c.frequency;
        for (const double fraction : {0.1, 0.5, 0.9, 1.5, 2.0, 4.0})
        {
            const double w = w0 * fraction;
            // The analogue formula holds only below pi. For a corner of 0.45, w0 is 0.9 pi, so the
            // fractions from 1.5 upwards are skipped.
            if (w >= pi)
                continue;
            EXPECT_NEAR(digitalGain(taps, w), analogueLowPassGain(w, w0, c.q), 1e-6)
                << c.frequency << " Hz at " << fraction << " x the corner";
        }
    }
    // Above 0.45 of the sample rate the design is the one at 0.45.
    const IirCoefficients limited = designLowPassBiquad(30000.0, 48000.0, 0.7071067811865);
    const IirCoefficients at45 = designLowPassBiquad(21600.0, 48000.0, 0.7071067811865);
    // Exact equality is possible because both designs work from the same limited corner.
    EXPECT_EQ(limited, at45);
}

TEST(DesignLowPassBiquad, FilteredSinesHaveTheDesignedGains)
{
    // Steady-state amplitude of a sine through the bank: 1 at a very low frequency, q at the corner.
    constexpr double sampleRate = 48000.0;
    constexpr double corner = 1000.0;
    constexpr double q = 0.7071067811865;
    struct Case
    {
        double frequency;
        double expectedGain;
    };
    // The last case lies two octaves above the corner, where the formula gives a gain of about
    // 0.06.
    const Case cases[] = {
        {corner, q},
        {1.0, 1.0},
        {4000.0, analogueLowPassGain(2 * pi * 4000 / sampleRate, 2 * pi * corner / sampleRate, q)}};
    for (const auto& c : cases)
    {
        IirFilterBank bank;
        bank.setCoefficients(1, designLowPassBiquad(corner, sampleRate, q));
        // Two seconds of signal: the first lets the filter's start-up transient die away, so that
        // the second can be measured alone.
        constexpr int length = 96000;
        DoubleSignal signal(1, length);
        for (int n = 0; n < length; ++n)
            signal.getWritePointer(0)[n] = std::sin(2.0 * pi * c.frequency / sampleRate * n);
        bank.processInPlace(signal);
        // Amplitude over the last second (whole cycles) by correlation with sine and cosine.
        constexpr int span = 48000;
        // The filter shifts the phase, so a sine alone would measure too little. A sine of
        // amplitude A and phase shift p adds up to A cos p * span / 2 here and to A sin p * span /
        // 2 in k.
        double s = 0.0;
        double k = 0.0;
        for (int n = length - span; n < length; ++n)
        {
            const double angle = 2.0 * pi * c.frequency / sampleRate * n;
            s += signal.getReadPointer(0)[n] * std::sin(angle);
            k += signal.getReadPointer(0)[n] * std::cos(angle);
        }
        // The hypotenuse removes the phase and the factor 2 / span undoes the sum, which leaves
        // the amplitude. The input has amplitude 1, so this is the gain itself.
        EXPECT_NEAR(2.0 * std::hypot(s, k) / span, c.expectedGain, 1e-4) << c.frequency << " Hz";
    }
}

} // namespace
