/*
 * Checks SampleRateConversion, a block-based converter that queues its input and reads it back
 * through a windowed sinc filter, using GoogleTest. The helpers build rows of samples, feed them
 * to a converter block by block and join what comes out. The tests then compare the result with
 * shifted ramps, analytic sines or a slow reference render written independently of the class. The
 * queue lives in the converter between calls, so a test that feeds one converter several times
 * depends on everything fed before, until a reset or a successful prepare.
 */
#include "engine/processors/SampleRateConversion.h"

#include "engine/dsp/AlignedMemoryPool.h"
#include "engine/dsp/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace velk::audio;
using namespace velk::audio::signaltest;

// M_PI is not part of standard C++, so the constant is spelled out here. The two below it feed the
// unusable-rate cases.
constexpr double pi = 3.14159265358979323846;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

using Index = SampleRateConversion::ParameterIndex;

// One converter setup in the units its parameters use: rates in Hz, percentages and milliseconds.
// The tests fill it by position, so reordering the fields would silently change their cases. Left
// at its defaults it describes equal rates at 100 % pitch, which is a plain copy.
struct Settings
{
    double inputRate = 48000.0;
    double outputRate = 48000.0;
    // Percent of the reading speed: 200 steps through the input twice as fast and so halves the
    // number of output samples.
    float pitchScale = 100.0f;
    // Milliseconds of input, so the number of taps follows the input rate: 1.5 at 48 kHz is 72
    // samples, at 44.1 kHz 66.15, rounded to 66.
    float filterLength = 1.5f;
    float cutOffScaling = 100.0f;
    // Number of filter phases per input sample. With 4, the filter can be evaluated at 0, 0.25,
    // 0.5 and 0.75 of the way between two samples.
    int upSamplingFactor = 64;
    // Blends the two phases around the exact position instead of taking the lower one.
    bool linearInterpolation = false;
};

// Text for failure messages, so that a failing entry of a case table can be told from the others.
std::string describe(const Settings& s)
{
    return std::to_string(s.inputRate) + " -> " + std::to_string(s.outputRate) + " pitch " +
           std::to_string(s.pitchScale) + " length " + std::to_string(s.filterLength) + " cut-off " +
           std::to_string(s.cutOffScaling) + " phases " + std::to_string(s.upSamplingFactor) +
           (s.linearInterpolation ? " interpolated" : "");
}

ChannelFormat makeFormat(int channels, double rate)
{
    ChannelFormat format;
    format.setDefaultLayout(channels);
    format.setSampleRate(rate);
    return format;
}

// Parameters are passed as floats, so the phase count is converted and the switch becomes 0 or 1.
void setParameters(SampleRateConversion& converter, const Settings& s)
{
    converter.setParameterValue(Index::pitchScaleIndex, s.pitchScale, nullptr, false);
    converter.setParameterValue(Index::filterLengthIndex, s.filterLength, nullptr, false);
    converter.setParameterValue(Index::cutOffScalingIndex, s.cutOffScaling, nullptr, false);
    converter.setParameterValue(Index::upSamplingFactorIndex, static_cast<float>(s.upSamplingFactor), nullptr,
                                false);
    converter.setParameterValue(Index::linearInterpolationIndex, s.linearInterpolation ? 1.0f : 0.0f, nullptr,
                                false);
}

/** Sets the parameters, then prepares (which designs the filter and primes the queue). */
void setUp(SampleRateConversion& converter, int channels, const Settings& s)
{
    setParameters(converter, s);
    // A failing ASSERT in a helper returns from the helper only; the calling test carries on with
    // an unprepared converter.
    ASSERT_TRUE(converter.prepare(makeFormat(channels, s.inputRate), makeFormat(channels, s.outputRate)));
}

/** Prepares and then sets the parameters the way the level meter does for true peaks. */
void setUpAsTruePeakMeter(SampleRateConversion& converter, int channels, double rate)
{
    // The output rate is four times the input rate, so the step is a quarter of an input sample.
    // Together with the four phases set below, each output falls exactly on a phase and
    // interpolation has nothing to add. None of the three changes touches the filter length, so
    // the zeros queued by prepare still fit.
    ASSERT_TRUE(converter.prepare(makeFormat(channels, rate), makeFormat(channels, 4.0 * rate)));
    converter.setParameterValue(Index::linearInterpolationIndex, 0.0f, nullptr, true);
    converter.setParameterValue(Index::upSamplingFactorIndex, 4.0f, nullptr, true);
    converter.setParameterValue(Index::cutOffScalingIndex, 100.0f, nullptr, true);
}

/** Block lengths (some 0) summing to total. */
std::vector<int> randomBlocks(std::mt19937& random, int total, int longest)
{
    // A length of 0 is drawn on purpose, to cover empty blocks. longest must be at least 1 when
    // total is positive, because otherwise the sum would never grow and the loop would not end.
    std::uniform_int_distribution<int> length(0, longest);
    std::vector<int> blocks;
    for (int sum = 0; sum < total;)
    {
        // The last block is cut so that the sum hits total exactly: with 2500 wanted, 2400 reached
        // and 300 drawn, it becomes 100.
        blocks.push_back(std::min(length(random), total - sum));
        sum += blocks.back();
    }
    return blocks;
}

