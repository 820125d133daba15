#include "engine/analysis/LevelMeasurement.h"

#include "engine/analysis/AnalysisTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

using namespace velk::audio;
using analysistest::constantBlock;
using analysistest::makeBlock;
using analysistest::sineBlock;

constexpr double rate = 48000.0;
constexpr int window = 960;

double toDecibels(float level)
{
    return 20.0 * std::log10(static_cast<double>(level));
}

ChannelFormat stereoAt(double sampleRate)
{
    ChannelFormat format;
    format.setDefaultLayout(2);
    format.setSampleRate(sampleRate);
    return format;
}

/** A stereo measurement at 48 kHz with 20 ms windows. */
struct Meter
{
    explicit Meter(int oversampling)
    {
        measurement.setOversampling(oversampling);
        measurement.prepare(stereoAt(rate), window);
    }

    /** Measures windows of a signal, sample n of the whole stream at n = start + i; returns the last
        answer. */
    bool feed(int windows, const std::function<float(int)>& value)
    {
        bool running = false;
        for (int k = 0; k < windows; ++k, position += window)
            running = measurement.measure(makeBlock(2, window, position, value));
        return running;
    }

    LevelMeasurement measurement;
    int position = 0;
};

TEST(LevelMeasurement, ReadsPeakAndRmsOfSteadySignalsInSamplePeakMode)
{
    const double pi = 3.14159265358979323846;
    struct Row
    {
        const char* what;
        std::function<float(int)> value;
        double peakDecibels;
        float rms;
    };
    // 1 kHz at 48 kHz puts a sample on every crest.
    const Row rows[] = {
        {"half-scale sine", [=](int n) { return static_cast<float>(0.5 * std::sin(2.0 * pi * n / 48.0)); },
         -6.02, 0.5f},
        {"full-scale sine", [=](int n) { return static_cast<float>(std::sin(2.0 * pi * n / 48.0)); }, 0.0,
         1.0f},
        {"full-scale square", [](int n) { return n % 48 < 24 ? 1.0f : -1.0f; }, 0.0, std::sqrt(2.0f)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Meter meter(1);
        EXPECT_TRUE(meter.feed(1, row.value));
        EXPECT_NEAR(toDecibels(meter.measurement.getLevels().peak[0]), row.peakDecibels, 0.005)
            << "the first window shows the peak at once";
        meter.feed(20, row.value);
        const auto levels = meter.measurement.getLevels();
        for (std::size_t channel = 0; channel < 2; ++channel)
        {
            EXPECT_NEAR(toDecibels(levels.peak[channel]), row.peakDecibels, 0.005);
            EXPECT_NEAR(toDecibels(levels.held[channel]), row.peakDecibels, 0.005);
            EXPECT_NEAR(levels.rms[channel], row.rms, 1e-3f);
        }
        EXPECT_NEAR(toDecibels(levels.overallMaximum), row.peakDecibels, 0.005);
    }
}

TEST(LevelMeasurement, TruePeakFindsTheCrestBetweenSamples)
{
    // A sine at a quarter of the sample rate with a phase of 45 degrees: every sample lies at
    // ±0.7071, 3 dB below the crests.
    const auto sine = [](int n)
    { return static_cast<float>(std::sin(0.5 * 3.14159265358979323846 * n + 0.785398)); };
    Meter samplePeak(1);
    Meter truePeak(4);
    samplePeak.feed(10, sine);
    truePeak.feed(10, sine);
    const double sampleReading = toDecibels(samplePeak.measurement.getLevels().peak[0]);
    const double trueReading = toDecibels(truePeak.measurement.getLevels().peak[0]);
    EXPECT_NEAR(sampleReading, -3.01, 0.01);
    EXPECT_NEAR(trueReading, 0.0, 0.1);
    EXPECT_NEAR(trueReading - sampleReading, 3.01, 0.1);
    EXPECT_EQ(truePeak.measurement.getOversampling(), 4);
}

// A second of a full-scale sine, then silence: the displays fall by 48 dB a second (0.96 dB a window)
// and the held peak stays for the hold time of 3 s (150 windows), then drops to the silence it
// holds; the meter keeps running until the falling bars have reached silence too.
TEST(LevelMeasurement, FallsAtTheDropRateAndHoldsForTheHoldTime)
{
    Meter meter(1);
    const auto sine = [](int n)
    { return static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * n / 48.0)); };
    meter.feed(50, sine);

    struct Step
    {
        int silentWindows; // in total so far
        double fallDecibels;
        float held;
        bool running;
    };
    const Step timeline[] = {
        {1, -0.96, 1.0f, true},      {25, -24.0, 1.0f, true},   {50, -48.0, 1.0f, true},
        {149, -143.04, 1.0f, true},  {150, -144.0, 0.0f, true}, {208, -199.68, 0.0f, true},
        {209, -200.64, 0.0f, false},
    };
    int silent = 0;
    for (const Step& step : timeline)
    {
        SCOPED_TRACE(testing::Message() << step.silentWindows << " silent windows");
        const bool running = meter.feed(step.silentWindows - silent, [](int) { return 0.0f; });
        silent = step.silentWindows;
        const auto levels = meter.measurement.getLevels();
        EXPECT_NEAR(toDecibels(levels.peak[0]), step.fallDecibels, 0.01);
        EXPECT_NEAR(toDecibels(levels.rms[1]), step.fallDecibels, 0.01);
        EXPECT_EQ(levels.held[0], step.held);
        EXPECT_EQ(running, step.running);
    }
    EXPECT_EQ(meter.measurement.getLevels().overallMaximum, 1.0f);
    meter.measurement.clearMaximum();
    EXPECT_EQ(meter.measurement.getLevels().overallMaximum, 0.0f);
}

