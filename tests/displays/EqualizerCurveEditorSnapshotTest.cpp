// Renders the equaliser display as the product editor lays it out (at its first size and enlarged),
// at its own default size with the keyboard, with channel sums, soloed, dragged and in the steel
// look, into snapshots for review by eye (build/<type>/snapshots). The probes check that each picture
// holds what it is meant to show, at pixels the geometry fixes.

#include "displays/Axis.h"
#include "displays/EqualizerCurveEditor.h"
#include "editor/DarkTheme.h"
#include "editor/SteelTheme.h"
#include "engine/core/LogarithmicValueMapping.h"

#include "support/ComponentSnapshot.h"
#include "support/PixelProbes.h"
#include "support/ScopedDefaultLookAndFeel.h"
#include "support/SyntheticMouse.h"
#include "support/ThemePanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{

constexpr float minFrequency = 20.0f;
constexpr float maxFrequency = 24000.0f;

/** The product's band colours: hues 0, 0.2 ... 0.8 at full saturation and brightness. */
juce::Colour bandColour(int id)
{
    return juce::Colour::fromHSV(0.2f * static_cast<float>(id), 1.0f, 1.0f, 1.0f);
}

EqualizerBand makeBand(int id, EqualizerBandType type, float frequency, float gain = 0.0f,
                       float slope = 12.0f)
{
    EqualizerBand band;
    band.type = type;
    band.frequency = frequency;
    band.gain = gain;
    band.slope = slope;
    band.colour = bandColour(id);
    return band;
}

/** The five bands of the product with a typical setting: low cut, low shelf, peak, high shelf, high cut. */
void setProductBands(EqualizerCurveEditor& display)
{
    display.setBand(0, makeBand(0, EqualizerBandType::highPass, 40.0f, 0.0f, 18.0f));
    display.setBand(1, makeBand(1, EqualizerBandType::lowShelf, 160.0f, 4.0f));
    display.setBand(2, makeBand(2, EqualizerBandType::peak, 1200.0f, 6.0f));
    display.setBand(3, makeBand(3, EqualizerBandType::highShelf, 6000.0f, -3.0f));
    display.setBand(4, makeBand(4, EqualizerBandType::lowPass, 16000.0f, 0.0f, 24.0f));
}

/** Clicks a band's handle, which selects it. */
void selectBand(EqualizerCurveEditor& display, int id)
{
    const auto point = display.getPoint(id);
    SyntheticMouse(display).click({display.toPixelX(point.x), display.toPixelY(point.y)});
}

/** The displays' part of the product editor at a size: gain axis, equaliser display (configured as
    the product does) and frequency axis. Returns the display. */
EqualizerCurveEditor& placeProductDisplay(ThemePanel& panel, int w, int h)
{
    auto gain = std::make_unique<Axis>();
    gain->setTitle("Gain (dB)");
    auto& gainAxis = panel.place(std::move(gain), {228, 64, 36, h - 248});

    auto frequency = std::make_unique<Axis>();
    frequency->setSide(Axis::bottomSide);
    frequency->setValueMapping(std::make_shared<velk::LogarithmicValueMapping>());
    frequency->setTitle("Frequency (Hz)");
    auto& frequencyAxis = panel.place(std::move(frequency), {248, h - 204, w - 264, 40});
    frequencyAxis.setRange({minFrequency, maxFrequency});

    auto& display = panel.place(std::make_unique<EqualizerCurveEditor>(), {264, 76, w - 296, h - 280});
    display.setGainAxis(&gainAxis);
    display.setGainRange(-12.0f, 12.0f);
    display.setFrequencyRange(minFrequency, maxFrequency);
    display.setColour(EqualizerCurveEditor::curveColourId, juce::Colour(0x264682b4));
    display.setEdgeHandles(false);
    setProductBands(display);
    return display;
}

/** The pixel of a frequency and gain on a display, in the panel's coordinates. */
juce::Point<int> panelPixel(const EqualizerCurveEditor& display, float frequency, float gain)
{
    const float x = std::log10(frequency / minFrequency) / std::log10(maxFrequency / minFrequency);
    return display.getPosition() +
           juce::Point<int>(juce::roundToInt(display.toPixelX(x)),
                            juce::roundToInt(display.toPixelY((gain + 12.0f) / 24.0f)));
}

