#pragma once

#include "editor/BaseTheme.h"

/** The look of every editor: dark panels with a light top and darker bottom, amber accents, the
    Roboto text faces (its typeface lookup serves the default sans-serif font, and "Segoe UI", from
    the embedded faces) and icon-font glyphs for switches and scroll-bar arrows. One instance is
    shared by all plug-in instances of a process and is the process-wide default look-and-feel while
    an editor is open.

    Message thread only; drawing allocates paths and fonts per call, nothing is cached.
    @see SharedEditorTheme, SteelTheme, IconButton, EmbeddedFonts */
class DarkTheme : public BaseTheme
{
public:
    DarkTheme();
    ~DarkTheme() override;

    /** Base height of toggle-button and group-outline text. */
    float getDefaultFontHeight() const { return defaultFontHeight; }

    /** The title font of the header bar without a track name. */
    const juce::Font& getTitleFont() const { return titleFont; }

    // BaseTheme
    void drawBackground(juce::Graphics& g, int width, int height) override;
    void drawProcessorHeader(juce::Graphics& g, int width, int height, int titleRight,
                             const juce::String& title, const juce::String& trackName,
                             const juce::Colour& trackColour) override;
    juce::Colour getInnerShadowColour() override;
    float getTitleWidth(const juce::String& title) override;
    float getFontScale() override;
    float getCurveLineThickness() override;
    void getCurveFillColours(juce::Colour curveColour, juce::Colour& lineColour,
                             juce::Colour& fillColour) override;

    // Fonts
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;
    juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getMenuBarFont(juce::MenuBarComponent& menuBar, int itemIndex,
                              const juce::String& itemText) override;
    juce::Font getLabelFont(juce::Label& label) override;

    // Controls
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float startAngle, float endAngle, juce::Slider& slider) override;
    int getSliderThumbRadius(juce::Slider& slider) override;
    void drawLinearSliderBackground(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float minPos, float maxPos, juce::Slider::SliderStyle style,
                                    juce::Slider& slider) override;
    void drawLinearSliderThumb(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                               float minPos, float maxPos, juce::Slider::SliderStyle style,
                               juce::Slider& slider) override;
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                              bool highlighted, bool down) override;
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                          bool down) override;
    void drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                     bool ticked, bool isEnabled, bool highlighted, bool down) override;
    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox& box) override;
    bool areScrollbarButtonsVisible() override;
    int getDefaultScrollbarWidth() override;
    void drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                       bool vertical, int thumbStart, int thumbSize, bool over, bool down) override;
    void drawScrollbarButton(juce::Graphics& g, juce::ScrollBar& bar, int width, int height, int direction,
                             bool vertical, bool over, bool down) override;

    // Menus, windows and containers
    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;
    void drawMenuBarBackground(juce::Graphics& g, int width, int height, bool isMouseOverBar,
                               juce::MenuBarComponent& menuBar) override;
    int getDefaultMenuBarHeight() override;
    void drawMenuBarItem(juce::Graphics& g, int width, int height, int itemIndex,
                         const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen,
                         bool isMouseOverBar, juce::MenuBarComponent& menuBar) override;
    juce::Button* createDocumentWindowButton(int buttonType) override;
    void drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int width, int height,
                                    int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                    bool drawTitleTextOnLeft) override;
    void drawGroupComponentOutline(juce::Graphics& g, int width, int height, const juce::String& text,
                                   const juce::Justification& justification,
                                   juce::GroupComponent& group) override;
    void drawTableHeaderBackground(juce::Graphics& g, juce::TableHeaderComponent& header) override;
    void drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent& header,
                               const juce::String& columnName, int columnId, int width, int height,
                               bool isMouseOver, bool isMouseDown, int columnFlags) override;
    void paintToolbarBackground(juce::Graphics& g, int width, int height, juce::Toolbar& toolbar) override;
    void drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                         const juce::String& text) override;

private:
    /** A vertical gradient of c from y0 (lighter) to y1 (darker): the light top and darker bottom of
        bodies. */
    static juce::ColourGradient createBodyGradient(juce::Colour c, int y0, int y1);

    float defaultFontHeight = 14.0f;
    float fontScale = 1.0f;
    juce::Font titleFont;
    juce::Path headerTabShape;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DarkTheme)
};
