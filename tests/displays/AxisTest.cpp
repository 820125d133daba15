#include "displays/Axis.h"
#include "editor/DarkTheme.h"
#include "engine/core/LogarithmicValueMapping.h"

#include "support/ComponentSnapshot.h"
#include "support/PixelProbes.h"
#include "support/ScopedDefaultLookAndFeel.h"
#include "support/SyntheticMouse.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{

const juce::String minusInfinity = juce::String("-") + juce::String(juce::CharPointer_UTF8("\xe2\x88\x9e"));

/** An axis whose fonts resolve as in the plug-in: the dark theme is the default look. */
class AxisTest : public ::testing::Test
{
protected:
    static std::shared_ptr<velk::BaseValueMapping> logarithmic()
    {
        return std::make_shared<velk::LogarithmicValueMapping>();
    }

    static std::vector<juce::String> labelsOf(const Axis& axis)
    {
        std::vector<juce::String> labels;
        for (const auto& tick : axis.getTicks())
            labels.push_back(tick.label);
        return labels;
    }

    DarkTheme theme;
    ScopedDefaultLookAndFeel defaultLook{theme};
};

/** The product's frequency axis: below the equaliser display, logarithmic, from 20 Hz to half the
    sample rate. */
void makeFrequencyAxis(Axis& axis, int width, double maxFrequency)
{
    axis.setSide(Axis::bottomSide);
    axis.setValueMapping(std::make_shared<velk::LogarithmicValueMapping>());
    axis.setSize(width, 40);
    axis.setRange({20.0, maxFrequency});
}

} // namespace

