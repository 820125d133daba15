/*
 * Draws a button whose face is a single symbol, either a drawable or a glyph of the icon font.
 * Painting draws the optional background, takes a margin off the height, measures the symbol for
 * what remains and centres it in the width. A drawable takes precedence over a glyph when both are
 * set. The symbol's colour follows the button's state.
 */
#include "editor/IconButton.h"

#include "editor/EmbeddedFonts.h"
#include "editor/ThemeDrawing.h"

#include <algorithm>
#include <cmath>

IconButton::IconButton(const juce::String& name)
    : juce::TextButton(name)
    , iconFont(EmbeddedFonts::iconFont(14.0f))
{
}

IconButton::~IconButton() = default;

void IconButton::setIcon(const juce::String& newGlyph)
{
    glyph = newGlyph;
    repaint();
}

void IconButton::setDrawable(std::unique_ptr<juce::Drawable> newDrawable)
{
    drawable = std::move(newDrawable);
    repaint();
}

int IconButton::getIdealWidth(int height)
{
    return getSymbolWidth(height);
}

int IconButton::getSymbolWidth(int height)
{
    if (height <= 0)
        return 0;
    if (drawable != nullptr)
    {
        // A drawing without height (a horizontal line, an empty drawing) takes no width.
        const int drawableHeight = drawable->getHeight();
        if (drawableHeight <= 0)
            return 0;
        // Multiplies before dividing to keep the proportions in whole numbers: a 30 by 40 drawing
        // at height 20 gives 600 / 40 = 15, where 30 / 40 first would give 0.
        return height * drawable->getWidth() / drawableHeight;
    }
    if (glyph.isEmpty() || EmbeddedFonts::iconTypeface() == nullptr)
        return 0;
    // Changes the member font, so painting sets the height again before it draws.
    iconFont.setHeight(static_cast<float>(height));
    return static_cast<int>(std::ceil(iconFont.getStringWidthFloat(glyph)));
}

juce::Colour IconButton::getSymbolColour(bool highlighted, bool down) const
{
    const bool on = getToggleState();
    const auto colour = findColour(on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
    // Tested first, so a disabled button shows no toggle, press or hover colour.
    if (!isEnabled())
        return ThemeDrawing::withScaledAlpha(colour, 0.5);
    // With a background, the background carries those states and the symbol keeps its text colour.
    if ((styleFlags & noBackgroundStyle) == 0)
        return colour;
    if (on)
        return findColour(juce::TextButton::buttonOnColourId);
    if (down)
        return colour.darker(0.4f);
    if (highlighted)
        return colour.brighter(0.4f);
    return colour;
}

void IconButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const int width = getWidth();
    const int height = getHeight();

    if ((styleFlags & noBackgroundStyle) == 0)
    {
        const auto background = findColour(getToggleState() ? juce::TextButton::buttonOnColourId
                                                            : juce::TextButton::buttonColourId);
        getLookAndFeel().drawButtonBackground(g, *this, background, highlighted, down);
    }

    // The margin takes ties to the even integer: a 10-pixel button has a margin of 2.
    const int m = static_cast<int>(std::nearbyint(static_cast<double>(height) * margin));
    const int contentHeight = height - 2 * m;
    const int space = width - 2 * m;
    // A button narrower than its margins makes space negative, and the test below then draws no
    // symbol.
    const int symbolWidth = std::min(space, getSymbolWidth(contentHeight));
    if (symbolWidth <= 0)
        return;

    // At 30 by 10 pixels with a margin of 2, a 12-pixel symbol gets x = (30 - 12) / 2 = 9 and a
    // height of 6.
    const juce::Rectangle<int> box((width - symbolWidth) / 2, m, symbolWidth, contentHeight);
    const auto colour = getSymbolColour(highlighted, down);

    if (drawable != nullptr)
    {
        const auto placement = juce::RectanglePlacement::centred;
        if (colour == juce::Colour(0xff000000))
        {
            drawable->drawWithin(g, box.toFloat(), placement, 1.0f);
            return;
        }
        // Black marks the parts to recolour. Working on a copy keeps them black in the original,
        // so the next state's colour can replace them again.
        const auto recoloured = drawable->createCopy();
        recoloured->replaceColour(juce::Colour(0xff000000), colour);
        recoloured->drawWithin(g, box.toFloat(), placement, 1.0f);
        return;
    }

    iconFont.setHeight(static_cast<float>(contentHeight));
    g.setFont(iconFont);
    g.setColour(colour);
    g.drawText(glyph, box, juce::Justification::centredTop, true);
}
