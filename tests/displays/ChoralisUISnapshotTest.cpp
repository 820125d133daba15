// The product editor rendered as a user sees it, at its first size and enlarged, into snapshots for
// review by eye (build/<type>/snapshots). The probes check what a user would notice at once: the axes'
// ticks on the display's grid lines and the meter's scale, the switches' states, the meter's bars.

#include "displays/Axis.h"
#include "displays/LevelMeter.h"
#include "editor/ProcessorHeaderComponent.h"

#include "support/ChoralisEditorFixture.h"
#include "support/ComponentSnapshot.h"
#include "support/LevelMeterFixtures.h"
#include "support/MessageDispatch.h"
#include "support/PixelProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{

/** A setting with every band of the equaliser in use. */
void setShowcase(velk::audio::BaseAudioProcessor& processor)
{
    // Pairs of parameter index and value. 9 switches the equaliser on and 24 its peak band; 22,
    // 23, 25 and 26 are absent because those bands are on by default. 20 at 1 silences the dry
    // path, while 21 at 0 keeps the effect heard.
    const std::pair<int, float> values[] = {
        {9, 1.0f},     {24, 1.0f},  {10, 40.0f}, {11, 18.0f},   {12, 160.0f}, {13, 4.0f},
        {27, 1200.0f}, {28, 6.0f},  {29, 1.5f},  {15, 6000.0f}, {16, -3.0f},  {18, 16000.0f},
        {19, 24.0f},   {1, -6.0f},  {2, -9.5f},  {3, 2.5f},     {4, 35.0f},   {5, 0.5f},
        {6, 100.0f},   {7, 120.0f}, {8, 60.0f},  {0, 6.0f},     {21, 0.0f},   {20, 1.0f},
    };
    for (const auto& [index, value] : values)
        processor.setParameterValue(index, value, nullptr, true);
}

/** Where a thin line lies across an area, to a fraction of a pixel: the centroid of the rows' (or, for a
    vertical line, the columns') brightness above the dimmest of them. */
float lineCentre(const juce::Image& image, juce::Rectangle<int> area, bool vertical)
{
    const int count = vertical ? area.getWidth() : area.getHeight();
    std::vector<float> sums(static_cast<std::size_t>(count), 0.0f);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sums[static_cast<std::size_t>(vertical ? x - area.getX() : y - area.getY())] +=
                image.getPixelAt(x, y).getPerceivedBrightness();
    // The area must not be empty, since the minimum is dereferenced. Taking it off removes an even
    // background: sums of 2, 2, 6, 4, 2 leave the weights 0, 0, 4, 2, 0.
    const float floor = *std::min_element(sums.begin(), sums.end());
    float weight = 0.0f;
    float moment = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float w = sums[static_cast<std::size_t>(i)] - floor;
        weight += w;
        // The half moves from a row's edge to its centre: the weights above give (4 * 2.5 + 2 *
        // 3.5) / 6, about 2.83 rows into the area.
        moment += w * (static_cast<float>(i) + 0.5f);
    }
    // The result is in image coordinates, so the centres found in two areas compare directly. An
    // area without contrast has no weight; it yields a place 1000 pixels before its start instead
    // of a division by zero.
    return static_cast<float>(vertical ? area.getX() : area.getY()) +
           (weight > 0.0f ? moment / weight : -1000.0f);
}

} // namespace

