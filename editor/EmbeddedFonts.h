#pragma once

#include <juce_graphics/juce_graphics.h>

/** The typefaces compiled into the plug-in: the icon font (FontAwesome 4.7, glyphs at the Unicode
    private-use code points from U+F000) and the two Roboto faces of the text font. They are made
    together on first use, never during static initialisation, and kept until the framework shuts
    down; a face whose data does not load is null.
    Message thread (creation is guarded); no allocation after the first call.
    @see IconButton, DarkTheme::getTypefaceForFont */
namespace EmbeddedFonts
{

/** The icon font (family "FontAwesome"), or null. */
juce::Typeface::Ptr iconTypeface();

/** Roboto Regular, or null. */
juce::Typeface::Ptr robotoRegular();

/** Roboto Bold, or null. */
juce::Typeface::Ptr robotoBold();

/** A typeface from TrueType data in memory, or null when the data does not load. Allocates. */
juce::Typeface::Ptr loadTypeface(const void* data, size_t size);

/** The text of one icon glyph. */
juce::String iconGlyph(juce::juce_wchar codePoint);

/** A font of the icon typeface at a height; a missing icon typeface gives the default font. */
juce::Font iconFont(float height);

/** Draws text in the icon font in the area; draws nothing when the icon typeface is missing. */
void drawIconText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height,
                  juce::Justification justification, bool useEllipsis);

} // namespace EmbeddedFonts