TEST_F(AxisTest, BuildsLinearAndLogarithmicTickTables)
{
    struct Row
    {
        const char* what;
        int side, width, height;
        bool logarithmic;
        Axis::Range range;
        std::vector<juce::String> labels;
    };
    const Row rows[] = {
        // 2 × 12 / 224 of the height apart: 1, 2 and 5 dB are too close, 10 dB is not.
        {"level axis",
         Axis::leftSide,
         44,
         224,
         false,
         {-60.0, 0.0},
         {"-60", "-50", "-40", "-30", "-20", "-10", "0"}},
        {"short level axis", Axis::leftSide, 44, 100, false, {-60.0, 0.0}, {"-60", "-40", "-20", "0"}},
        {"fractions",
         Axis::rightSide,
         40,
         224,
         false,
         {0.0, 1.0},
         {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
        // The first step at 20 Hz is 50 Hz: the ticks start at 50 Hz, not at 0 Hz (no logarithm).
        {"frequency axis at 720 wide",
         Axis::bottomSide,
         456,
         40,
         true,
         {20.0, 24000.0},
         {"50", "200", "500", "2000", "5000", "20000"}},
        {"frequency axis at 1020 wide",
         Axis::bottomSide,
         756,
         40,
         true,
         {20.0, 24000.0},
         {"20", "40", "100", "200", "400", "1000", "2000", "4000", "10000", "20000"}},
        {"frequency axis at 96 kHz",
         Axis::bottomSide,
         456,
         40,
         true,
         {20.0, 48000.0},
         {"50", "200", "500", "2000", "5000", "20000"}},
    };
    for (const auto& row : rows)
    {
        Axis axis;
        axis.setSide(row.side);
        if (row.logarithmic)
            axis.setValueMapping(logarithmic());
        axis.setSize(row.width, row.height);
        axis.setRange(row.range);
        EXPECT_EQ(labelsOf(axis), row.labels) << row.what;
    }

    Axis level;
    level.setSize(44, 224);
    level.setRange({-60.0, 0.0});
    const std::vector<float> sixths{0.0f, 1.0f / 6, 2.0f / 6, 3.0f / 6, 4.0f / 6, 5.0f / 6, 1.0f};
    const auto positions = level.getTickPositions();
    ASSERT_EQ(positions.size(), sixths.size());
    for (size_t i = 0; i < sixths.size(); ++i)
        EXPECT_NEAR(positions[i], sixths[i], 1.0e-6f);

    // Ten decades of the logarithm: 200 Hz lies at log(200 / 20) / log(24000 / 20).
    Axis frequency;
    makeFrequencyAxis(frequency, 456, 24000.0);
    EXPECT_NEAR(frequency.getTickPositions()[1], std::log10(10.0) / std::log10(1200.0), 1.0e-6);
}

TEST_F(AxisTest, FormatsLabelsWithTheDecimalsOfTheStep)
{
    struct Row
    {
        double value, step;
        const char* text;
    };
    const Row rows[] = {
        {2.5, 0.5, "2.5"},
        {-2.5, 5.0, "-3"},
        {-4.5, 1.0, "-5"},
        {1000.0, 200.0, "1000"},
        {0.25, 0.05, "0.25"},
        {-0.0, 0.1, "0.0"},
        {-0.01, 0.1, "0.0"},
        {-0.3, 1.0, "0"},
        {7.0, 0.0, "7"}, // no step: no decimals
        {12.0, std::numeric_limits<double>::quiet_NaN(), "12"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Axis::formatTickLabel(row.value, row.step), juce::String(row.text))
            << row.value << " with step " << row.step;
}

TEST_F(AxisTest, ThinsCustomLabelsWhereTheyWouldOverlap)
{
    // 120 pixels high: labels 2 × 12 / 120 = 0.2 apart at least; the earlier label wins.
    Axis axis;
    axis.setSize(40, 120);
    axis.setCustomTicks({{"a", 0.0f}, {"b", 0.05f}, {"c", 0.5f}, {"d", 0.69f}, {"e", 0.71f}});
    EXPECT_EQ(axis.getTickMode(), AxisTickMode::custom);
    EXPECT_EQ(labelsOf(axis), (std::vector<juce::String>{"a", "c", "e"}));

    // The product's gain axis, 192 pixels high, with the equaliser's labels every 2 dB.
    Axis gain;
    gain.setSize(36, 192);
    Axis::TickList twelfths;
    for (int k = 0; k <= 12; ++k)
        twelfths.push_back({juce::String(-12 + 2 * k), static_cast<float>(k) / 12.0f});
    gain.setCustomTicks(twelfths);
    EXPECT_EQ(labelsOf(gain), (std::vector<juce::String>{"-12", "-8", "-4", "0", "4", "8", "12"}));

    // Horizontal: 2.5 widths of the widest label apart.
    Axis horizontal;
    horizontal.setSide(Axis::bottomSide);
    horizontal.setSize(200, 30);
    const auto wide = juce::Font(12.0f).getStringWidthFloat("10000");
    const auto spacing = 2.5f * wide / 200.0f;
    horizontal.setCustomTicks({{"1", 0.0f}, {"10000", spacing * 0.9f}, {"2", spacing * 1.1f}});
    EXPECT_EQ(labelsOf(horizontal), (std::vector<juce::String>{"1", "2"}));
}

TEST_F(AxisTest, LabelsDecibelsOnAnAmplitudeRange)
{
    // Both signs, 200 pixels high (spacing 0.12): minus infinity at the centre, then each side from
    // the centre outwards.
    Axis axis;
    axis.setSize(40, 200);
    axis.setCustomTicks({{"gone", 0.5f}});
    axis.setRange({-1.0, 1.0});
    axis.setTickMode(AxisTickMode::decibel);
    EXPECT_EQ(labelsOf(axis),
              (std::vector<juce::String>{minusInfinity, "-12", "-6", "-2", "-12", "-6", "-2"}));
    const auto positions = axis.getTickPositions();
    EXPECT_FLOAT_EQ(positions[0], 0.5f);
    EXPECT_LT(positions[1], 0.5f) << "negative amplitudes lie below the centre";
    EXPECT_GT(positions[4], 0.5f);
    EXPECT_NEAR(positions[2], (1.0 - std::pow(10.0, -6.0 / 20.0)) / 2.0, 1.0e-6);

    // One sign: whole decibels from the quiet end, spaced out.
    axis.setRange({0.001, 1.0});
    EXPECT_EQ(labelsOf(axis), (std::vector<juce::String>{"-60", "-18", "-12", "-8", "-5", "-3", "-1"}));
    axis.setRange({-1.0, -0.001});
    const auto negative = labelsOf(axis);
    ASSERT_FALSE(negative.empty());
    EXPECT_EQ(negative.front(), "0") << "-1 is 0 dB at the bottom";
    EXPECT_EQ(axis.getTickPositions().front(), 0.0f);

    // The mode's labels replace the custom ones, which it clears.
    axis.setTickMode(AxisTickMode::custom);
    EXPECT_TRUE(axis.getTicks().empty());
}

TEST_F(AxisTest, DegenerateRangesAndSizesBuildAndPaintNothing)
{
    struct Row
    {
        const char* what;
        int width, height;
        Axis::Range range;
        bool logarithmic;
    };
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {"min = max", 44, 224, {5.0, 5.0}, false},
        {"max < min", 44, 224, {0.0, -60.0}, false},
        {"no width", 0, 224, {-60.0, 0.0}, false},
        {"no height", 44, 0, {-60.0, 0.0}, false},
        {"infinite", 44, 224, {-inf, 0.0}, false},
        {"not a number", 44, 224, {nan, 1.0}, false},
        {"logarithm of 0", 456, 40, {0.0, 24000.0}, true},
        {"logarithm of negatives", 456, 40, {-20.0, 24000.0}, true},
        {"below the resolution of doubles", 44, 224, {1.0e20, 1.0e20 + 1.0}, false},
    };
    for (const auto mode : {AxisTickMode::linear, AxisTickMode::decibel})
        for (const auto& row : rows)
        {
            if (row.logarithmic && mode == AxisTickMode::decibel)
                continue; // decibel labels lie on a linear amplitude range
            Axis axis;
            axis.setTitle("Title");
            if (row.logarithmic)
                axis.setValueMapping(logarithmic());
            axis.setSize(row.width, row.height);
            axis.setRange(row.range);
            axis.setTickMode(mode);
            EXPECT_TRUE(axis.getTicks().empty()) << row.what << ", mode " << static_cast<int>(mode);
        }

    // Nothing at all is painted, the title neither, while max is not above min.
    Axis axis;
    axis.setTitle("Output level (dB)");
    axis.setSize(44, 224);
    axis.setCustomTicks({{"0", 0.0f}, {"1", 1.0f}});
    for (const Axis::Range range : {Axis::Range{1.0, 1.0}, Axis::Range{1.0, 0.0}})
    {
        axis.setRange(range);
        const auto image = renderSnapshot(axis, "axis-degenerate");
        EXPECT_EQ(countPixels(image, image.getBounds(), [](juce::Colour c) { return c.getAlpha() > 0; }), 0);
    }
}

TEST_F(AxisTest, TicksIncreaseStayInRangeAndKeepTheirSpacingForAnyRangeAndSize)
{
    // Random ranges over 24 decades, linear and logarithmic mappings, both orientations, sizes from
    // 1 to 2000 pixels; the walks must end however odd the case (the watchdog ends the process
    // otherwise).
    const Watchdog watchdog("tick generation", std::chrono::seconds(60));
    std::mt19937 random(20);
    std::uniform_real_distribution<double> exponent(-12.0, 12.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const float digitWidth = juce::Font(12.0f).getStringWidthFloat("0");

    for (int trial = 0; trial < 2000; ++trial)
    {
        const bool isLogarithmic = (trial & 1) != 0;
        const bool vertical = (trial & 2) != 0;
        const int width = 1 + static_cast<int>(random() % 2000);
        const int height = 1 + static_cast<int>(random() % 2000);
        Axis::Range range;
        if (isLogarithmic)
        {
            range.min = std::pow(10.0, exponent(random));
            range.max = range.min * std::pow(10.0, 8.0 * unit(random));
        }
        else
        {
            // Spans down to a billionth of the values, well above the resolution of doubles.
            range.min = std::pow(10.0, exponent(random)) * (2.0 * unit(random) - 1.0);
            range.max = range.min + std::abs(range.min) * std::pow(10.0, 12.0 * unit(random) - 9.0) + 1.0e-12;
        }

        Axis axis;
        axis.setSide(vertical ? Axis::leftSide : Axis::bottomSide);
        if (isLogarithmic)
            axis.setValueMapping(logarithmic());
        axis.setSize(width, height);
        axis.setRange(range);

        // Labels lie at least the minimum spacing apart: 2 × 12 pixels of the height, or 2.5
        // widths of the wider end label (at least one digit) of the width. Logarithmic steps grow
        // along the axis, and a tick may land on the next multiple of a doubled step: 50, then 100
        // where the step at 50 had to reach 150, log 2 / log 3 of the spacing.
        const double spacing = vertical ? 24.0 / height : 2.5 * digitWidth / width;
        const double keep = isLogarithmic ? std::log10(2.0) / std::log10(3.0) - 1.0e-4 : 1.0 - 1.0e-4;
        const auto positions = axis.getTickPositions();
        const auto context = [&]
        {
            return ::testing::Message()
                   << "trial " << trial << ": " << range.min << " .. " << range.max << ", " << width << " x "
                   << height << (isLogarithmic ? ", logarithmic" : "") << (vertical ? ", vertical" : "");
        };
        for (size_t i = 0; i < positions.size(); ++i)
        {
            ASSERT_GE(positions[i], 0.0f) << context();
            ASSERT_LE(positions[i], 1.0f) << context();
            if (i > 0)
            {
                ASSERT_GE(positions[i] - positions[i - 1], keep * spacing) << context() << ", tick " << i;
            }
        }
    }

    // Extremes of the double range and of the sizes, in every tick mode: they only have to end.
    const double extremes[] = {0.0, 1.0e-308, 1.0e-30, 1.0, 1.0e30, 1.0e308, -1.0e308, -1.0e-300};
    for (const double low : extremes)
        for (const double high : extremes)
            for (const int size : {1, 2, 60, 4000})
                for (const bool isLogarithmic : {false, true})
                    for (const auto mode : {AxisTickMode::linear, AxisTickMode::decibel})
                    {
                        Axis axis;
                        if (isLogarithmic)
                            axis.setValueMapping(logarithmic());
                        axis.setSize(size, size);
                        axis.setTickMode(mode);
                        axis.setRange({low, high});
                        EXPECT_LE(axis.getTicks().size(), 1024u);
                    }
}

TEST_F(AxisTest, PaintsTicksLabelsAndTitleOnItsSide)
{
    // Tick lines end at the plot's edge; labels sit beside them, away from the plot.
    const juce::Colour text(0xffc3c6cc);
    const auto isText = [text](juce::Colour c)
    { return c.getAlpha() > 100 && coloursNear(c.withAlpha(1.0f), text, 40); };

    Axis level;
    level.setSize(44, 224);
    level.setLookAndFeel(&theme);
    level.setRange({-60.0, 0.0});
    level.setTitle("Output level (dB)");
    const auto image = renderSnapshot(level, "axis-level");
    // 0 dB at y = 17 and -60 dB at y = 224 - 17: tick lines from x 38 to 44 there, nothing between.
    for (const int y : {17, 207})
    {
        EXPECT_GT(countPixels(image, {38, y - 1, 6, 2}, [](juce::Colour c) { return c.getAlpha() > 20; }), 4)
            << y;
        EXPECT_GT(countPixels(image, {16, y - 6, 20, 12}, isText), 5)
            << "the label left of the tick at " << y;
    }
    EXPECT_EQ(countPixels(image, {38, 20, 6, 8}, [](juce::Colour c) { return c.getAlpha() > 0; }), 0);
    EXPECT_GT(countPixels(image, {0, 70, 16, 84}, isText), 40) << "the title turned along the left edge";
    EXPECT_EQ(countPixels(image, {0, 0, 16, 40}, isText), 0) << "the title is centred";
    level.setLookAndFeel(nullptr);

    // Below a plot: ticks hang from the top edge, labels below them, the title at the bottom.
    Axis frequency;
    makeFrequencyAxis(frequency, 456, 24000.0);
    frequency.setLookAndFeel(&theme);
    frequency.setTitle("Frequency (Hz)");
    const auto below = renderSnapshot(frequency, "axis-frequency-720");
    const int x200 = juce::roundToInt(17.0f + (456.0f - 34.0f) * frequency.getTickPositions()[1]);
    EXPECT_GT(countPixels(below, {x200 - 1, 0, 2, 6}, [](juce::Colour c) { return c.getAlpha() > 20; }), 4);
    EXPECT_GT(countPixels(below, {x200 - 12, 6, 24, 12}, isText), 5) << "the label 200 under its tick";
    EXPECT_GT(countPixels(below, {188, 18, 80, 14}, isText), 20) << "the title";
    frequency.setLookAndFeel(nullptr);
}

TEST_F(AxisTest, TheMouseZoomsAndPansOnlyAnInteractiveAxis)
{
    struct Recorder : Axis::Listener
    {
        void rangeChanged(Axis::Range newRange) override { ranges.push_back(newRange); }
        void doubleClicked() override { ++doubleClicks; }
        std::vector<Axis::Range> ranges;
        int doubleClicks = 0;
    };

    // Horizontal, 234 wide: 200 pixels between the end margins, so a pixel is 0.5 of range 0..100.
    struct Row
    {
        const char* what;
        float pressX, dragX;
        Axis::Range expected;
    };
    const Row rows[] = {
        {"pan right", 100.0f, 120.0f, {10.0, 110.0}},
        {"pan left", 100.0f, 60.0f, {-20.0, 80.0}},
        {"start end", 20.0f, 60.0f, {20.0, 100.0}},
        {"far end", 214.0f, 174.0f, {0.0, 80.0}},
        {"start end never passes the far end", 20.0f, 400.0f, {99.0, 100.0}},
        {"far end never passes the start end", 214.0f, -400.0f, {0.0, 1.0}},
        {"outside the zones", 100.0f + 200.0f, 320.0f, {0.0, 100.0}},
    };
    for (const auto& row : rows)
    {
        Axis axis;
        axis.setSide(Axis::bottomSide);
        axis.setSize(234, 40);
        axis.setRange({0.0, 100.0});
        axis.setInteractive(true);
        Recorder recorder;
        axis.addListener(&recorder);
        SyntheticMouse mouse(axis);
        mouse.down({row.pressX, 20.0f});
        mouse.drag({row.dragX, 20.0f});
        mouse.up({row.dragX, 20.0f});
        EXPECT_NEAR(axis.getRange().min, row.expected.min, 1.0e-9) << row.what;
        EXPECT_NEAR(axis.getRange().max, row.expected.max, 1.0e-9) << row.what;
        if (row.expected.min != 0.0 || row.expected.max != 100.0)
        {
            ASSERT_EQ(recorder.ranges.size(), 1u) << row.what;
            EXPECT_NEAR(recorder.ranges[0].max, row.expected.max, 1.0e-9) << row.what;
        }
        else
        {
            EXPECT_TRUE(recorder.ranges.empty()) << row.what;
        }
        EXPECT_FALSE(axis.getTicks().empty()) << row.what;
        axis.removeListener(&recorder);
    }

    // Limits hold the panned range inside them, keeping its span; a downward drag on a vertical
    // axis raises both ends.
    Axis vertical;
    vertical.setSize(40, 234);
    vertical.setRange({0.0, 100.0});
    vertical.setRangeLimits({-50.0, 120.0});
    vertical.setInteractive(true);
    SyntheticMouse mouse(vertical);
    mouse.down({20.0f, 100.0f});
    mouse.drag({20.0f, 120.0f});
    EXPECT_NEAR(vertical.getRange().min, 10.0, 1.0e-9);
    mouse.drag({20.0f, 200.0f});
    EXPECT_NEAR(vertical.getRange().min, 20.0, 1.0e-9);
    EXPECT_NEAR(vertical.getRange().max, 120.0, 1.0e-9);
    mouse.up({20.0f, 200.0f});

    // A logarithmic axis pans in its mapped space: 100 of 300 pixels move it by one of three decades.
    Axis frequency;
    makeFrequencyAxis(frequency, 334, 20000.0);
    frequency.setInteractive(true);
    SyntheticMouse frequencyMouse(frequency);
    frequencyMouse.down({100.0f, 20.0f});
    frequencyMouse.drag({200.0f, 20.0f});
    EXPECT_NEAR(frequency.getRange().min, 200.0, 1.0e-6);
    EXPECT_NEAR(frequency.getRange().max, 200000.0, 1.0e-3);

    // Double clicks reach the listeners; a non-interactive axis lets the mouse through.
    Recorder recorder;
    vertical.addListener(&recorder);
    vertical.addListener(&recorder);
    mouse.doubleClick({20.0f, 100.0f});
    EXPECT_EQ(recorder.doubleClicks, 1);
    EXPECT_TRUE(vertical.hitTest(20, 100));
    vertical.setInteractive(false);
    EXPECT_FALSE(vertical.hitTest(20, 100));
    mouse.down({20.0f, 100.0f});
    mouse.drag({20.0f, 150.0f});
    EXPECT_NEAR(vertical.getRange().min, 20.0, 1.0e-9);
    vertical.removeListener(&recorder);
}