TEST(ChoralisUISnapshot, AtTheFirstSizeAndEnlarged)
{
    for (const auto& [w, h] : {std::pair{720, 440}, std::pair{820, 540}, std::pair{1020, 640}})
    {
        SCOPED_TRACE(juce::String(w) + " x " + juce::String(h));
        ChoralisEditorFixture fixture(48000.0);
        setShowcase(fixture.processor);
        dispatchPendingMessages();
        auto& editor = fixture.editor();
        editor.setSize(w, h);
        feedStereoSine(editor.getLevelMeter(), {0.9f, 0.5f}, 0.2);
        feedStereoSine(editor.getLevelMeter(), {0.3f, 0.08f}, 0.3);

        const auto name = "choralis-ui-" + juce::String(w) + "x" + juce::String(h);
        const auto image = renderSnapshot(editor, name);
        if (w == 720)
            writeSnapshot(editor.createComponentSnapshot(editor.getLocalBounds(), true, 2.0f), name + "@2x");

        const juce::Colour amber(0xffeeac18);
        // The five switches stand side by side, 5 * 28 = 140 pixels wide, and keep their distance
        // to the right edge: x is 548 at a width of 720 and 648 at 820.
        EXPECT_GT(countPixelsNear(image, {w - 172, 56, 140, 20}, amber, 40), 400)
            << "the five band switches on";
        EXPECT_GT(countPixelsNear(image, {264, 56, 28, 20}, amber, 40), 150) << "the equaliser on";
        // For a count that must be zero, the wider tolerance of 60 makes the check stricter, as
        // more shades count as amber.
        EXPECT_EQ(countPixelsNear(image, {8, h - 214, 24, 24}, amber, 60), 0) << "the dry path off";
        EXPECT_GT(countPixelsNear(image, {82, h - 214, 24, 24}, amber, 60), 10) << "the effect path on";
        EXPECT_GT(countPixels(image, {200, 64, 24, h - 248},
                              [](juce::Colour c) { return c.getGreen() > 150 && c.getRed() < 150; }),
                  300)
            << "the meter's bars";
        // The knob is 88 pixels high; the 68 rows probed leave out its text box of 20. At 120 of
        // 500 ms with a skew of 0.4 the knob stands at 0.24^0.4, about 0.57 of its travel.
        EXPECT_GT(countPixels(image, {616, h - 118, 88, 68},
                              [](juce::Colour c)
                              { return c.getRed() > 150 && c.getGreen() > 100 && c.getBlue() < 90; }),
                  100)
            << "the pre-delay's arc";
    }
}

TEST(ChoralisUISnapshot, AxesTickWhereTheDisplayDrawsItsGridAndTheMeterItsScale)
{
    for (const auto& [w, h] : {std::pair{720, 440}, std::pair{820, 540}})
    {
        SCOPED_TRACE(juce::String(w) + " x " + juce::String(h));
        ChoralisEditorFixture fixture(48000.0);
        auto& editor = fixture.editor();
        editor.setSize(w, h);
        // Full scale: the bars reach the top of the meter.
        feedStereoSine(editor.getLevelMeter(), {1.0f, 1.0f}, 0.1);
        const auto image = renderSnapshot(editor, "choralis-ui-alignment-" + juce::String(w));

        const auto& display = fixture.child<EqualizerCurveEditor>("equalizerEditor");
        const auto& gainAxis = fixture.child<Axis>("gainAxis");
        int checked = 0;
        for (const auto& tick : gainAxis.getTicks())
        {
            // The flat response lies on the 0 dB line, the display's frame at the ends.
            if (tick.label == "0" || tick.position <= 0.0f || tick.position >= 1.0f)
                continue;
            const int y = display.getY() + juce::roundToInt(display.toPixelY(tick.position));
            // Both probes cover the same nine rows around the expected line, one just left of the
            // display and one inside it, so a line up to four pixels off still falls within them.
            const float onAxis = lineCentre(image, {gainAxis.getRight() - 5, y - 4, 4, 9}, false);
            const float onDisplay = lineCentre(image, {display.getX() + 60, y - 4, 40, 9}, false);
            EXPECT_NEAR(onAxis, onDisplay, 0.5f) << tick.label << " dB";
            ++checked;
        }
        // Without a minimum count the test would pass if the loop had skipped all its ticks.
        EXPECT_GE(checked, 4);

        const auto& frequencyAxis = fixture.child<Axis>("eqFrequencyAxis");
        checked = 0;
        for (const auto& tick : frequencyAxis.getTicks())
        {
            // The number at the start of the label is the frequency, so a label such as "1k" would
            // read as 1 and be skipped below.
            const float hz = tick.label.getFloatValue();
            if (hz < 30.0f || hz > 10000.0f)
                continue; // the guide lines of the two passes stand near the ends
            // The share of a logarithmic range from 20 Hz to half the fixture's 48 kHz: 200 Hz
            // gives 1 / 3.08, about 0.32. Another sample rate in the fixture needs another upper
            // end here.
            const float x = std::log10(hz / 20.0f) / std::log10(24000.0f / 20.0f);
            const int column = display.getX() + juce::roundToInt(display.toPixelX(x));
            const float onAxis = lineCentre(image, {column - 4, frequencyAxis.getY() + 1, 9, 4}, true);
            const float onDisplay = lineCentre(image, {column - 4, display.getY() + 8, 9, 30}, true);
            EXPECT_NEAR(onAxis, onDisplay, 0.5f) << tick.label << " Hz";
            ++checked;
        }
        EXPECT_GE(checked, 3);

        // The meter's bars run from the level axis's -60 tick to its 0 tick.
        const auto& meter = fixture.child<LevelMeter>("levelMeter");
        const auto& levelAxis = fixture.child<Axis>("levelAxis");
        const auto bar = meter.getBarBounds().front() + meter.getPosition();
        int top = bar.getY() - 4;
        // Scans down from just above the bar to the first lit pixel. Red is tested besides green
        // so that a bar end in a warm colour also stops the scan; with nothing lit it ends at the
        // bar's bottom.
        while (top < bar.getBottom() && image.getPixelAt(bar.getCentreX(), top).getGreen() < 120 &&
               image.getPixelAt(bar.getCentreX(), top).getRed() < 120)
            ++top;
        const float zeroTick = lineCentre(image, {levelAxis.getRight() - 5, top - 4, 4, 9}, false);
        EXPECT_NEAR(zeroTick, static_cast<float>(top), 0.5f) << "0 dB";
        const float bottomTick =
            lineCentre(image, {levelAxis.getRight() - 5, bar.getBottom() - 4, 4, 9}, false);
        EXPECT_NEAR(bottomTick, static_cast<float>(bar.getBottom()), 0.5f) << "-60 dB";
    }
}

