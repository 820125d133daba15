/*
 * Paints icon buttons off screen and probes the pixels to check where the symbol lands and which
 * colour it takes. A helper puts the button under the dark theme and calls its paint method
 * directly on a transparent image, so hover and press are plain arguments and no mouse or window
 * is needed. The tests then compare alpha or colour at places worked out from the button's size.
 * One test renders the button as a whole component instead, and the last mainly has to get through
 * degenerate sizes without failing.
 */
#include "editor/IconButton.h"
#include "editor/DarkTheme.h"
#include "editor/EmbeddedFonts.h"

#include "support/ComponentSnapshot.h"
#include "support/PixelProbes.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

/** A black square of 10 × 10 units: fills its symbol box exactly. */
std::unique_ptr<juce::Drawable> blackSquare(float width = 10.0f, float height = 10.0f)
{
    auto drawable = std::make_unique<juce::DrawablePath>();
    juce::Path path;
    path.addRectangle(0.0f, 0.0f, width, height);
    drawable->setPath(path);
    drawable->setFill(juce::Colours::black);
    return drawable;
}

/** An icon button drawn by the dark theme, as the editor's buttons are. */
class ThemedButton
{
public:
    ThemedButton(int width, int height, int style = IconButton::noBackgroundStyle)
    {
        button.setLookAndFeel(&theme);
        button.styleFlags = style;
        button.setSize(width, height);
    }

    // setLookAndFeel takes no ownership, so the button lets go of the theme before the members are
    // destroyed. The theme is declared before the button for the same reason: it is then destroyed
    // after it.
    ~ThemedButton() { button.setLookAndFeel(nullptr); }

    juce::Image paint(bool highlighted, bool down)
    {
        // JUCE has no valid image of zero width or height, so each side is at least 1 pixel even
        // for an empty button. The image starts fully transparent, which lets the tests read alpha
        // as proof that something was drawn.
        juce::Image image(juce::Image::ARGB, std::max(button.getWidth(), 1), std::max(button.getHeight(), 1),
                          true);
        juce::Graphics g(image);
        button.paintButton(g, highlighted, down);
        return image;
    }

    DarkTheme theme;
    IconButton button{"icon"};
};

} // namespace

TEST(IconButton, KeepsAMarginOfAQuarterOfItsHeightRoundedToEven)
{
    struct Row
    {
        int height, margin, symbol;
    };
    // 3.5 and 5.5 round up to even, 4.5 and 0.5 down.
    const Row rows[] = {{2, 0, 2}, {10, 2, 6}, {14, 4, 6}, {18, 4, 10}, {22, 6, 10}, {24, 6, 12}};
    for (const auto& row : rows)
    {
        // Height 14 gives 14 / 4 = 3.5, hence margin 4 and 14 - 2 × 4 = 6 rows of symbol, rows 4
        // to 9. At 100 pixels the width does not limit the square, and column 50 runs through its
        // middle.
        ThemedButton themed(100, row.height);
        themed.button.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        themed.button.setDrawable(blackSquare());
        const auto image = themed.paint(false, false);
        const auto drawn = [&](int y) { return image.getPixelAt(50, y).getAlpha() > 200; };
        for (int y = 0; y < row.height; ++y)
            EXPECT_EQ(drawn(y), y >= row.margin && y < row.margin + row.symbol)
                << "height " << row.height << ", row " << y;
        EXPECT_EQ(themed.button.getIdealWidth(row.symbol), row.symbol)
            << "a square symbol is as wide as high";
    }
}

TEST(IconButton, ColoursItsSymbolByStateStyleAndEnablement)
{
    const juce::Colour off(0xff8090a0);
    const juce::Colour on(0xff40a060);
    struct Row
    {
        const char* name;
        int style;
        bool enabled, toggled, down, over;
        juce::uint32 expected;
    };
    // The hovered and pressed colours follow JUCE's brighter and darker, which scale by 1 / 1.4.
    // For the red channel 0x80 = 128, hovering gives 255 - 127 / 1.4 = 164 = 0xa4 and pressing
    // gives 128 / 1.4 = 91 = 0x5b. With a background the symbol keeps its plain text colour in
    // both states.
    const Row rows[] = {
        {"plain", IconButton::noBackgroundStyle, true, false, false, false, 0xff8090a0},
        {"hovered: brightened by 0.4", IconButton::noBackgroundStyle, true, false, false, true, 0xffa4afbb},
        {"pressed: darkened by 0.4", IconButton::noBackgroundStyle, true, false, true, false, 0xff5b6672},
        {"toggled: the button's on colour", IconButton::noBackgroundStyle, true, true, false, false,
         0xffeeac18},
        {"toggled and pressed", IconButton::noBackgroundStyle, true, true, true, true, 0xffeeac18},
        {"disabled: half alpha", IconButton::noBackgroundStyle, false, false, false, false, 0x808090a0},
        {"disabled and toggled: no on colour", IconButton::noBackgroundStyle, false, true, false, false,
         0x8040a060},
        {"with background, hovered", 1, true, false, false, true, 0xff8090a0},
        {"with background, toggled and pressed", 1, true, true, true, false, 0xff40a060},
    };
    for (const auto& row : rows)
    {
        ThemedButton themed(60, 24, row.style);
        themed.button.setColour(juce::TextButton::textColourOffId, off);
        themed.button.setColour(juce::TextButton::textColourOnId, on);
        themed.button.setDrawable(blackSquare());
        themed.button.setToggleState(row.toggled, juce::dontSendNotification);
        themed.button.setEnabled(row.enabled);
        // The symbol box of a 60 × 24 button: 12 × 12 at (24, 6).
        EXPECT_TRUE(pixelNear(themed.paint(row.over, row.down), 30, 12, juce::Colour(row.expected)))
            << row.name;
    }
}

