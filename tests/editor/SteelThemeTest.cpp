/*
 * Checks a steel look-and-feel through the values it reports and the pixels it draws. Colours and
 * metrics are read straight from the theme, while drawings go through renderDrawing or a
 * ThemePanel into an image, which is then probed at single points or by counting pixels in a
 * region. Flat or repeated areas are compared with tolerance 0; shaded and rounded shapes are
 * compared with margins, so only a clear difference counts. Each test builds its own theme, and
 * the last one checks no pixels, only that drawing at tiny sizes returns.
 */
#include "editor/SteelTheme.h"
#include "displays/Axis.h"
#include "displays/CurveEditor.h"
#include "displays/EqualizerCurveEditor.h"
#include "displays/LevelMeter.h"

#include "support/ComponentSnapshot.h"
#include "support/PixelProbes.h"
#include "support/ThemePanel.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

const juce::Colour blue(0xff2060c0);

// Draws just the button's background, by calling the theme directly, so the pressed look comes
// from the down argument and no mouse or window is involved. The base colour is opaque, so
// differences in alpha across the image come from the theme's shading, and that is what the
// callers measure.
juce::Image renderButton(SteelTheme& theme, const juce::String& name, int connectedEdges, bool down)
{
    juce::TextButton button;
    button.setLookAndFeel(&theme);
    button.setColour(juce::TextButton::buttonColourId, blue);
    button.setConnectedEdges(connectedEdges);
    button.setSize(100, 30);
    const auto image = renderDrawing(
        100, 30, name, [&](juce::Graphics& g) { theme.drawButtonBackground(g, button, blue, false, down); });
    // Detaches the caller's theme before the button is destroyed; JUCE expects that no component
    // still uses a look-and-feel when that goes away.
    button.setLookAndFeel(nullptr);
    return image;
}

} // namespace

TEST(SteelTheme, SetsItsPaletteAndColours)
{
    SteelTheme theme;
    // The values are ARGB with alpha in the top byte: 0x26000000 is black with alpha 38 of 255,
    // and 0x00000000 is fully transparent. A change to the palette has to be repeated here.
    const std::pair<int, juce::uint32> rows[] = {
        {BaseTheme::textColourId, 0xffc3c6cc},
        {BaseTheme::contrastColourId, 0xff000000},
        {BaseTheme::accentColourId, 0xffeeac18},
        {BaseTheme::panelColourId, 0xffffffff},
        {LevelMeter::backgroundColourId, 0xff16161c},
        {LevelMeter::warningColourId, 0xffffde6f},
        {LevelMeter::overColourId, 0xffcd5c5c},
        {LevelMeter::normalColourId, 0xff40d040},
        {Axis::tickColourId, 0xff000000},
        {Axis::textColourId, 0xff000000},
        {CurveEditor::backgroundColourId, 0xffffffff},
        {CurveEditor::frameColourId, 0xff828282},
        {CurveEditor::gridColourId, 0x26000000},
        {CurveEditor::markerColourId, 0xffffffff},
        {EqualizerCurveEditor::bandCurveColourId, 0xff000000},
        {EqualizerCurveEditor::curveColourId, 0x00000000},
        {juce::Label::textColourId, 0xff000000},
        {juce::Slider::thumbColourId, 0xffd2691e},
        {juce::Slider::rotarySliderFillColourId, 0xffd2691e},
        {juce::Slider::textBoxHighlightColourId, 0xffffab64},
        {juce::Slider::textBoxBackgroundColourId, 0x60ffffff},
        {juce::Slider::textBoxOutlineColourId, 0x20000000},
        {juce::TextEditor::highlightColourId, 0xfff4a460},
        {juce::TextEditor::focusedOutlineColourId, 0xffffab64},
        {juce::TextButton::buttonColourId, 0xffffffff},
        {juce::TextButton::buttonOnColourId, 0xffffda73},
        {juce::ComboBox::buttonColourId, 0xffffffff},
        {juce::ToggleButton::textColourId, 0xff000000},
        {juce::PopupMenu::highlightedBackgroundColourId, 0xffd2691e},
    };
    for (const auto& [id, argb] : rows)
        EXPECT_EQ(theme.findColour(id).getARGB(), argb) << std::hex << id;
}