// Equal blocks plus a shorter last one for the remainder: 2500 in blocks of 441 gives five of 441
// and one of 295.
std::vector<int> fixedBlocks(int total, int length)
{
    std::vector<int> blocks(static_cast<std::size_t>(total / length), length);
    if (total % length != 0)
        blocks.push_back(total % length);
    return blocks;
}

/** Runs the input through the converter in blocks of the given lengths; the outputs joined, with
    channels rows. */
Rows runInBlocks(SampleRateConversion& converter, const Rows& input, const std::vector<int>& blocks,
                 int channels, bool bypassed = false)
{
    // Rows that receive no samples stay empty, so a run without any output compares equal to
    // Rows(channels).
    Rows output(static_cast<std::size_t>(channels));
    // Reading starts at the first sample of input on every call, although the converter keeps its
    // queue between calls. To continue a signal, the caller must pass the rest of it. The blocks
    // may sum to less than the row length but not to more.
    std::size_t position = 0;
    for (const int length : blocks)
    {
        Rows block(input.size());
        for (std::size_t c = 0; c < input.size(); ++c)
            block[c].assign(input[c].begin() + static_cast<long>(position),
                            input[c].begin() + static_cast<long>(position) + length);
        const Signal result = converter.process(makeSignal(block), bypassed);
        // An empty result is normal while the queue is too short for the next output. It is
        // skipped before the channel check, since it has no samples to join.
        if (!result.isEmpty())
        {
            EXPECT_EQ(result.getNumChannels(), channels);
            const Rows rows = toRows(result);
            for (std::size_t c = 0; c < output.size(); ++c)
                output[c].insert(output[c].end(), rows[c].begin(), rows[c].end());
        }
        position += static_cast<std::size_t>(length);
    }
    return output;
}

Rows runInOneBlock(SampleRateConversion& converter, const Rows& input, int channels, bool bypassed = false)
{
    return runInBlocks(converter, input, {static_cast<int>(input.front().size())}, channels, bypassed);
}

// The frequency is in cycles per sample and the phase in radians. The angle is computed in double
// from n each time, so no rounding error builds up along the row.
std::vector<float> sine(int length, double frequency, double phase)
{
    std::vector<float> row(static_cast<std::size_t>(length));
    for (int n = 0; n < length; ++n)
        row[static_cast<std::size_t>(n)] = static_cast<float>(std::sin(2.0 * pi * frequency * n + phase));
    return row;
}

/** The filter length in input samples for the settings. */
int lengthFor(const Settings& s)
{
    // Rounds to the nearest whole sample, and can reach 0: 0.1 ms at 4 kHz is 0.4 samples. Odd
    // results occur too, such as 33 at 22.05 kHz, where length / 2 then drops the half.
    return static_cast<int>(std::nearbyint(static_cast<double>(s.filterLength) * s.inputRate / 1000.0));
}

/** An expected output sample; alternative differs from value where the phase of the sample's
    position is ambiguous within rounding. */
struct Expected
{
    double value;
    double alternative;
};

/** A naive double-precision render of one channel: the queue (L / 2 zeros when primed, then the
    input), output j at position j x step while the next position is at most queued - L - 1, each
    tap of the windowed sinc evaluated on the spot; a step of exactly 1 copies the queue. */
std::vector<Expected> referenceRender(const std::vector<float>& input, const Settings& s, bool primed = true)
{
    // Input samples advanced per output sample. 44.1 kHz to 48 kHz at 100 % gives 0.91875;
    // doubling the pitch doubles it.
    const int length = lengthFor(s);
    const int phases = s.upSamplingFactor;
    const double step = static_cast<double>(s.pitchScale) * s.inputRate / (s.outputRate * 100.0);
    const double ratio = s.outputRate * 100.0 / (static_cast<double>(s.pitchScale) * s.inputRate);
    // Cut-off as a fraction of half the input rate. The ratio is capped at 1, so a higher output
    // rate does not widen the band, while a lower one narrows it. For 48 kHz to 24 kHz at 50 %
    // scaling, h is 0.5 x 0.5 = 0.25, which is 6 kHz.
    const float h = s.cutOffScaling / 100.0f * static_cast<float>(std::min(ratio, 1.0));
    // Width of the Gaussian window in samples. With 72 taps it is 7.2, so the window ends five
    // widths from its centre, where its weight has dropped to about 4e-6.
    const double sigma = 0.1f * static_cast<float>(length);

    // The zeros put the centre tap of the first output on the first input sample. Without them,
    // the first output is centred length / 2 samples into the input.
    std::vector<double> queue(primed ? static_cast<std::size_t>(length / 2) : 0u, 0.0);
    queue.insert(queue.end(), input.begin(), input.end());
    // The size is converted to double before subtracting, because the unsigned difference would
    // wrap round for a queue shorter than the filter. A negative value makes both output loops
    // below end at once. The one sample held back beyond the filter length is room for the next
    // phase, which may start one sample later.
    const auto available = static_cast<double>(queue.size()) - length - 1;

    // Filter output at k, a position counted in phases. With 4 phases, k = 7 means base sample 1
    // and phase 3, so the filter is centred at 1.75 + length / 2 in the queue.
    const auto tap = [&](int64_t k)
    {
        const auto phase = static_cast<int>(k % phases);
        const int64_t base = k / phases;
        double sum = 0.0;
        for (int j = 0; j < length; ++j)
        {
            // Distance of the tap from the filter centre in input samples. It is exactly 0 for the
            // centre tap of phase 0, which is why the sinc below needs its limit value 1 there
            // instead of 0 / 0.
            const double v = (j - length / 2) - static_cast<double>(phase) / phases;
            const double w = pi * h * v;
            const double sinc = w == 0.0 ? 1.0 : std::sin(w) / w;
            sum += queue[static_cast<std::size_t>(base + j)] * std::exp(-0.5 * (v / sigma) * (v / sigma)) *
                   h * sinc;
        }
        return sum;
    };
    // Output for the exact position fine when k is the phase index chosen for it. If k was rounded
    // one too low, the blend factor is about 1 and the result is still tap(k + 1), so with
    // interpolation both choices of k agree.
    const auto at = [&](double fine, int64_t k)
    {
        const double a = tap(k);
        if (!s.linearInterpolation)
            return a;
        return a + (tap(k + 1) - a) * static_cast<double>(static_cast<float>(fine - static_cast<double>(k)));
    };

    std::vector<Expected> output;
    // At this step the queue is copied without filtering, so the cut-off scaling has no effect.
    // The number of samples is the same as the general loop would give.
    if (step == 1.0)
    {
        for (int j = 0; j < available; ++j)
            output.push_back({queue[static_cast<std::size_t>(j)], queue[static_cast<std::size_t>(j)]});
        return output;
    }
    // An output needs the position after it to be available as well, not just its own. With 35
    // inputs, 66 taps and a step of 0.25, one sample is available and j runs from 0 to 3.
    for (int j = 0; (j + 1) * step <= available; ++j)
    {
        const double fine = j * step * phases;
        // Rounding may put a position that lies exactly on a phase just below or above it. From
        // 44.1 kHz to 48 kHz with 64 phases, each output advances 58.8 phases, so the fifth step
        // lands on 294 and may be floored to 293 or 294. Nudging both ways gives both candidates;
        // elsewhere the two are equal.
        const auto low = static_cast<int64_t>(std::floor(fine * (1.0 - 1e-12)));
        const auto high = static_cast<int64_t>(std::floor(fine * (1.0 + 1e-12)));
        output.push_back({at(fine, low), at(fine, high)});
    }
    return output;
}