TEST(ChoralisUISnapshot, InGerman)
{
    // The framework takes ownership of the mappings. They are set before the fixture exists, and
    // the inner scope destroys the fixture before they are removed.
    juce::LocalisedStrings::setCurrentMappings(new juce::LocalisedStrings(
        juce::File(CHORALIS_SOURCE_DIR).getChildFile("resources/localization/Choralis_de.loc"), false));
    {
        ChoralisEditorFixture fixture(48000.0);
        setShowcase(fixture.processor);
        dispatchPendingMessages();
        const auto image = renderSnapshot(fixture.editor(), "choralis-ui-720x440-de");
        EXPECT_EQ(fixture.child<juce::Label>("voiceCountLabel").getText(), "Stimmen\n(#)");
        EXPECT_TRUE(image.isValid());
    }
    // Mappings are global, so later tests would run in German without this. The checks above are
    // EXPECTs because a failed ASSERT would return before this line.
    juce::LocalisedStrings::setCurrentMappings(nullptr);
}

TEST(ChoralisUISnapshot, SwitchesTheOtherWay)
{
    ChoralisEditorFixture fixture(48000.0);
    setShowcase(fixture.processor);
    // 20 and 21 are bypasses: 0 lets the dry path be heard and 1 silences the effect. The
    // equaliser, its low cut and its high shelf go off, and one voice is the minimum.
    setFromHost(fixture.processor, {{9, 0.0f}, {22, 0.0f}, {25, 0.0f}, {20, 0.0f}, {21, 1.0f}, {0, 1.0f}});
    click(fixture, "lockLevelsButton");
    const auto image = renderSnapshot(fixture.editor(), "choralis-ui-720x440-switches");
    EXPECT_TRUE(image.isValid());
}

TEST(ChoralisUISnapshot, PreferencesFromTheMainMenuCoverTheControlsBelowTheHeader)
{
    ChoralisEditorFixture fixture(48000.0);
    setShowcase(fixture.processor);
    dispatchPendingMessages();
    fixture.child<ProcessorHeaderComponent>("header").mainMenuItemChosen(
        ProcessorHeaderComponent::preferencesItem);
    auto* page = fixture.editor().getPreferencesPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    // The page starts at 40 although the header is 48 high, so it covers the header's last eight
    // rows.
    EXPECT_EQ(page->getBounds(), juce::Rectangle<int>(0, 40, 720, 400));
    const auto image = renderSnapshot(fixture.editor(), "choralis-ui-720x440-preferences");
    const int pageIndex = fixture.editor().getIndexOfChildComponent(page);
    // A higher child index is drawn later, hence in front.
    EXPECT_GT(pageIndex, fixture.editor().getIndexOfChildComponent(&fixture.editor().getLevelMeter()))
        << "above every control";
    // The middle of the pre-delay knob's rotary part: 616 + 44 across and 322 + 34 down.
    EXPECT_LT(image.getPixelAt(660, 356).getBrightness(), 0.4f) << "no knob shows through the page";
    EXPECT_GT(image.getPixelAt(94, 20).getBrightness(), 0.8f) << "the header stays";
}