TEST(SteelTheme, AnswersTheCurveAndTitleQuestions)
{
    SteelTheme theme;
    EXPECT_EQ(theme.getInnerShadowColour().getAlpha(), 0) << "no inner shadow on curve displays";
    EXPECT_FLOAT_EQ(theme.getFontScale(), 1.0f);
    EXPECT_FLOAT_EQ(theme.getCurveLineThickness(), 1.0f);
    EXPECT_FLOAT_EQ(theme.getTitleWidth({}), 0.0f);
    juce::Colour line;
    juce::Colour fill;
    // The input has alpha 0x80, so the two checks below show that the line colour passes through
    // with its alpha kept, while the fill comes back fully transparent.
    theme.getCurveFillColours(juce::Colour(0x803080c0), line, fill);
    EXPECT_EQ(line.getARGB(), 0x803080c0u);
    EXPECT_EQ(fill.getARGB(), 0x00000000u);
}

TEST(SteelTheme, DecodesItsTextureOncePerProcessAndTilesIt)
{
    SteelTheme first;
    SteelTheme second;
    // The test stops here without a valid image, because the texture's width sets the canvas size
    // and the probe offsets below.
    ASSERT_TRUE(first.getBackgroundTexture().isValid());
    // A juce::Image is a handle to shared pixel data, so equal pointers mean one image in memory,
    // not merely two with the same content.
    EXPECT_EQ(first.getBackgroundTexture().getPixelData(), second.getBackgroundTexture().getPixelData())
        << "both themes share one decoded image";
    ASSERT_NE(first.getWaveDrawable(), nullptr);

    // The width serves for the vertical step too, so the texture has to repeat at that distance in
    // both directions, as a square one does. The probe at x = 100 also needs a tile of at least 91
    // pixels: 100 + 91 = 191 is the last column of a canvas 2 * 91 + 10 wide.
    const int tile = first.getBackgroundTexture().getWidth();
    const auto image =
        renderDrawing(2 * tile + 10, 2 * tile + 10, "steel-background",
                      [&](juce::Graphics& g) { first.drawBackground(g, 2 * tile + 10, 2 * tile + 10); });
    for (const auto& [x, y] : {std::pair{10, 10}, std::pair{100, 37}})
    {
        const auto original = image.getPixelAt(x, y);
        EXPECT_EQ(original.getAlpha(), 255);
        EXPECT_TRUE(pixelNear(image, x + tile, y, original, 0));
        EXPECT_TRUE(pixelNear(image, x, y + tile, original, 0));
    }
}

TEST(SteelTheme, HeaderIsWhiteWithTheWaveBehindABlackTitle)
{
    SteelTheme theme;
    const auto image =
        renderDrawing(400, 40, "steel-header",
                      [&](juce::Graphics& g)
                      { theme.drawProcessorHeader(g, 400, 40, 0, "Choralis", "Track", juce::Colours::red); });
    EXPECT_TRUE(pixelNear(image, 5, 5, juce::Colours::white, 0));
    EXPECT_TRUE(pixelNear(image, 110, 38, juce::Colours::white, 0));
    // Brightness is the largest channel divided by 255, so this accepts a largest channel from 103
    // to 242. The white bar (255) and the black title (0) both fall outside.
    const auto greyOrBrown = [](juce::Colour c)
    { return c.getBrightness() < 0.95f && c.getBrightness() > 0.4f; };
    EXPECT_GT(countPixels(image, {280, 8, 120, 32}, greyOrBrown), 100) << "the wave";
    const auto dark = [](juce::Colour c) { return c.getBrightness() < 0.25f; };
    EXPECT_GT(countPixels(image, {120, 4, 80, 30}, dark), 100) << "the title";
    EXPECT_EQ(countPixels(image, {0, 0, 118, 40}, dark), 0) << "nothing left of the title";
}