void expectNear(const std::vector<float>& actual, const std::vector<Expected>& expected, double tolerance,
                const std::string& context)
{
    // The sizes must match before the loop, which indexes expected by the positions of actual.
    ASSERT_EQ(actual.size(), expected.size()) << context;
    for (std::size_t i = 0; i < actual.size(); ++i)
    {
        const double value = actual[i];
        // Either candidate phase is accepted, each within the full tolerance. Values between the
        // two are not, so a real deviation still fails.
        ASSERT_TRUE(std::abs(value - expected[i].value) <= tolerance ||
                    std::abs(value - expected[i].alternative) <= tolerance)
            << context << " sample " << i << ": " << value << " expected " << expected[i].value;
    }
}

// The row may be longer than needed, as the final resize cuts it: 35 zeros and a ramp of 138 cut
// to 100 leave the ramp values 1 to 65. The cut can reach into the zeros too.
std::vector<float> leadingZerosThen(int zeros, const std::vector<float>& row, std::size_t length)
{
    std::vector<float> result(static_cast<std::size_t>(zeros), 0.0f);
    result.insert(result.end(), row.begin(), row.end());
    result.resize(length);
    return result;
}

// Each sample differs from its neighbours by 1 and is exact in a float, so a lost, repeated or
// shifted sample shows up in an exact comparison.
std::vector<float> ramp(int length, float first = 1.0f)
{
    std::vector<float> row(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i)
        row[static_cast<std::size_t>(i)] = first + static_cast<float>(i);
    return row;
}

TEST(SampleRateConversion, RegistersItsParametersUnderItsName)
{
    struct Case
    {
        const char* id;
        const char* unit;
        float minimum, maximum, defaultValue;
        int decimals;
        bool discrete;
    };
    // The order is that of the parameter indices, since the loop uses one index for both the table
    // and the converter.
    const Case cases[] = {
        {"PitchScale", "%", 0.0f, 1000.0f, 100.0f, 2, false},
        {"FilterLength", "ms", 0.1f, 100.0f, 1.5f, 2, false},
        {"CutOffScaling", "%", 50.0f, 100.0f, 100.0f, 2, false},
        {"UpSamplingFactor", "", 1.0f, 4096.0f, 64.0f, 0, true},
        {"LinearInterpolation", "", 0.0f, 1.0f, 0.0f, 0, true},
    };
    SampleRateConversion converter;
    EXPECT_EQ(converter.getName(), "ReSample");
    ASSERT_EQ(converter.getNumParameters(), 5);
    for (int index = 0; index < 5; ++index)
    {
        const Case& c = cases[index];
        const ParameterDescriptor descriptor = converter.getParameterDescriptor(index);
        EXPECT_EQ(descriptor.name, c.id);
        EXPECT_EQ(descriptor.unit, c.unit) << c.id;
        EXPECT_EQ(descriptor.minimum, c.minimum) << c.id;
        EXPECT_EQ(descriptor.maximum, c.maximum) << c.id;
        EXPECT_EQ(descriptor.defaultValue, c.defaultValue) << c.id;
        EXPECT_EQ(converter.getParameterValue(index), c.defaultValue) << c.id;
        EXPECT_EQ(descriptor.decimals, c.decimals) << c.id;
        EXPECT_EQ(descriptor.discrete, c.discrete) << c.id;
        EXPECT_EQ(descriptor.valueMapping, 0) << c.id;
    }
    EXPECT_EQ(converter.getParameterText(Index::linearInterpolationIndex, 1.0f), "On");
}