TEST(IconButton, DrawsBlackDrawingsUnchangedWithTheDefaultTextColour)
{
    ThemedButton themed(60, 24, 1);
    themed.button.setDrawable(blackSquare());
    // Tolerance 0: the black must come through exactly, although the button has a background and
    // no text colour was set.
    EXPECT_TRUE(pixelNear(themed.paint(false, false), 30, 12, juce::Colours::black, 0));
}

TEST(IconButton, ClipsASymbolWiderThanTheButtonToItsWidthLessTheMargins)
{
    // A 2:1 drawing in a 16 × 24 button: margin 6 leaves 4 pixels across.
    ThemedButton themed(16, 24);
    themed.button.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    themed.button.setDrawable(blackSquare(20.0f, 10.0f));
    const auto image = themed.paint(false, false);
    // Columns 0 to 5 and 10 to 15 are the margins and must stay fully transparent; only columns 6
    // to 9 may show the symbol.
    EXPECT_EQ(countPixels(image, {0, 0, 6, 24}, [](juce::Colour c) { return c.getAlpha() > 0; }), 0);
    EXPECT_EQ(countPixels(image, {10, 0, 6, 24}, [](juce::Colour c) { return c.getAlpha() > 0; }), 0);
    EXPECT_GT(countPixels(image, {6, 0, 4, 24}, [](juce::Colour c) { return c.getAlpha() > 200; }), 0);

    // The ideal width ignores the button's present width: 12 high at 2:1 is 24, although only 4
    // pixels are free here.
    EXPECT_EQ(themed.button.getIdealWidth(12), 24);
}

TEST(IconButton, WithoutASymbolPaintsOnlyItsBackground)
{
    ThemedButton withBackground(60, 24, 1);
    // Red is the colour a symbol would take, so a red pixel in the picture would mean that one was
    // drawn.
    withBackground.button.setColour(juce::TextButton::textColourOffId, juce::Colours::red);
    const auto image = renderSnapshot(withBackground.button, "icon-button-empty");
    EXPECT_EQ(countPixelsNear(image, image.getBounds(), juce::Colours::red, 40), 0);
    EXPECT_TRUE(pixelNear(image, 30, 12, juce::Colour(0xffc3c6cc), 40)) << "the theme's button body";
    EXPECT_EQ(withBackground.button.getIdealWidth(12), 0);
}

TEST(IconButton, ShowsAGlyphOfTheIconFontAndPrefersADrawing)
{
    ThemedButton themed(24, 24);
    themed.button.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    themed.button.setIcon(EmbeddedFonts::iconGlyph(0xf0c9));
    const auto glyph = themed.paint(false, false);
    writeSnapshot(glyph, "icon-button-glyph");
    const auto lit = [](juce::Colour c) { return c.getAlpha() > 128; };
    EXPECT_GT(countPixels(glyph, {6, 6, 12, 12}, lit), 20) << "the bars glyph inside its symbol box";
    EXPECT_EQ(countPixels(glyph, {0, 0, 24, 5}, lit), 0) << "the margin above stays empty";

    // The drawing wins: a black square fills the symbol box completely.
    themed.button.setDrawable(blackSquare());
    // The box is 12 × 12 = 144 pixels. A glyph lights only some of them, so the full count shows
    // that the drawing has replaced the icon set before it.
    EXPECT_EQ(countPixels(themed.paint(false, false), {6, 6, 12, 12}, lit), 144);
}

TEST(IconButton, ZeroSizesAndDrawingsWithoutHeightDrawNothing)
{
    // A drawing without height (here an empty one) has no width to scale to.
    ThemedButton empty(40, 24);
    empty.button.setDrawable(std::make_unique<juce::DrawableComposite>());
    EXPECT_EQ(empty.button.getIdealWidth(12), 0);
    const auto image = empty.paint(true, true);
    EXPECT_EQ(countPixels(image, image.getBounds(), [](juce::Colour c) { return c.getAlpha() > 0; }), 0);

    // These rounds compare no pixels; they pass when painting returns. At 1 × 1 and at zero sizes
    // the quarter margin leaves little or no room, and both symbol kinds and both styles have to
    // cope with that. The glyph is painted first because a drawing, once set, takes precedence.
    for (const auto& [width, height] : {std::pair{0, 0}, std::pair{40, 0}, std::pair{0, 24}, std::pair{1, 1}})
    {
        for (const int style : {1, IconButton::noBackgroundStyle})
        {
            ThemedButton themed(width, height, style);
            themed.button.setIcon(EmbeddedFonts::iconGlyph(0xf011));
            themed.paint(true, false);
            themed.button.setDrawable(blackSquare());
            themed.paint(false, true);
        }
    }
    SUCCEED();
}