TEST(LevelMeasurement, HoldTimeAndDropRateEdges)
{
    // A hold time of 0 holds nothing beyond the current window.
    Meter meter(1);
    meter.measurement.setPeakHoldTime(0.0f);
    meter.feed(3, [](int) { return 0.8f; });
    meter.feed(1, [](int) { return 0.1f; });
    EXPECT_FLOAT_EQ(meter.measurement.getLevels().held[0], 0.1f);
    meter.measurement.setPeakHoldTime(std::numeric_limits<float>::quiet_NaN());
    meter.feed(1, [](int) { return 0.2f; });
    EXPECT_FLOAT_EQ(meter.measurement.getLevels().held[0], 0.2f) << "nor does a hold time that is no number";

    // A drop rate of 0 (or below, or no number) freezes the displays at their highest value.
    for (const float dropRate : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        Meter frozen(1);
        frozen.measurement.setDropRate(dropRate);
        frozen.feed(2, [](int) { return 0.8f; });
        frozen.feed(20, [](int) { return 0.0f; });
        EXPECT_FLOAT_EQ(frozen.measurement.getLevels().peak[0], 0.8f) << dropRate;
    }
}

TEST(LevelMeasurement, TheInvertedMeterFollowsMinima)
{
    Meter meter(1);
    meter.measurement.setInverted(true);
    meter.measurement.reset();
    const auto levels = meter.measurement.getLevels();
    EXPECT_EQ(levels.peak, (std::vector<float>{1.0f, 1.0f}));
    EXPECT_EQ(levels.rms, (std::vector<float>{1.0f, 1.0f}));
    EXPECT_EQ(levels.held, (std::vector<float>{1.0f, 1.0f}));

    EXPECT_TRUE(meter.feed(1, [](int) { return -0.25f; }));
    EXPECT_FLOAT_EQ(meter.measurement.getLevels().peak[0], 0.25f) << "smaller values are taken at once";
    EXPECT_TRUE(meter.feed(1, [](int) { return 0.5f; }));
    const float e = static_cast<float>(std::pow(10.0, -0.048));
    EXPECT_NEAR(meter.measurement.getLevels().peak[0], 0.5f * (1.0f - e) + 0.25f * e, 1e-6f)
        << "larger ones are approached at the drop rate";
    EXPECT_FLOAT_EQ(meter.measurement.getLevels().held[0], 0.25f) << "the held level is the smallest";
    EXPECT_TRUE(meter.feed(300, [](int) { return 0.0f; })) << "never lets the analyser go idle";
}

TEST(LevelMeasurement, AnyBlockIsSafeToMeasure)
{
    Meter meter(4);
    meter.feed(2, [](int) { return 0.5f; });

    // Fewer, then more channels than prepared: the measurement follows the blocks.
    EXPECT_TRUE(meter.measurement.measure(constantBlock(1, window, 0.5f)));
    EXPECT_EQ(meter.measurement.getNumChannels(), 1);
    EXPECT_EQ(meter.measurement.getLevels().peak.size(), 1u);
    for (int k = 0; k < 3; ++k)
        meter.measurement.measure(sineBlock(3, window, k * window, 0.5f, 0.01));
    EXPECT_EQ(meter.measurement.getNumChannels(), 3);
    const auto levels = meter.measurement.getLevels();
    ASSERT_EQ(levels.held.size(), 3u);
    EXPECT_NEAR(levels.held[2], 0.5f, 0.01f);

    // Empty blocks change nothing; broken samples leave finite levels.
    meter.measurement.measure(Signal());
    meter.measurement.measure(Signal(3, 0));
    EXPECT_EQ(meter.measurement.getLevels().held, levels.held);
    auto broken = constantBlock(3, window, 0.5f);
    broken.getWritePointer(0)[10] = std::numeric_limits<float>::quiet_NaN();
    broken.getWritePointer(1)[10] = std::numeric_limits<float>::infinity();
    Meter samplePeak(1);
    samplePeak.measurement.measure(broken);
    samplePeak.feed(3, [](int) { return 0.25f; });
    for (const float level : samplePeak.measurement.getLevels().peak)
        EXPECT_TRUE(std::isfinite(level));

    // Without a sample rate nothing is measured and nothing prepared.
    LevelMeasurement unprepared;
    unprepared.prepare(stereoAt(0.0), 0);
    EXPECT_FALSE(unprepared.measure(constantBlock(2, window, 0.5f)));
    EXPECT_EQ(unprepared.getLevels().peak, (std::vector<float>{0.0f, 0.0f}));
    unprepared.setOversampling(1);
    EXPECT_FALSE(unprepared.measure(constantBlock(2, window, 0.5f)));
}

} // namespace