// Runs at equal rates with and without bypass and expects the same delayed copy from both,
// compared exactly.
TEST(SampleRateConversion, EqualRatesCopyTheInputBehindHalfTheFilter)
{
    struct Case
    {
        double rate;
        int length; // L
    };
    for (const Case c : {Case{48000.0, 72}, Case{44100.0, 66}, Case{96000.0, 144}, Case{22050.0, 33}})
        for (const bool bypassed : {false, true})
        {
            const std::string context = std::to_string(c.rate) + (bypassed ? " bypassed" : "");
            SampleRateConversion converter;
            setUp(converter, 2, Settings{c.rate, c.rate});
            const ProcessingDetails details = converter.getProcessingDetails();
            EXPECT_EQ(details.latency, c.length / 2 + 1) << context;
            EXPECT_EQ(details.rateRatio, 1.0) << context;
            EXPECT_EQ(details.furtherLatency, 0) << context;

            // The queue starts with L / 2 zeros and keeps L + 1 samples back (so for an odd L the
            // first block comes out one sample shorter than the reported latency says).
            const Rows input{ramp(500), ramp(500, -1000.0f)};
            const Rows first = runInBlocks(converter, input, {200}, 2, bypassed);
            // Continues the ramps where the first 200 samples stopped, so the two runs form one
            // signal across the queue.
            const Rows second =
                runInBlocks(converter, Rows{ramp(300, 201.0f), ramp(300, -800.0f)}, {300}, 2, bypassed);
            for (std::size_t channel = 0; channel < 2; ++channel)
            {
                // For L = 72 this is 200 + 36 - 73 = 163 samples: what was queued, zeros included,
                // less what is kept back.
                const auto firstLength = static_cast<std::size_t>(200 + c.length / 2 - (c.length + 1));
                EXPECT_EQ(first[channel], leadingZerosThen(c.length / 2, input[channel], firstLength))
                    << context;
                // The queue already holds its L + 1 samples, so from here on a block gives as many
                // samples as it brings.
                EXPECT_EQ(second[channel].size(), 300u) << context;
                // For L = 72 the first run ended after 163 - 36 = 127 input samples, so this one
                // must start with input[127], neither skipping nor repeating a sample.
                EXPECT_EQ(second[channel].front(),
                          input[channel][firstLength - static_cast<std::size_t>(c.length / 2)])
                    << context;
            }
        }
}

TEST(SampleRateConversion, ShortBlocksReturnNothingAndKeepTheirSamples)
{
    // Equal rates at 48 kHz: L = 72, so 73 queued samples give no output yet.
    SampleRateConversion copying;
    // The 36 priming zeros count as queued: with 30 and then 7 samples the queue reaches 73. The
    // 74th sample releases the first output, which is one of the zeros, leaving 35 of them for the
    // next block.
    setUp(copying, 1, Settings{48000.0, 48000.0});
    EXPECT_TRUE(copying.process(makeSignal({ramp(30)}), false).isEmpty());
    EXPECT_TRUE(copying.process(makeSignal({ramp(7, 31.0f)}), false).isEmpty());
    EXPECT_EQ(toRows(copying.process(makeSignal({{38.0f}}), false)), (Rows{{0.0f}}));
    EXPECT_EQ(toRows(copying.process(makeSignal({ramp(100, 39.0f)}), false)),
              (Rows{leadingZerosThen(35, ramp(138), 100)}));

    // Four times oversampling at 44.1 kHz: L = 66; one more sample completes four outputs, the first
    // being the first input sample itself.
    SampleRateConversion oversampling;
    setUpAsTruePeakMeter(oversampling, 1, 44100.0);
    // 33 priming zeros and 34 samples make 67, exactly the L + 1 that are kept back.
    EXPECT_TRUE(oversampling.process(makeSignal({ramp(34)}), false).isEmpty());
    const Signal four = oversampling.process(makeSignal({{35.0f}}), false);
    ASSERT_EQ(four.getLength(), 4);
    EXPECT_EQ(four.getReadPointer(0)[0], 1.0f);
}

