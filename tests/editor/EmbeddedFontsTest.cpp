/*
 * Checks that the font data built into the program yields usable typefaces: the icon font by the
 * outlines its glyphs draw, the two text faces by family and style, and the loader by the null it
 * returns for bytes that are no font.
 */
#include "editor/EmbeddedFonts.h"

#include <gtest/gtest.h>

TEST(EmbeddedFonts, IconFontHasEveryGlyphTheThemesDraw)
{
    const auto typeface = EmbeddedFonts::iconTypeface();
    ASSERT_NE(typeface, nullptr);
    EXPECT_EQ(typeface->getName(), "FontAwesome");
    EXPECT_EQ(typeface, EmbeddedFonts::iconTypeface()) << "made once";

    // Power, close, minimise, maximise and the four scroll-bar arrows have outlines; a code point
    // beyond the font's range has none.
    const auto outline = [](juce::juce_wchar glyph)
    {
        // Lays out the single glyph and turns it into a path, whose bounds are empty when nothing
        // was drawn.
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText(EmbeddedFonts::iconFont(14.0f), EmbeddedFonts::iconGlyph(glyph), 0.0f, 0.0f);
        juce::Path path;
        glyphs.createPath(path);
        return path.getBounds();
    };
    for (const juce::juce_wchar glyph : {0xf011, 0xf00d, 0xf068, 0xf096, 0xf0d8, 0xf0da, 0xf0d7, 0xf0d9})
        EXPECT_FALSE(outline(glyph).isEmpty()) << std::hex << glyph;
    EXPECT_TRUE(outline(0xf500).isEmpty());
}

TEST(EmbeddedFonts, TextFacesAreRobotoRegularAndBold)
{
    const auto regular = EmbeddedFonts::robotoRegular();
    const auto bold = EmbeddedFonts::robotoBold();
    ASSERT_NE(regular, nullptr);
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(regular->getName(), "Roboto");
    EXPECT_EQ(regular->getStyle(), "Regular");
    EXPECT_EQ(bold->getName(), "Roboto");
    EXPECT_EQ(bold->getStyle(), "Bold");
}

TEST(EmbeddedFonts, DataThatIsNoFontGivesNoTypeface)
{
    // An array, not a pointer, so sizeof gives all 27 bytes including the closing zero.
    const char garbage[] = "not a TrueType font at all";
    EXPECT_EQ(EmbeddedFonts::loadTypeface(garbage, sizeof(garbage)), nullptr);
    EXPECT_EQ(EmbeddedFonts::loadTypeface(nullptr, 0), nullptr);
}
