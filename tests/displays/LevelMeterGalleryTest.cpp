// Renders the level meter in each of its forms and scales on the dark theme, after a loud start and a
// quieter stretch (the bars have fallen below the held peaks), into snapshots for review by eye
// (build/<type>/snapshots). The probes only make sure that each picture holds what it is meant to show.

#include "displays/LevelMeter.h"
#include "editor/DarkTheme.h"

#include "support/ComponentSnapshot.h"
#include "support/LevelMeterFixtures.h"
#include "support/PixelProbes.h"
#include "support/ScopedDefaultLookAndFeel.h"
#include "support/ThemePanel.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using Mode = LevelMeter::LevelMeterMode;

const juce::Colour over(0xffcd5c5c);
const juce::Colour warning(0xffffde6f);
const juce::Colour normal(0xff40d040);

/** A stereo meter at 48 kHz with a scale, fed a loud second, then a quieter half second. */
LevelMeter& placeMeter(ThemePanel& panel, juce::Rectangle<int> bounds, Mode mode, float threshold,
                       bool truePeak)
{
    auto& meter = panel.place(std::make_unique<LevelMeter>(), bounds);
    velk::audio::ChannelFormat format;
    format.setDefaultLayout(2);
    format.setSampleRate(48000.0);
    meter.setOversampling(truePeak ? 4 : 1);
    meter.prepare(format);
    meter.setMeterScale(mode, threshold, -100.0f);
    feedStereoSine(meter, {1.0f, 0.6f}, 1.0);
    feedStereoSine(meter, {0.25f, 0.1f}, 0.5);
    return meter;
}

} // namespace

TEST(LevelMeterGallery, EveryScaleUprightAndLyingDown)
{
    DarkTheme theme;
    const ScopedDefaultLookAndFeel defaultLook(theme);
    ThemePanel panel(theme, 680, 480);
    auto& fullScale = placeMeter(panel, {16, 16, 150, 320}, Mode::DigitalFullScale, -20.0f, true);
    auto& k20 = placeMeter(panel, {182, 16, 150, 320}, Mode::K20, -20.0f, false);
    placeMeter(panel, {348, 16, 150, 320}, Mode::K14, -24.0f, false);
    auto& inverted = placeMeter(panel, {514, 16, 150, 320}, Mode::Inverted, -40.0f, false);
    auto& lying = placeMeter(panel, {16, 352, 648, 112}, Mode::DigitalFullScale, -20.0f, false);

    const auto image = renderSnapshot(panel, "level-meter-gallery");
    writeSnapshot(panel.createComponentSnapshot(panel.getLocalBounds(), true, 2.0f),
                  "level-meter-gallery@2x");

    const auto inPanel = [](LevelMeter& meter, juce::Rectangle<int> area)
    { return area.translated(meter.getX(), meter.getY()); };
    EXPECT_GT(countPixelsNear(image, inPanel(fullScale, fullScale.getClipBounds()[0]), over, 4), 0)
        << "the full-scale start lit the clip strip";
    EXPECT_GT(countPixelsNear(image, inPanel(fullScale, fullScale.getBarBounds()[0]), normal, 4), 100);
    EXPECT_GT(countPixelsNear(image, inPanel(k20, k20.getBarBounds()[0]), over, 4), 0) << "the held peak";
    EXPECT_GT(countPixelsNear(image, inPanel(inverted, inverted.getBarBounds()[1]), over, 4), 100)
        << "the inverted bar hangs from the top";
    EXPECT_GT(countPixelsNear(image, inPanel(lying, lying.getBarBounds()[1]), normal, 4), 100);
    EXPECT_EQ(countPixelsNear(image, inPanel(lying, lying.getBarBounds()[1]), warning, 4), 0)
        << "-20 dB stays in the bottom zone";
}

TEST(LevelMeterGallery, TheProductsCompactMeterAtItsSize)
{
    DarkTheme theme;
    const ScopedDefaultLookAndFeel defaultLook(theme);
    ThemePanel panel(theme, 56, 224);
    auto& meter = panel.place(makeProductMeter(), {16, 16, 24, 192});

    const auto image = renderSnapshot(panel, "level-meter-compact-24x192");
    writeSnapshot(panel.createComponentSnapshot(panel.getLocalBounds(), true, 4.0f),
                  "level-meter-compact-24x192@4x");
    EXPECT_EQ(meter.getBarBounds()[0], juce::Rectangle<int>(1, 1, 10, 190));
    EXPECT_GT(countPixelsNear(image, {17, 17, 10, 190}, normal, 4), 100);
    EXPECT_GT(countPixelsNear(image, {28, 17, 10, 190}, normal, 4), 100);
}