TEST(SampleRateConversion, FourTimesOversamplingKeepsTheSamplesAndFollowsTheAnalyticSine)
{
    struct Tone
    {
        double frequency; // cycles per input sample
        double phase;
        // Set where the crest of the sine falls on an output position: for 0.25 cycles at 45
        // degrees that is half a sample after an input, which four times oversampling hits.
        bool peaksOnAnOutputSample;
    };
    // A quarter of the rate at 45 degrees: the samples reach only 0.707, the oversampled output 1.
    const Tone tones[] = {
        {997.0 / 44100.0, 0.3, false}, {0.25, pi / 4.0, true}, {0.11, 1.0, false}, {0.3, -2.0, false}};
    for (const double rate : {44100.0, 48000.0, 96000.0})
        for (const Tone tone : tones)
        {
            const std::string context = std::to_string(rate) + " tone " + std::to_string(tone.frequency);
            SampleRateConversion converter;
            setUpAsTruePeakMeter(converter, 1, rate);
            const int length = static_cast<int>(std::nearbyint(1.5 * rate / 1000.0));
            const ProcessingDetails details = converter.getProcessingDetails();
            EXPECT_EQ(details.rateRatio, 4.0) << context;
            EXPECT_EQ(details.latency, length / 2 + 1) << context;

            const int inputLength = 3000;
            const Rows input{sine(inputLength, tone.frequency, tone.phase)};
            std::mt19937 random(5);
            // Random block lengths make this cover the joins between blocks too; the fixed seed
            // keeps the run repeatable.
            const Rows output = runInBlocks(converter, input, randomBlocks(random, inputLength, 600), 1);
            // Four outputs for each input sample past the latency, which is exact because L is
            // even at these three rates. At 44.1 kHz it is 4 x (3000 - 34) = 11864.
            ASSERT_EQ(output[0].size(), static_cast<std::size_t>(4 * (inputLength - (length / 2 + 1))))
                << context;

            // Phase 0 is a plain delay: every fourth output is an input sample, bit for bit.
            for (std::size_t m = 0; 4 * m < output[0].size(); ++m)
                ASSERT_EQ(output[0][4 * m], input[0][m]) << context << " sample " << m;

            // Away from the start, where the filter still sees the priming zeros, the output is
            // the sine at a quarter of the input sample spacing.
            double error = 0.0;
            float peak = 0.0f;
            for (std::size_t i = static_cast<std::size_t>(4 * (length / 2 + 1)); i < output[0].size(); ++i)
            {
                // Output 0 is input sample 0, so the priming delay does not appear in the time.
                const double t = static_cast<double>(i) / 4.0;
                error = std::max(
                    error, std::abs(output[0][i] - std::sin(2.0 * pi * tone.frequency * t + tone.phase)));
                peak = std::max(peak, std::abs(output[0][i]));
            }
            EXPECT_LT(error, 1e-6) << context;
            if (tone.peaksOnAnOutputSample)
            {
                EXPECT_GT(peak, 0.99999f) << context;
            }
        }
}

// Measures the gain of a single tone on either side of the cut-off, which follows the output rate,
// the pitch and the cut-off scaling together.
TEST(SampleRateConversion, ALowerOutputRateLowersTheCutOff)
{
    struct Case
    {
        Settings settings;
        double frequency; // cycles per input sample
        bool passes;
    };
    const Case cases[] = {
        // Output at half the rate: cut-off at a quarter of the input rate.
        {{48000.0, 24000.0}, 2000.0 / 48000.0, true},
        {{48000.0, 24000.0}, 18000.0 / 48000.0, false},
        // Half the cut-off scaling halves it again.
        {{48000.0, 24000.0, 100.0f, 1.5f, 50.0f}, 2000.0 / 48000.0, true},
        {{48000.0, 24000.0, 100.0f, 1.5f, 50.0f}, 10500.0 / 48000.0, false},
        // Doubling the pitch at equal rates reads the input at half the rate in the same way.
        {{48000.0, 48000.0, 200.0f}, 18000.0 / 48000.0, false},
        // 44.1 kHz to 32 kHz: cut-off at 16 kHz.
        {{44100.0, 32000.0, 100.0f, 3.0f}, 20000.0 / 44100.0, false},
        // A higher output rate keeps the full band.
        {{44100.0, 176400.0}, 18000.0 / 44100.0, true},
        {{32000.0, 44100.0, 100.0f, 1.5f, 100.0f, 64, true}, 12000.0 / 32000.0, true},
    };
    for (const Case& c : cases)
    {
        const std::string context = describe(c.settings) + " tone " + std::to_string(c.frequency);
        SampleRateConversion converter;
        setUp(converter, 1, c.settings);
        const int inputLength = 4000;
        const Rows output = runInOneBlock(converter, Rows{sine(inputLength, c.frequency, 0.0)}, 1);

        // The same step as in the reference render. Dividing the filter length by it gives the
        // number of outputs affected by the priming zeros: 72 taps at a step of 2 is 36 outputs,
        // which are left out of the measurement.
        const double step = c.settings.pitchScale * c.settings.inputRate / (c.settings.outputRate * 100.0);
        const auto settle = static_cast<std::size_t>(std::ceil(lengthFor(c.settings) / step));
        ASSERT_GT(output[0].size(), 2 * settle) << context;
        double energy = 0.0;
        for (std::size_t i = settle; i < output[0].size(); ++i)
            energy += static_cast<double>(output[0][i]) * output[0][i];
        // A sine of amplitude 1 has a mean square of 0.5, so doubling the mean before the root
        // gives the amplitude, which equals the gain here.
        const double gain = std::sqrt(2.0 * energy / static_cast<double>(output[0].size() - settle));
        if (c.passes)
            EXPECT_NEAR(gain, 1.0, 2e-3) << context;
        else
            EXPECT_LT(gain, 1e-4) << context;
    }
}