/** Where the main sum passes a frequency, in the panel's coordinates (from the curve's own points). */
juce::Point<int> sumPixel(const EqualizerCurveEditor& display, float frequency)
{
    const auto curve = display.getCurve(EqualizerCurveEditor::mainSumCurve);
    const float x = std::log10(frequency / minFrequency) / std::log10(maxFrequency / minFrequency);
    const auto& point = curve.points[juce::roundToInt(x * static_cast<float>(curve.points.size()))];
    return display.getPosition() + juce::Point<int>(juce::roundToInt(display.toPixelX(point.x)),
                                                    juce::roundToInt(display.toPixelY(point.y)));
}

bool isWhitish(juce::Colour c)
{
    return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200;
}

} // namespace

TEST(EqualizerCurveEditorSnapshot, ProductLayoutAtTheFirstSizeAndEnlarged)
{
    DarkTheme theme;
    const ScopedDefaultLookAndFeel defaultLook(theme);
    for (const auto& [w, h] : {std::pair{720, 440}, std::pair{820, 540}})
    {
        ThemePanel panel(theme, w, h);
        auto& display = placeProductDisplay(panel, w, h);
        selectBand(display, 2);
        const auto name = "equalizer-dark-" + juce::String(w) + "x" + juce::String(h);
        const auto image = renderSnapshot(panel, name);
        writeSnapshot(panel.createComponentSnapshot(panel.getLocalBounds(), true, 2.0f), name + "@2x");

        // The main sum is white where its points say; the peak's handle is green.
        for (const float frequency : {100.0f, 400.0f, 3000.0f, 10000.0f})
        {
            const auto sum = sumPixel(display, frequency);
            EXPECT_GT(countPixels(image, {sum.x - 1, sum.y - 2, 3, 5}, isWhitish), 0) << frequency << " Hz";
        }
        const auto peak = panelPixel(display, 1200.0f, 6.0f);
        EXPECT_TRUE(pixelNear(image, peak.x, peak.y, bandColour(2), 40)) << "the peak's handle";
        // The low cut's square sits at mid-height with its red guide line through the display.
        const auto lowCut = panelPixel(display, 40.0f, 0.0f);
        EXPECT_TRUE(pixelNear(image, lowCut.x, lowCut.y, bandColour(0), 40)) << "the low cut's handle";
        EXPECT_GT(countPixels(image, {lowCut.x - 1, display.getY() + 20, 3, 10},
                              [](juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 80; }),
                  5)
            << "its guide line";
        EXPECT_GT(countPixels(image, {228, 64, 36, h - 248},
                              [](juce::Colour c) { return coloursNear(c, juce::Colour(0xffc3c6cc), 60); }),
                  60)
            << "the gain labels";
    }
}

TEST(EqualizerCurveEditorSnapshot, OwnSizeWithEdgeHandlesKeyboardAndShadedZone)
{
    DarkTheme theme;
    const ScopedDefaultLookAndFeel defaultLook(theme);
    ThemePanel panel(theme, 352, 232);
    auto& display = panel.place(std::make_unique<EqualizerCurveEditor>(), {16, 16, 320, 200});
    display.setGainRange(-12.0f, 12.0f);
    display.setFrequencyRange(minFrequency, maxFrequency);
    display.setNoteStripEnabled(true);
    display.setResonanceHandleEnabled(true);
    display.setSampleRate(32000.0);
    setProductBands(display);
    auto shelf = display.getBand(3);
    shelf.resonance = 3.0f;
    display.setBand(3, shelf);
    selectBand(display, 3);
    const auto image = renderSnapshot(panel, "equalizer-320x200-keyboard");
    writeSnapshot(panel.createComponentSnapshot(panel.getLocalBounds(), true, 3.0f),
                  "equalizer-320x200-keyboard@3x");

    // White keys along the bottom, the shaded zone red above 16 kHz, the low cut's triangle at the top.
    EXPECT_GT(countPixelsNear(image, {18, 216 - 20, 316, 8}, juce::Colours::white, 8), 150) << "white keys";
    EXPECT_GT(countPixelsNear(image, {18, 216 - 20, 316, 8}, juce::Colours::black, 8), 30) << "black keys";
    const auto zone = panelPixel(display, 20000.0f, -9.0f);
    EXPECT_GT(image.getPixelAt(zone.x, zone.y).getRed(), image.getPixelAt(zone.x, zone.y).getBlue() + 20)
        << "the shaded zone";
    const auto lowCut = panelPixel(display, 40.0f, 12.0f);
    EXPECT_GT(countPixelsNear(image, {lowCut.x - 6, lowCut.y, 12, 5}, bandColour(0), 40), 10)
        << "edge triangle";
}

