#pragma once

#include "editor/BaseTheme.h"

#include <memory>

/** The light look of the about box: black text on a brushed-steel texture, chocolate-brown accents,
    bevelled buttons and glassy ticks and thumbs. The about box owns its instance.

    Message thread only; the texture is decoded once per process and shared through the framework's
    image cache.
    @see DarkTheme, BaseTheme */
class SteelTheme : public BaseTheme
{
public:
    SteelTheme();
    ~SteelTheme() override;

    /** The tiled background texture (null when the embedded image does not decode). */
    const juce::Image& getBackgroundTexture() const { return backgroundTexture; }

    /** The wave drawing behind the header title (null when the embedded drawing does not load). */
    const juce::Drawable* getWaveDrawable() const { return waveDrawable.get(); }

    // BaseTheme
    void drawBackground(juce::Graphics& g, int width, int height) override;
    void drawProcessorHeader(juce::Graphics& g, int width, int height, int titleRight,
                             const juce::String& title, const juce::String& trackName,
                             const juce::Colour& trackColour) override;
    float getTitleWidth(const juce::String& title) override;
    float getCurveLineThickness() override;
    void getCurveFillColours(juce::Colour curveColour, juce::Colour& lineColour,
                             juce::Colour& fillColour) override;

    // Controls
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                              bool highlighted, bool down) override;
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                          bool down) override;
    void drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                     bool ticked, bool isEnabled, bool highlighted, bool down) override;
    void drawLinearSliderBackground(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float minPos, float maxPos, juce::Slider::SliderStyle style,
                                    juce::Slider& slider) override;
    void drawLinearSliderThumb(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                               float minPos, float maxPos, juce::Slider::SliderStyle style,
                               juce::Slider& slider) override;
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float startAngle, float endAngle, juce::Slider& slider) override;
    void drawGroupComponentOutline(juce::Graphics& g, int width, int height, const juce::String& text,
                                   const juce::Justification& justification,
                                   juce::GroupComponent& group) override;

private:
    /** A raised bevel: the strong colour along the bottom and right edges. */
    static void drawRaisedBevel(juce::Graphics& g, juce::Rectangle<float> area, float cornerSize,
                                juce::Colour c, float thickness);
    /** A pressed bevel: the strong colour along the top and left edges. */
    static void drawPressedBevel(juce::Graphics& g, juce::Rectangle<float> area, float cornerSize,
                                 juce::Colour c, float thickness);
    static void drawBevel(juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, juce::Colour c,
                          float thickness, bool raised);
    /** The framework's glass-sphere look on a rounded square. */
    static void drawGlassSquare(juce::Graphics& g, juce::Rectangle<float> area, float cornerSize,
                                juce::Colour c, float thickness);

    float defaultFontHeight = 14.0f;
    juce::Font titleFont;
    juce::Image backgroundTexture;
    std::unique_ptr<juce::Drawable> waveDrawable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SteelTheme)
};