// Compares the output with the sine at the exact and at the rounded-down position to tell the two
// modes apart.
TEST(SampleRateConversion, LinearInterpolationMovesFromTheLowerPhaseToTheExactPosition)
{
    // 44.1 kHz to 48 kHz with only four phases: without interpolation each output sample is the
    // filter's value at the position rounded down to a quarter sample; with it, the value at the
    // position itself.
    const double frequency = 2000.0 / 44100.0;
    const double step = 44100.0 / 48000.0;
    for (const bool interpolate : {false, true})
    {
        SampleRateConversion converter;
        setUp(converter, 1, Settings{44100.0, 48000.0, 100.0f, 1.5f, 100.0f, 4, interpolate});
        const Rows output = runInOneBlock(converter, Rows{sine(4000, frequency, 0.5)}, 1);
        ASSERT_GT(output[0].size(), 4000u);

        double exactError = 0.0;
        double quantisedError = 0.0;
        for (std::size_t i = 100; i < output[0].size(); ++i)
        {
            const double position = static_cast<double>(i) * step;
            const auto errorAt = [&](double t)
            { return std::abs(output[0][i] - std::sin(2.0 * pi * frequency * t + 0.5)); };
            // A position on a quarter sample may be rounded either way.
            const double below = std::floor(position * 4.0 * (1.0 - 1e-12)) / 4.0;
            const double above = std::floor(position * 4.0 * (1.0 + 1e-12)) / 4.0;
            exactError = std::max(exactError, errorAt(position));
            quantisedError = std::max(quantisedError, std::min(errorAt(below), errorAt(above)));
        }
        if (interpolate)
        {
            // The tone turns by about 0.071 radians per phase. A straight line between two such
            // points is off by at most about 0.071 squared / 8, or 0.0006.
            EXPECT_LT(exactError, 1e-3);
        }
        else
        {
            EXPECT_LT(quantisedError, 1e-6);
            // Rounding down by almost a whole phase shifts the sine by up to 0.071, so an error
            // this large proves that no interpolation took place.
            EXPECT_GT(exactError, 0.05);
        }
    }
}

TEST(SampleRateConversion, MatchesTheReferenceRenderForEveryBlockSplit)
{
    const Settings cases[] = {
        {44100.0, 176400.0, 100.0f, 1.5f, 100.0f, 4, false},
        {48000.0, 48000.0},
        {44100.0, 48000.0, 100.0f, 1.5f, 100.0f, 64, true},
        {44100.0, 48000.0, 100.0f, 1.5f, 100.0f, 64, false},
        {48000.0, 44100.0, 73.33f, 2.0f, 90.0f, 16, true},
        {48000.0, 32000.0, 100.0f, 1.0f, 90.0f, 64, false},
        {96000.0, 48000.0, 100.0f, 1.5f, 100.0f, 3, false},
        {22050.0, 96000.0, 100.0f, 3.0f, 100.0f, 7, true},
        {48000.0, 48000.0, 250.0f, 0.5f, 75.0f, 1, false},
    };
    std::mt19937 random(11);
    const int inputLength = 2500;
    const Rows input = randomRows(random, 2, inputLength);
    for (const Settings& s : cases)
    {
        const std::string context = describe(s);
        SampleRateConversion converter;
        setUp(converter, 2, s);
        // The reference is compared within a tolerance, but the split runs below must equal this
        // one bit for bit. The result may therefore not depend on where blocks end.
        const Rows whole = runInOneBlock(converter, input, 2);
        for (std::size_t channel = 0; channel < 2; ++channel)
            expectNear(whole[channel], referenceRender(input[channel], s), 1e-6, context);

        const std::vector<std::vector<int>> splits = {
            fixedBlocks(inputLength, 1), fixedBlocks(inputLength, 64), fixedBlocks(inputLength, 441),
            randomBlocks(random, inputLength, 300), randomBlocks(random, inputLength, 5)};
        for (const auto& blocks : splits)
        {
            // Brings back the primed queue and the starting position, without which each split
            // would continue from the samples left by the run before.
            converter.reset();
            EXPECT_EQ(runInBlocks(converter, input, blocks, 2), whole)
                << context << " in " << blocks.size() << " blocks";
        }
    }
}

// With bypass on, the rates no longer matter: 1500 input samples at 44.1 kHz to 176.4 kHz give
// 1466 samples, not four times as many, with the same delay as the filter.
TEST(SampleRateConversion, BypassPassesTheQueueOneToOne)
{
    for (const Settings& s :
         {Settings{44100.0, 176400.0}, Settings{48000.0, 48000.0}, Settings{48000.0, 96000.0}})
    {
        SampleRateConversion converter;
        setUp(converter, 2, s);
        const int length = lengthFor(s);
        std::mt19937 random(3);
        const Rows input = randomRows(random, 2, 1500);
        const Rows output = runInBlocks(converter, input, randomBlocks(random, 1500, 400), 2, true);
        for (std::size_t channel = 0; channel < 2; ++channel)
            EXPECT_EQ(output[channel], leadingZerosThen(length / 2, input[channel],
                                                        static_cast<std::size_t>(1500 - (length / 2 + 1))))
                << describe(s);
    }
}

TEST(SampleRateConversion, PitchScaleZeroGivesNoOutputAndKeepsOnlyTheFilterWindow)
{
    // The parameter has two decimals, and 0.004 is less than half of its smallest step, so it is
    // expected to behave like 0.
    for (const float pitch : {0.0f, 0.004f})
        for (const bool bypassed : {false, true})
        {
            const std::string context = std::to_string(pitch) + (bypassed ? " bypassed" : "");
            SampleRateConversion converter;
            setUp(converter, 2, Settings{48000.0, 48000.0, pitch});
            EXPECT_EQ(converter.getProcessingDetails().rateRatio, 0.0) << context;
            EXPECT_EQ(converter.getProcessingDetails().latency, 37) << context;

            std::mt19937 random(9);
            const Rows input = randomRows(random, 2, 20 * 512);
            EXPECT_EQ(runInBlocks(converter, input, fixedBlocks(20 * 512, 512), 2, bypassed), Rows(2))
                << context;

            // Back at 100 %, the queue holds just the last L + 1 = 73 samples of what came before.
            converter.setParameterValue(Index::pitchScaleIndex, 100.0f, nullptr, false);
            const Rows next = randomRows(random, 2, 512);
            const Rows output = runInOneBlock(converter, next, 2, bypassed);
            for (std::size_t channel = 0; channel < 2; ++channel)
            {
                std::vector<float> expected(input[channel].end() - 73, input[channel].end());
                // 73 old and 512 new samples are queued and 73 stay behind. The output is the 73
                // old samples and the first 439 new ones.
                expected.insert(expected.end(), next[channel].begin(), next[channel].end() - 73);
                EXPECT_EQ(output[channel], expected) << context;
            }
        }
}