TEST(EqualizerCurveEditorSnapshot, ChannelSumsSoloAndDragReadout)
{
    DarkTheme theme;
    const ScopedDefaultLookAndFeel defaultLook(theme);
    ThemePanel panel(theme, 456, 576);
    const auto addDisplay = [&panel](int y)
    {
        auto& display = panel.place(std::make_unique<EqualizerCurveEditor>(), {16, y, 424, 160});
        display.setGainRange(-12.0f, 12.0f);
        display.setFrequencyRange(minFrequency, maxFrequency);
        display.setColour(EqualizerCurveEditor::curveColourId, juce::Colour(0x264682b4));
        display.setEdgeHandles(false);
        return &display;
    };

    // Left, right, mid and side bands: four sums in their colours.
    auto* channels = addDisplay(16);
    const EqualizerBandChannel channelOf[] = {EqualizerBandChannel::left, EqualizerBandChannel::right,
                                              EqualizerBandChannel::mid, EqualizerBandChannel::side};
    const float frequencies[] = {150.0f, 600.0f, 2500.0f, 8000.0f};
    for (int id = 0; id < 4; ++id)
    {
        auto band = makeBand(id, EqualizerBandType::peak, frequencies[id], id % 2 == 0 ? 8.0f : -8.0f);
        band.channel = channelOf[id];
        channels->setBand(id, band);
    }

    // The peak soloed: its band pass filled from the bottom, no sums; the high shelf bypassed.
    auto* solo = addDisplay(200);
    setProductBands(*solo);
    auto peak = solo->getBand(2);
    peak.solo = true;
    solo->setBand(2, peak);
    auto shelf = solo->getBand(3);
    shelf.bypassed = true;
    solo->setBand(3, shelf);
    selectBand(*solo, 2);

    // The peak's upper slope handle held down and dragged: its readout beside it.
    auto* dragged = addDisplay(384);
    setProductBands(*dragged);
    selectBand(*dragged, 2);
    const auto handle = dragged->getPoint(EqualizerCurveEditor::upperSlopeHandle);
    const juce::Point<float> from(dragged->toPixelX(handle.x), dragged->toPixelY(handle.y));
    SyntheticMouse mouse(*dragged);
    mouse.down(from);
    mouse.drag(from + juce::Point<float>(-20.0f, 0.0f));

    const auto image = renderSnapshot(panel, "equalizer-channels-solo-drag");
    writeSnapshot(panel.createComponentSnapshot(panel.getLocalBounds(), true, 2.0f),
                  "equalizer-channels-solo-drag@2x");
    EXPECT_GT(countPixels(image, {16, 16, 424, 160},
                          [](juce::Colour c) { return c.getRed() > c.getGreen() + 60 && c.getRed() > 120; }),
              40)
        << "the red left sum";
    const auto soloCentre = panelPixel(*solo, 1200.0f, -10.0f);
    EXPECT_GT(image.getPixelAt(soloCentre.x, soloCentre.y).getGreen(),
              image.getPixelAt(soloCentre.x - 150, soloCentre.y).getGreen() + 10)
        << "the solo filter's fill under its centre";
    mouse.up(from + juce::Point<float>(-20.0f, 0.0f));
}

TEST(EqualizerCurveEditorSnapshot, SteelLook)
{
    SteelTheme theme;
    DarkTheme dark;
    const ScopedDefaultLookAndFeel defaultLook(dark);
    ThemePanel panel(theme, 720, 440);
    auto& display = placeProductDisplay(panel, 720, 440);
    display.setColour(EqualizerCurveEditor::curveColourId, juce::Colour(0x00000000));
    selectBand(display, 1);
    const auto image = renderSnapshot(panel, "equalizer-steel-720x440");
    for (const float frequency : {100.0f, 3000.0f})
    {
        const auto sum = sumPixel(display, frequency);
        EXPECT_GT(countPixelsNear(image, {sum.x - 1, sum.y - 2, 3, 5}, juce::Colours::black, 100), 0)
            << "the black main sum at " << frequency << " Hz";
    }
    EXPECT_TRUE(pixelNear(image, 300, 200, juce::Colours::white, 0)) << "white inside, no fill";
}
