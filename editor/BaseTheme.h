#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The abstract theme: the framework's look-and-feel plus the operations that the system's own
    components call (background, header bar, curve displays, title width), and the palette's colour
    identifiers. Components find these operations by checking whether their look-and-feel is a
    BaseTheme and otherwise fall back to their own drawing.

    Message thread only.
    @see DarkTheme, SteelTheme */
class BaseTheme : public juce::LookAndFeel_V3
{
public:
    /** The palette: the system's own colour identifiers start at 0x2001000, grouped by 0x100 per
        family of components. */
    enum ColourIds
    {
        textColourId = 0x2001000,
        contrastColourId = 0x2001001,
        accentColourId = 0x2001002,
        panelColourId = 0x2001003
    };

    BaseTheme() = default;
    ~BaseTheme() override = default;

    /** Paints a whole editor or page background. */
    virtual void drawBackground(juce::Graphics& g, int width, int height) = 0;

    /** Paints component's whole background: its theme's when its look is a theme, else the
        framework's window colour. */
    static void fillBackground(juce::Component& component, juce::Graphics& g);

    /** Paints the header bar behind its buttons; titleRight is where the title area ends, trackName
        is empty and trackColour transparent when the host gives none. */
    virtual void drawProcessorHeader(juce::Graphics& g, int width, int height, int titleRight,
                                     const juce::String& title, const juce::String& trackName,
                                     const juce::Colour& trackColour) = 0;

    /** Colour of the inner shadow along the inside edge of curve displays; transparent: none. */
    virtual juce::Colour getInnerShadowColour();

    /** Width in pixels of the title in the theme's title font. */
    virtual float getTitleWidth(const juce::String& title) = 0;

    /** Factor on every font height of the theme. */
    virtual float getFontScale();

    /** Line width of curves in curve displays. */
    virtual float getCurveLineThickness() = 0;

    /** Turns the colour of a curve into the colours of its line and of the area under it. */
    virtual void getCurveFillColours(juce::Colour curveColour, juce::Colour& lineColour,
                                     juce::Colour& fillColour) = 0;

    /** The framework's slider text box, set up alike, as a SliderValueBox. Allocates. */
    juce::Label* createSliderTextBox(juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BaseTheme)
};