TEST(SampleRateConversion, UnusableRatesGiveNoOutput)
{
    struct Case
    {
        double inputRate;
        double outputRate;
    };
    // The last case has a step longer than any queue can be.
    const Case cases[] = {{0.0, 48000.0},      {48000.0, 0.0}, {nan, 48000.0},
                          {48000.0, nan},      {-1.0, -1.0},   {infinity, 48000.0},
                          {48000.0, infinity}, {0.0, 0.0},     {48000.0, 1e-300}};

    // Before prepare both rates are 0.
    SampleRateConversion unprepared;
    EXPECT_TRUE(unprepared.process(Signal(2, 256, 0.5), false).isEmpty());
    EXPECT_EQ(unprepared.getProcessingDetails().rateRatio, 0.0);
    // Without an input rate the filter has no taps, and 0 / 2 + 1 leaves a latency of 1.
    EXPECT_EQ(unprepared.getProcessingDetails().latency, 1);

    for (const Case& c : cases)
    {
        const std::string context = std::to_string(c.inputRate) + " -> " + std::to_string(c.outputRate);
        SampleRateConversion converter;
        ASSERT_TRUE(converter.prepare(makeFormat(2, c.inputRate), makeFormat(2, c.outputRate))) << context;
        for (int block = 0; block < 10; ++block)
        {
            EXPECT_TRUE(converter.process(Signal(2, 512, 0.5), false).isEmpty()) << context;
            EXPECT_TRUE(converter.process(Signal(2, 512, 0.5), true).isEmpty()) << context;
        }
        const ProcessingDetails details = converter.getProcessingDetails();
        EXPECT_EQ(details.rateRatio, 0.0) << context;
        EXPECT_GE(details.latency, 1) << context;

        // Usable rates make it work again.
        ASSERT_TRUE(converter.prepare(makeFormat(2, 48000.0), makeFormat(2, 48000.0)));
        // 475 samples is the count for a freshly primed queue, so nothing of the blocks fed at the
        // unusable rates may remain in it.
        EXPECT_EQ(converter.process(Signal(2, 512, 0.5), false).getLength(), 512 - 37) << context;
    }
}

// The format decides the number of output channels. Format channels missing from the input come
// out silent at full length, and input channels beyond the format are ignored.
TEST(SampleRateConversion, InputChannelsOutsideTheFormatAreNotRead)
{
    struct Case
    {
        Settings settings;
        int formatChannels;
        int inputChannels;
    };
    const Case cases[] = {{{44100.0, 176400.0, 100.0f, 1.5f, 100.0f, 4}, 2, 1},
                          {{44100.0, 176400.0, 100.0f, 1.5f, 100.0f, 4}, 1, 3},
                          {{44100.0, 48000.0, 100.0f, 1.5f, 100.0f, 64, true}, 4, 2},
                          {{48000.0, 48000.0}, 2, 1}};
    for (const Case& c : cases)
    {
        const std::string context = describe(c.settings) + " format " + std::to_string(c.formatChannels) +
                                    " input " + std::to_string(c.inputChannels);
        SampleRateConversion converter;
        setUp(converter, c.formatChannels, c.settings);
        std::mt19937 random(21);
        const Rows input = randomRows(random, c.inputChannels, 1000);
        // The queue restarts without the priming zeros when the channel count changes.
        const Rows output = runInOneBlock(converter, input, c.formatChannels);
        ASSERT_EQ(output.size(), static_cast<std::size_t>(c.formatChannels)) << context;
        // Needed for its length only, which the silent channels must share with the others.
        const std::vector<Expected> expected = referenceRender(input[0], c.settings, false);
        for (std::size_t channel = 0; channel < output.size(); ++channel)
            if (channel < input.size())
                expectNear(output[channel], referenceRender(input[channel], c.settings, false), 1e-6,
                           context);
            else
                EXPECT_EQ(output[channel], std::vector<float>(expected.size(), 0.0f)) << context;
    }
}

// Prepare must reject the formats before it changes anything. The refused call sits between two
// halves of a signal, and their joined output must equal that of a converter that was never
// disturbed.
TEST(SampleRateConversion, PrepareWithDifferentChannelCountsKeepsThePreviousState)
{
    SampleRateConversion reference;
    SampleRateConversion converter;
    setUpAsTruePeakMeter(reference, 2, 44100.0);
    setUpAsTruePeakMeter(converter, 2, 44100.0);
    std::mt19937 random(2);
    const Rows input = randomRows(random, 2, 1000);
    const Rows expected = runInBlocks(reference, input, {500, 500}, 2);

    const Rows first = runInBlocks(converter, input, {500}, 2);
    EXPECT_FALSE(converter.prepare(makeFormat(1, 48000.0), makeFormat(2, 48000.0)));
    EXPECT_EQ(converter.getOutputFormat().getSampleRate(), 176400.0);
    EXPECT_EQ(converter.getProcessingDetails().rateRatio, 4.0);
    Rows rest(2);
    for (std::size_t channel = 0; channel < 2; ++channel)
        rest[channel].assign(input[channel].begin() + 500, input[channel].end());
    const Rows second = runInBlocks(converter, rest, {500}, 2);
    for (std::size_t channel = 0; channel < 2; ++channel)
    {
        std::vector<float> joined = first[channel];
        joined.insert(joined.end(), second[channel].begin(), second[channel].end());
        EXPECT_EQ(joined, expected[channel]);
    }
}

