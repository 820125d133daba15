// Renders the axes and the curve editor as the product editor lays them out, at its first size and
// enlarged, and every side of an axis, into snapshots for review by eye (build/<type>/snapshots).
// The probes only make sure that each picture holds what it is meant to show.

#include "displays/Axis.h"
#include "displays/CurveEditor.h"
#include "editor/DarkTheme.h"
#include "editor/SteelTheme.h"
#include "engine/core/LogarithmicValueMapping.h"

#include "support/ComponentSnapshot.h"
#include "support/LevelMeterFixtures.h"
#include "support/PixelProbes.h"
#include "support/ScopedDefaultLookAndFeel.h"
#include "support/ThemePanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{

constexpr double minFrequency = 20.0;
constexpr double maxFrequency = 24000.0;

float frequencyToX(double frequency)
{
    return static_cast<float>(std::log10(frequency / minFrequency) / std::log10(maxFrequency / minFrequency));
}

/** A peak of 6 dB at 1 kHz, one octave wide, on a gain range of -12 to 12 dB: y from 0.5 up. */
float bellAt(float x)
{
    const double frequency = minFrequency * std::pow(maxFrequency / minFrequency, static_cast<double>(x));
    const double octaves = std::log2(frequency / 1000.0);
    return static_cast<float>(0.5 + 0.25 * std::exp(-octaves * octaves * 2.0));
}

/** What an equaliser display shows: grid lines at 20, 30 ... 100, 200 ... Hz and every 2 dB, the
    summed response filled, the selected band's own curve from the middle, and its handles. */
std::unique_ptr<CurveEditor> makeEqualizerLikeEditor(int width, juce::Colour lineColour)
{
    auto editor = std::make_unique<CurveEditor>();
    std::vector<float> vertical;
    for (double decade = 10.0; decade < maxFrequency; decade *= 10.0)
        for (int k = 1; k <= 9 && k * decade < maxFrequency; ++k)
            if (k * decade >= minFrequency)
                vertical.push_back(frequencyToX(k * decade));
    std::vector<float> horizontal;
    for (int k = 1; k < 12; ++k)
        horizontal.push_back(static_cast<float>(k) / 12.0f);
    editor->setGridLines(horizontal, vertical);

    juce::Array<juce::Point<float>> response;
    juce::Array<juce::Point<float>> band;
    for (int i = 0; i < width; ++i)
    {
        const float x = static_cast<float>(i) / static_cast<float>(width);
        const float lowCut = x < 0.1f ? 0.5f - 0.5f * (0.1f - x) / 0.1f * (0.1f - x) / 0.1f : 0.5f;
        band.add({x, bellAt(x)});
        response.add({x, bellAt(x) + lowCut - 0.5f});
    }
    editor->setCurve(4100, Curve(response, lineColour, juce::Colour(0x264682b4), 1.5f));
    Curve selected(band, juce::Colour(0x80eeac18), juce::Colour(0x33eeac18), 0.5f);
    selected.fillBaseline = 0.5f;
    editor->setCurve(4096, selected);

    const auto addHandle =
        [&editor](int id, float x, float y, int shape, int rotation, int guides, juce::Colour colour)
    {
        CurvePoint point;
        point.x = x;
        point.y = y;
        point.size = 12.0f;
        point.shape = shape;
        point.rotation = rotation;
        point.guides = guides;
        point.colour = colour;
        point.selectable = true;
        editor->setPoint(id, point);
    };
    const juce::Colour amber(0xffeeac18);
    addHandle(0, frequencyToX(40.0), 0.5f, CurvePoint::square, 0, CurvePoint::verticalGuide,
              juce::Colour(0xffcd5c5c));
    addHandle(1, frequencyToX(150.0), 0.5f, CurvePoint::circle, 0, 0, juce::Colour(0xff40d040));
    addHandle(2, frequencyToX(1000.0), 0.75f, CurvePoint::circle, 0, 0, amber);
    addHandle(3, frequencyToX(6000.0), 0.5f, CurvePoint::circle, 0, 0, juce::Colour(0xff4682b4));
    addHandle(4, frequencyToX(16000.0), 0.5f, CurvePoint::square, 0, CurvePoint::verticalGuide,
              juce::Colour(0xffb080e0));
    const float handleOffset = 9.0f / static_cast<float>(width);
    addHandle(8192, frequencyToX(1000.0 / std::sqrt(2.0)) - handleOffset, 0.75f, CurvePoint::triangle, 1, 0,
              amber);
    addHandle(8193, frequencyToX(1000.0 * std::sqrt(2.0)) + handleOffset, 0.75f, CurvePoint::triangle, 3, 0,
              amber);
    addHandle(8194, frequencyToX(1000.0 / std::sqrt(2.0) / 2.0) - handleOffset, 0.75f, CurvePoint::arrow, 1,
              0, amber);
    addHandle(8195, frequencyToX(1000.0 * std::sqrt(2.0) * 2.0) + handleOffset, 0.75f, CurvePoint::arrow, 3,
              0, amber);
    return editor;
}

/** The displays' part of the product editor at a size: level axis beside the level meter, gain
    axis, equaliser display and frequency axis. */