TEST(SteelTheme, RaisedButtonsAreStrongBottomRightAndPressedOnesTopLeft)
{
    SteelTheme theme;
    // Each picture is compared with itself, near its top and bottom edges at x = 50 and near its
    // left and right edges at y = 15. The margin of 40 alpha steps makes the direction of the
    // shading clear.
    const auto raised = renderButton(theme, "steel-button-raised", 0, false);
    const auto pressed = renderButton(theme, "steel-button-pressed", 0, true);
    const auto alpha = [](const juce::Image& image, int x, int y)
    { return int(image.getPixelAt(x, y).getAlpha()); };

    EXPECT_GT(alpha(raised, 50, 26), alpha(raised, 50, 4) + 40);
    EXPECT_GT(alpha(raised, 95, 15), alpha(raised, 5, 15) + 40);
    EXPECT_GT(alpha(pressed, 50, 4), alpha(pressed, 50, 26) + 40);
    EXPECT_GT(alpha(pressed, 5, 15), alpha(pressed, 95, 15) + 40);

    // Connected edges move the insets but every corner stays round.
    for (const int edges : {0, juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight})
    {
        // The probes are the outermost corner pixels of the 100 by 30 image, which a round corner
        // leaves almost clear. The edge flags go into the name, so the two snapshots are told
        // apart.
        const auto image = renderButton(theme, "steel-button-connected-" + juce::String(edges), edges, false);
        EXPECT_LT(alpha(image, 0, 0), 40) << edges;
        EXPECT_LT(alpha(image, 99, 29), 40) << edges;
    }
}

TEST(SteelTheme, TickBoxIsRoundInARadioGroupAndSquareOtherwise)
{
    SteelTheme theme;
    for (const int group : {0, 1})
    {
        ThemePanel panel(theme, 120, 24);
        auto& toggle = panel.place(std::make_unique<juce::ToggleButton>("Left"), {0, 0, 120, 24});
        // Group 0 means no radio group in JUCE, so the first pass draws an independent tick box
        // and the second a radio button.
        toggle.setRadioGroupId(group);
        toggle.setToggleState(true, juce::dontSendNotification);
        // The panel is first captured without the toggle, so that the corner pixel can be compared
        // with the bare background at the same place.
        toggle.setVisible(false);
        const auto background = panel.createComponentSnapshot(panel.getLocalBounds());
        toggle.setVisible(true);
        const auto image = renderSnapshot(panel, group == 0 ? "steel-tickbox-square" : "steel-tickbox-round");
        // The box (13.4 pixels at (4, 5.3)): its corner lies inside a square and outside a circle; its
        // middle holds the glassy tick either way.
        const bool cornerDrawn = !coloursNear(image.getPixelAt(5, 6), background.getPixelAt(5, 6), 4);
        // A circle in that box has radius 6.7 around (10.7, 12). The centre of pixel (5, 6) is
        // about 7.6 away, so a round box leaves the background there and a square one covers it.
        EXPECT_EQ(cornerDrawn, group == 0) << "radio group " << group;
        const auto middle = image.getPixelAt(10, 12);
        // A brown such as 0xffd2691e has red 210 and blue 30, well over the margin; a grey or
        // white middle would have no difference at all.
        EXPECT_GT(middle.getRed(), middle.getBlue() + 60) << "a chocolate tick";
    }
}

TEST(SteelTheme, KnobsAndSlidersSurviveZeroSizes)
{
    SteelTheme theme;
    juce::Image canvas(juce::Image::ARGB, 4, 4, true);
    juce::Graphics g(canvas);
    juce::Slider knob(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    juce::Slider linear(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    juce::TextButton button("b");
    juce::ToggleButton toggle;
    juce::GroupComponent group;
    // Covers an empty area, each side zero on its own, and a size so small that fixed insets could
    // turn a width or height negative.
    for (const auto& [w, h] : {std::pair{0, 0}, std::pair{0, 30}, std::pair{30, 0}, std::pair{3, 3}})
    {
        // The button and toggle calls below get no width or height, so the theme can learn the
        // size only from the component itself.
        for (auto* component :
             std::initializer_list<juce::Component*>{&knob, &linear, &button, &toggle, &group})
            component->setSize(w, h);
        theme.drawBackground(g, w, h);
        theme.drawProcessorHeader(g, w, h, 0, "title", {}, {});
        theme.drawRotarySlider(g, 0, 0, w, h, 0.5f, 0.0f, 4.0f, knob);
        theme.drawLinearSlider(g, 0, 0, w, h, 1.0f, 0.0f, 2.0f, juce::Slider::LinearHorizontal, linear);
        theme.drawButtonBackground(g, button, juce::Colours::grey, true, true);
        theme.drawToggleButton(g, toggle, false, false);
        theme.drawGroupComponentOutline(g, w, h, {}, juce::Justification::left, group);
    }
    // Nothing is compared: the test passes when all the draw calls return.
    SUCCEED();
}