// With L = 0 there is no priming and one sample is kept back, so 12 inputs leave 11 to read. That
// is about 44 outputs at 100 % and 440000 at 0.01 %; the tolerance of 2 allows for rounding of the
// position.
TEST(SampleRateConversion, AFilterShorterThanOneSampleGivesSilence)
{
    // 0.1 ms at 4 kHz rounds to no taps at all.
    for (const float pitch : {100.0f, 0.01f})
        for (const bool interpolate : {false, true})
        {
            const Settings s{4000.0, 16000.0, pitch, 0.1f, 100.0f, 4096, interpolate};
            SampleRateConversion converter;
            setUp(converter, 1, s);
            EXPECT_EQ(converter.getProcessingDetails().latency, 1);
            const Rows output = runInBlocks(converter, Rows{ramp(12)}, fixedBlocks(12, 5), 1);
            const double step = pitch * 4000.0 / (16000.0 * 100.0);
            EXPECT_NEAR(static_cast<double>(output[0].size()), 11.0 / step, 2.0);
            EXPECT_EQ(output[0], std::vector<float>(output[0].size(), 0.0f));
        }
}

TEST(SampleRateConversion, ParameterChangesTakeEffectAtTheNextBlock)
{
    SampleRateConversion converter;
    setUp(converter, 1, Settings{48000.0, 48000.0});
    converter.setParameterValue(Index::filterLengthIndex, 3.0f, nullptr, true);
    // Still the latency for 72 taps. The new length of 144 is taken up by the next process call,
    // which raises it to 144 / 2 + 1 = 73.
    EXPECT_EQ(converter.getProcessingDetails().latency, 37);
    converter.process(Signal(1, 64, 0.0), false);
    EXPECT_EQ(converter.getProcessingDetails().latency, 73);

    // A reset primes the queue for the new length.
    converter.reset();
    const Rows output = runInOneBlock(converter, Rows{ramp(200)}, 1);
    EXPECT_EQ(output[0], leadingZerosThen(72, ramp(200), 200 - 73));
}

TEST(SampleRateConversion, SteadyStateProcessingMakesNoSystemAllocation)
{
    SampleRateConversion converter;
    setUpAsTruePeakMeter(converter, 2, 48000.0);
    std::mt19937 random(4);
    const Signal window = makeSignal(randomRows(random, 2, 960));
    // Warm-up: the first blocks are left out of the count, since the queue and the pool may still
    // have to grow to their working size.
    for (int block = 0; block < 8; ++block)
        converter.process(window, false);

    auto& pool = AlignedMemoryPool::getInstance();
    // The pool is shared by the whole process, so only the difference between two readings says
    // anything about this loop.
    const auto before = pool.getStatistics();
    // In the steady state each block leaves as many samples queued as it found, so the output is
    // exactly four times the input.
    for (int block = 0; block < 50; ++block)
        EXPECT_EQ(converter.process(window, false).getLength(), 4 * 960);
    const auto after = pool.getStatistics();
    EXPECT_EQ(after.systemAllocations, before.systemAllocations);
    // Shows that the loop did ask the pool for memory; without this, the equality above could hold
    // simply because the pool was not used.
    EXPECT_GT(after.requests, before.requests);
}

TEST(SampleRateConversion, ParametersMayChangeOnAnotherThreadWhileItProcesses)
{
    SampleRateConversion converter;
    setUpAsTruePeakMeter(converter, 2, 48000.0);
    std::atomic<bool> done{false};
    // The thread holds references to the converter and the flag, so it must be joined before
    // either goes out of scope.
    std::thread setter(
        [&converter, &done]
        {
            // Alternates pitch, phase count and interpolation, with an occasional reset, so that
            // the processing thread meets changing combinations of them.
            for (int i = 0; !done.load(); ++i)
            {
                converter.setParameterValue(Index::pitchScaleIndex, i % 2 == 0 ? 50.0f : 100.0f, nullptr,
                                            true);
                converter.setParameterValue(Index::upSamplingFactorIndex, static_cast<float>(1 + i % 8),
                                            nullptr, true);
                converter.setParameterValue(Index::linearInterpolationIndex, static_cast<float>(i % 2),
                                            nullptr, true);
                if (i % 16 == 0)
                    converter.reset();
                (void)converter.getProcessingDetails();
                std::this_thread::yield();
            }
        });
    const Signal block(2, 256, 0.25);
    for (int i = 0; i < 300; ++i)
    {
        const Signal output = converter.process(block, false);
        // The output length depends on which settings a block happened to see and on resets, so
        // only the channel count can be checked.
        if (!output.isEmpty())
        {
            EXPECT_EQ(output.getNumChannels(), 2);
        }
    }
    done.store(true);
    setter.join();
}

} // namespace
