#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A button that shows one symbol instead of text: a glyph of the icon font or a vector drawing
    (black parts of the drawing take the symbol colour). The symbol scales with the button: a margin
    of IconButton::margin × height stays free above and below it. The framework button's name and
    text are never drawn.

    Message thread only; paints allocate (glyph fonts, the recoloured drawing).
    @see EmbeddedFonts, DarkTheme::drawButtonBackground */
class IconButton : public juce::TextButton
{
public:
    /** Style flag: no background; the symbol's colour follows the button state instead. */
    static constexpr int noBackgroundStyle = 4;

    explicit IconButton(const juce::String& name);
    ~IconButton() override;

    /** Shows a glyph of the icon font (its UTF-8 text); repaints. */
    void setIcon(const juce::String& newGlyph);

    /** Shows a vector drawing, which the button then owns; repaints. A drawing wins over a glyph. */
    void setDrawable(std::unique_ptr<juce::Drawable> newDrawable);

    /** The width the symbol takes at a content height (0 without a symbol). */
    int getIdealWidth(int height);

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

    /** Free space above and below the symbol as a fraction of the height; the least space left and
        right too. */
    float margin = 0.25f;

    /** 1: background drawn; IconButton::noBackgroundStyle: none. Set right after construction. */
    int styleFlags = 1;

private:
    int getSymbolWidth(int height);
    juce::Colour getSymbolColour(bool highlighted, bool down) const;

    juce::Font iconFont;
    std::unique_ptr<juce::Drawable> drawable;
    juce::String glyph;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(IconButton)
};