void placeDisplays(ThemePanel& panel, int w, int h)
{
    auto level = std::make_unique<Axis>();
    level->setRange({-60.0, 0.0});
    level->setTitle("Output level (dB)");
    panel.place(std::move(level), {156, 48, 44, h - 216});
    panel.place(makeProductMeter(), {200, 64, 24, h - 248});

    auto gain = std::make_unique<Axis>();
    Axis::TickList labels;
    for (int k = 0; k <= 12; ++k)
        labels.push_back({juce::String(-12 + 2 * k), static_cast<float>(k) / 12.0f});
    gain->setTitle("Gain (dB)");
    auto& gainAxis = panel.place(std::move(gain), {228, 64, 36, h - 248});
    gainAxis.setCustomTicks(labels);

    auto frequency = std::make_unique<Axis>();
    frequency->setSide(Axis::bottomSide);
    frequency->setValueMapping(std::make_shared<velk::LogarithmicValueMapping>());
    frequency->setTitle("Frequency (Hz)");
    auto& frequencyAxis = panel.place(std::move(frequency), {248, h - 204, w - 264, 40});
    frequencyAxis.setRange({minFrequency, maxFrequency});

    panel.place(makeEqualizerLikeEditor(w - 296, juce::Colours::white), {264, 76, w - 296, h - 280});
}

const auto isAxisText = [](juce::Colour c) { return coloursNear(c, juce::Colour(0xffc3c6cc), 60); };

} // namespace

TEST(DisplaysGallery, ProductEditorDisplaysAtTheFirstSizeAndEnlarged)
{
    DarkTheme theme;
    const ScopedDefaultLookAndFeel defaultLook(theme);
    for (const auto& [w, h] : {std::pair{720, 440}, std::pair{1020, 540}})
    {
        ThemePanel panel(theme, w, h);
        placeDisplays(panel, w, h);
        const auto name = "displays-dark-" + juce::String(w) + "x" + juce::String(h);
        const auto image = renderSnapshot(panel, name);
        writeSnapshot(panel.createComponentSnapshot(panel.getLocalBounds(), true, 2.0f), name + "@2x");

        EXPECT_GT(countPixels(image, {156, 48, 44, h - 216}, isAxisText), 100)
            << "level axis labels and title";
        EXPECT_GT(countPixels(image, {248, h - 198, w - 264, 14}, isAxisText), 60) << "frequency labels";
        EXPECT_TRUE(pixelNear(image, 264 + 10, 76 + 30, juce::Colour(0xff232429), 12))
            << "the display's background, under its inner shadow";
    }
}

TEST(DisplaysGallery, CurveEditorAtItsOwnSize)
{
    DarkTheme theme;
    const ScopedDefaultLookAndFeel defaultLook(theme);
    ThemePanel panel(theme, 352, 232);
    panel.place(makeEqualizerLikeEditor(320, juce::Colours::white), {16, 16, 320, 200});
    const auto image = renderSnapshot(panel, "displays-curve-editor-320x200");
    EXPECT_GT(countPixelsNear(image, {16, 16, 320, 200}, juce::Colour(0xffeeac18), 8), 100)
        << "the amber handles";
}

TEST(DisplaysGallery, AxesOnEverySideAndInDecibels)
{
    DarkTheme theme;
    const ScopedDefaultLookAndFeel defaultLook(theme);
    ThemePanel panel(theme, 520, 300);
    const auto addAxis = [&panel](int side, juce::Rectangle<int> bounds, const juce::String& title)
    {
        auto axis = std::make_unique<Axis>();
        axis->setSide(side);
        axis->setRange({-1.0, 1.0});
        axis->setTitle(title);
        return &panel.place(std::move(axis), bounds);
    };
    panel.place(std::make_unique<PaintedComponent>([](juce::Graphics& g, juce::Component&)
                                                   { g.fillAll(juce::Colour(0xff232429)); }),
                {60, 60, 300, 200});
    addAxis(Axis::leftSide, {16, 43, 44, 234}, "Left");
    addAxis(Axis::topSide, {43, 20, 334, 40}, "Top");
    // A title right of the labels needs the room of the widest label and the title's height.
    addAxis(Axis::rightSide, {360, 43, 60, 234}, "Right");
    addAxis(Axis::bottomSide, {43, 260, 334, 40}, "Bottom");
    addAxis(Axis::rightSide, {444, 43, 60, 234}, "Amplitude (dB)")->setTickMode(AxisTickMode::decibel);

    const auto image = renderSnapshot(panel, "displays-axis-sides");
    for (const auto& area : {juce::Rectangle<int>{16, 43, 44, 234}, juce::Rectangle<int>{43, 20, 334, 40},
                             juce::Rectangle<int>{360, 43, 60, 234}, juce::Rectangle<int>{43, 260, 334, 40},
                             juce::Rectangle<int>{444, 43, 60, 234}})
        EXPECT_GT(countPixels(image, area, isAxisText), 60) << area.toString();
}

TEST(DisplaysGallery, SteelCurveEditorAndAxis)
{
    SteelTheme theme;
    DarkTheme dark;
    const ScopedDefaultLookAndFeel defaultLook(dark);
    ThemePanel panel(theme, 520, 260);
    auto frequency = std::make_unique<Axis>();
    frequency->setSide(Axis::bottomSide);
    frequency->setValueMapping(std::make_shared<velk::LogarithmicValueMapping>());
    frequency->setTitle("Frequency (Hz)");
    auto& axis = panel.place(std::move(frequency), {24, 196, 472, 40});
    axis.setRange({minFrequency, maxFrequency});
    panel.place(makeEqualizerLikeEditor(440, juce::Colours::black), {40, 24, 440, 172});

    const auto image = renderSnapshot(panel, "displays-steel");
    EXPECT_TRUE(pixelNear(image, 60, 40, juce::Colours::white, 0)) << "white inside, no shadow";
    EXPECT_GT(countPixelsNear(image, {24, 202, 472, 14}, juce::Colours::black, 60), 40) << "black labels";
}
