/*
 * Gives a JUCE program a dark, amber-accented look by overriding the framework's look-and-feel
 * callbacks. The constructor fills the colour table and builds the header's logo shape and title
 * font; the framework then calls the drawing methods, which look colours up again at each call, so
 * a component that sets its own colour overrides the theme in many of them. Raised parts such as
 * knobs, buttons and combo boxes share one shading helper, createBodyGradient, and state changes
 * such as hover, press and focus mostly go through forState. Font heights are multiplied by
 * fontScale before use, so text grows together across the controls.
 */
#include "editor/DarkTheme.h"

#include "displays/Axis.h"
#include "displays/CurveEditor.h"
#include "displays/EqualizerCurveEditor.h"
#include "displays/LevelMeter.h"
#include "editor/EmbeddedFonts.h"
#include "editor/IconButton.h"
#include "editor/ThemeDrawing.h"

#include <algorithm>
#include <cmath>

using ThemeDrawing::fillArea;
using ThemeDrawing::forState;
using ThemeDrawing::withAlphaLevel;
using ThemeDrawing::withScaledAlpha;

namespace
{

// These code points lie in Unicode's private use area, so they mean something only in the icon
// font behind EmbeddedFonts::iconGlyph. Changing that font means checking every number here again.
constexpr juce::juce_wchar powerGlyph = 0xf011;
constexpr juce::juce_wchar closeGlyph = 0xf00d;
constexpr juce::juce_wchar minimiseGlyph = 0xf068;
constexpr juce::juce_wchar maximiseGlyph = 0xf096;
// Scroll-bar arrows by the framework's button direction: up, right, down, left.
constexpr juce::juce_wchar arrowGlyphs[] = {0xf0d8, 0xf0da, 0xf0d7, 0xf0d9};

const juce::Colour white(0xffffffff);
const juce::Colour black(0xff000000);
// Colours the track name in the processor header, and also the triangle before it when the track
// has no colour of its own.
const juce::Colour trackNameColour(0xffffde6f);

// A zero or negative height comes out as 0.1, so a tiny component never asks for a font without
// size.
float clampFontHeight(float height)
{
    return std::clamp(height, 0.1f, 10000.0f);
}

} // namespace

DarkTheme::DarkTheme()
{
    // The palette must be set before the findColour calls below, because they read back from the
    // same table. LevelMeter's background belongs to this group too, since the tree view copies
    // it.
    setColour(textColourId, juce::Colour(0xffc3c6cc));
    setColour(contrastColourId, black);
    setColour(accentColourId, juce::Colour(0xffeeac18));
    setColour(panelColourId, juce::Colour(0xff454954));
    setColour(LevelMeter::backgroundColourId, juce::Colour(0xff16161c));
    setColour(LevelMeter::warningColourId, juce::Colour(0xffffde6f));
    setColour(LevelMeter::overColourId, juce::Colour(0xffcd5c5c));
    setColour(LevelMeter::normalColourId, juce::Colour(0xff40d040));

    // Derived once from the palette: a later change of a palette entry leaves them as they are.
    const auto text = findColour(textColourId);
    const auto accent = findColour(accentColourId);
    const auto panel = findColour(panelColourId);

    setColour(juce::Label::textColourId, white);
    setColour(juce::Label::backgroundWhenEditingColourId, text);
    setColour(juce::Label::textWhenEditingColourId, black);
    setColour(juce::Slider::thumbColourId, text);
    setColour(juce::Slider::rotarySliderFillColourId, accent);
    setColour(juce::Slider::textBoxHighlightColourId, accent);
    setColour(juce::Slider::textBoxBackgroundColourId, text);
    setColour(juce::Slider::textBoxOutlineColourId, withScaledAlpha(text, 0.2));
    setColour(juce::TextButton::buttonColourId, text);
    setColour(juce::TextButton::buttonOnColourId, accent);
    setColour(juce::DrawableButton::backgroundColourId, juce::Colour(0x00000000));
    setColour(juce::DrawableButton::backgroundOnColourId, withAlphaLevel(white, 0.1));
    setColour(juce::DrawableButton::textColourId, white);
    setColour(juce::DrawableButton::textColourOnId, white);
    setColour(juce::TextEditor::backgroundColourId, text);
    setColour(juce::TextEditor::highlightColourId, accent);
    setColour(juce::TextEditor::focusedOutlineColourId, accent);
    setColour(juce::ComboBox::buttonColourId, accent);
    setColour(juce::ComboBox::backgroundColourId, text);
    // The same value as LevelMeter's background but written out, so list boxes do not follow a
    // change made there, whereas the tree view does.
    setColour(juce::ListBox::backgroundColourId, juce::Colour(0xff16161c));
    setColour(juce::ListBox::textColourId, white);
    setColour(juce::ToggleButton::textColourId, white);
    setColour(juce::GroupComponent::outlineColourId, juce::Colour(0x10ffffff));
    setColour(juce::GroupComponent::textColourId, white);
    setColour(juce::PopupMenu::highlightedTextColourId, white);
    setColour(juce::PopupMenu::headerTextColourId, white);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, accent);
    // JUCE's darker divides each colour channel by 1 + amount, so 0.4 keeps about 71 %: the
    // panel's red of 69 drops to about 49. Menus therefore stand out against windows, which use
    // 0.1.
    setColour(juce::PopupMenu::backgroundColourId, panel.darker(0.4f));
    setColour(juce::PopupMenu::textColourId, white);
    setColour(juce::Toolbar::backgroundColourId, text);
    setColour(juce::Toolbar::buttonMouseOverBackgroundColourId, withAlphaLevel(accent, 0.6));
    setColour(juce::Toolbar::buttonMouseDownBackgroundColourId, accent);
    setColour(juce::AlertWindow::backgroundColourId, panel);
    setColour(juce::AlertWindow::textColourId, white);
    setColour(juce::DocumentWindow::textColourId, white);
    setColour(juce::ProgressBar::backgroundColourId, panel);
    setColour(juce::ProgressBar::foregroundColourId, accent);
    setColour(juce::TreeView::backgroundColourId, findColour(LevelMeter::backgroundColourId));
    setColour(juce::TreeView::linesColourId, text);
    setColour(juce::TreeView::dragAndDropIndicatorColourId, accent);
    setColour(juce::TreeView::selectedItemBackgroundColourId, accent);
    setColour(juce::TabbedButtonBar::tabOutlineColourId, panel.withMultipliedBrightness(0.8f));
    setColour(juce::TabbedButtonBar::tabTextColourId, white);
    setColour(juce::TabbedButtonBar::frontOutlineColourId, accent);
    setColour(juce::TabbedButtonBar::frontTextColourId, accent);
    setColour(juce::PropertyComponent::backgroundColourId, panel);
    setColour(juce::PropertyComponent::labelTextColourId, white);
    setColour(juce::ScrollBar::backgroundColourId, withAlphaLevel(white, 0.15));
    // Repeats the value of textColourId as a literal; a new text colour in the palette has to be
    // copied here by hand.
    setColour(juce::ScrollBar::thumbColourId, juce::Colour(0xffc3c6cc));
    setColour(juce::ResizableWindow::backgroundColourId, panel.darker(0.1f));

    // White has no saturation, so lowering its brightness to 0.3 gives a neutral dark grey, shared
    // by the curve editor's frame and grid.
    const auto whiteAtBrightness03 = white.withBrightness(0.3f);
    setColour(Axis::tickColourId, text);
    setColour(Axis::textColourId, text);
    setColour(CurveEditor::backgroundColourId, juce::Colour(0xff232429));
    setColour(CurveEditor::frameColourId, whiteAtBrightness03);
    setColour(CurveEditor::gridColourId, whiteAtBrightness03);
    setColour(CurveEditor::markerColourId, white);
    setColour(EqualizerCurveEditor::bandCurveColourId, white);
    setColour(EqualizerCurveEditor::curveColourId, withAlphaLevel(accent, 0.15));

    // The backdrop of the maker logo: 112 × 40, its right edge a point.
    headerTabShape.startNewSubPath(0.0f, 40.0f);
    headerTabShape.lineTo(96.0f, 40.0f);
    headerTabShape.lineTo(112.0f, 20.0f);
    headerTabShape.lineTo(96.0f, 0.0f);
    headerTabShape.lineTo(0.0f, 0.0f);
    headerTabShape.closeSubPath();

    // Kept as a member so that getTitleWidth measures with the very font drawProcessorHeader uses
    // for a title standing alone.
    titleFont = juce::Font(24.0f * fontScale, juce::Font::bold);
}

DarkTheme::~DarkTheme() = default;

// Shades from c brightened by k at y0 to c dimmed by 1/k at y1. The strength k depends on the
// coordinate y1, not on y1 - y0: y1 = 16 gives 1.1, and from y1 = 32 on it stays at 1.2, with the
// lower end at about 0.83. A body drawn away from the top thus gets full shading even when it is
// small.
juce::ColourGradient DarkTheme::createBodyGradient(juce::Colour c, int y0, int y1)
{
    // The taller the body, the stronger the shading, up to 1.2.
    const float k = std::min(1.0f + static_cast<float>(y1) / 160.0f, 1.2f);
    // Both ends at one height would make a gradient without direction.
    const int end = std::max(y1, y0 + 1);
    return juce::ColourGradient::vertical(c.withMultipliedBrightness(k), static_cast<float>(y0),
                                          c.withMultipliedBrightness(1.0f / k), static_cast<float>(end));
}

//==============================================================================
// Background and header

void DarkTheme::drawBackground(juce::Graphics& g, int width, int height)
{
    // A height of 0 would put both ends of the gradient on the same spot.
    if (width <= 0 || height <= 0)
        return;
    const auto panel = findColour(panelColourId);
    // Flat in the upper half, darkening towards the bottom edge in the lower half.
    g.setGradientFill(juce::ColourGradient::vertical(
        panel.withMultipliedBrightness(0.75f), static_cast<float>(height) * 0.5f,
        panel.withMultipliedBrightness(0.5f), static_cast<float>(height)));
    // One fill covers both halves, because JUCE extends the first gradient colour above its
    // starting point at half height.
    g.fillRect(0, 0, width, height);
}

// Paints in layers: panel, logo tab, texts, then the dividing line. Without a track name the title
// fills the whole height and may run to the right edge; with one, title and track name are stacked
// and both end at titleRight, which is otherwise ignored.
void DarkTheme::drawProcessorHeader(juce::Graphics& g, int width, int height, int titleRight,
                                    const juce::String& title, const juce::String& trackName,
                                    const juce::Colour& trackColour)
{
    if (width <= 0 || height <= 0)
        return;
    const auto panel = findColour(panelColourId);
    const float h = static_cast<float>(height);

    g.setGradientFill(juce::ColourGradient::vertical(panel, 0.0f, panel.withMultipliedBrightness(0.6f), h));
    // Starts at x = 96, where the tab begins to narrow, so the panel shows in the corners beside
    // its point. The bottom row is left for the dividing line.
    fillArea(g, juce::Rectangle<int>(96, 0, width - 96, height - 1).toFloat());

    // Equal x values make the gradient vertical. Only the shading follows the header's height; the
    // tab itself stays 40 high.
    g.setGradientFill(juce::ColourGradient(white, 64.0f, 0.0f, white.withBrightness(0.8f), 64.0f, h, false));
    g.fillPath(headerTabShape);

    // Text areas shrink to nothing in a header too small for them.
    const auto textArea = [](int x, int y, int areaWidth, int areaHeight)
    { return juce::Rectangle<int>(x, y, std::max(areaWidth, 0), std::max(areaHeight, 0)); };
    g.setColour(white);
    g.setFont(titleFont);

    if (trackName.isEmpty())
    {
        // Text starts at 120, which is 8 pixels to the right of the tab's tip at 112.
        g.drawText(title, textArea(120, 0, width - 120, height - 2), juce::Justification::centredLeft, true);
    }
    else
    {
        g.setFont(juce::Font(20.0f * fontScale, juce::Font::bold));
        // Title and track name share one box and are told apart by top and bottom alignment alone.
        // With titleRight = 300 the title may be 180 wide before it is cut with an ellipsis.
        g.drawText(title, textArea(120, 2, titleRight - 120, height - 6), juce::Justification::topLeft, true);

        // A right-pointing triangle before the track name, its tip at (132, H − 12).
        const auto triangle =
            ThemeDrawing::equilateralTriangle({126.0f, h - 12.0f}, 6.0f, juce::MathConstants<float>::halfPi);

        // Indents the track name by 16 to clear the triangle. With titleRight = 300 the name
        // starts at 136 and gets 164 pixels; with titleRight = 130 the indent falls to 10 and the
        // width to 0, so nothing spills over the limit.
        const int m = std::min(titleRight - 120, 16);
        g.setColour(trackNameColour);
        g.setFont(juce::Font(17.0f * fontScale));
        g.drawText(trackName, textArea(120 + m, 2, titleRight - 120 - m, height - 6),
                   juce::Justification::bottomLeft, true);

        // A fully transparent colour stands for a track without one; the triangle then keeps the
        // colour last set for the track name.
        if (trackColour.getAlpha() != 0)
            g.setColour(trackColour);
        g.fillPath(triangle);
    }

    // Drawn last because in a header up to 40 high the logo tab also covers the bottom row.
    g.setColour(panel.withMultipliedBrightness(0.9f));
    g.fillRect(0, height - 1, width, 1);
}

// Black at an alpha of 50 out of 255, about 20 %.
juce::Colour DarkTheme::getInnerShadowColour()
{
    return juce::Colour(0x32000000);
}

// Measures at the size used without a track name. Beside a track name the title is drawn at 20
// instead of 24 units, so it needs less room than this.
float DarkTheme::getTitleWidth(const juce::String& title)
{
    return titleFont.getStringWidthFloat(title);
}

float DarkTheme::getFontScale()
{
    return fontScale;
}

float DarkTheme::getCurveLineThickness()
{
    return 1.5f;
}

// Both results keep the hue of the curve and differ in opacity, so the line stays visible on top
// of its own fill. curveColour is passed by value, so a caller may use the same variable for input
// and output.
void DarkTheme::getCurveFillColours(juce::Colour curveColour, juce::Colour& lineColour,
                                    juce::Colour& fillColour)
{
    lineColour = withScaledAlpha(curveColour, 0.5);
    fillColour = withScaledAlpha(curveColour, 0.2);
}

//==============================================================================
// Fonts

juce::Typeface::Ptr DarkTheme::getTypefaceForFont(const juce::Font& font)
{
    // The default sans-serif font is Roboto; so is "Segoe UI", which this platform lacks. Any style
    // with "Bold" in its name takes the bold face, every other one (italic too) the regular face.
    const auto name = font.getTypefaceName();
    // JUCE gives a font made from a height alone the default sans-serif name, so the fonts built
    // that way in this theme arrive here as well.
    if (name == juce::Font::getDefaultSansSerifFontName() || name == "Segoe UI")
    {
        // The search is case-sensitive: "Bold Italic" matches, "bold" does not.
        auto typeface = font.getTypefaceStyle().contains("Bold") ? EmbeddedFonts::robotoBold()
                                                                 : EmbeddedFonts::robotoRegular();
        // If the embedded face could not be loaded, control falls through to the framework's
        // normal lookup instead of returning null.
        if (typeface != nullptr)
            return typeface;
    }
    return juce::LookAndFeel_V3::getTypefaceForFont(font);
}

juce::Font DarkTheme::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    // The height follows the button up to a cap of 15 before scaling: a button 20 high gets 12,
    // and one 25 or higher gets 15.
    return juce::Font(std::min(static_cast<float>(buttonHeight) * 0.6f, 15.0f) * fontScale);
}

juce::Font DarkTheme::getPopupMenuFont()
{
    return juce::Font(15.0f * fontScale);
}

juce::Font DarkTheme::getMenuBarFont(juce::MenuBarComponent&, int, const juce::String&)
{
    return getPopupMenuFont();
}

// Scales a copy and leaves the label's own font as it is, so repeated calls do not make the text
// grow.
juce::Font DarkTheme::getLabelFont(juce::Label& label)
{
    const auto font = label.getFont();
    return font.withHeight(font.getHeight() * fontScale);
}

//==============================================================================
// Controls

void DarkTheme::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                 float startAngle, float endAngle, juce::Slider& slider)
{
    const ThemeDrawing::KnobGeometry knob(x, y, width, height, sliderPos, startAngle, endAngle);
    // A slider area too small for a knob draws nothing at all.
    if (knob.radius <= 0.0f)
        return;
    // The ring is 20 % of the radius thick.
    ThemeDrawing::drawKnobRing(g, slider, knob, startAngle, endAngle, 0.8f, juce::Colour(0x20000000));

    const bool enabled = slider.isEnabled();
    // Passing true also counts focus held by a child of the slider, such as its text box.
    auto knobColour = slider.findColour(juce::Slider::thumbColourId)
                          .withMultipliedSaturation(slider.hasKeyboardFocus(true) ? 1.3f : 0.9f);
    if (enabled && slider.isMouseOver(true))
        knobColour = knobColour.contrasting(0.1f);
    // The factor 0.8 is the inner edge of the ring and 0.9 leaves a gap inside it. For a radius of
    // 50 the ring ends at 40 and the knob body has a radius of 36.
    const float diameter = 2.0f * knob.radius * 0.8f * 0.9f;
    g.setGradientFill(createBodyGradient(knobColour, 0, height));
    g.fillEllipse(knob.centreX - diameter * 0.5f, knob.centreY - diameter * 0.5f, diameter, diameter);

    // A disabled knob keeps its ring and body but shows no pointer.
    if (!enabled)
        return;

    // Pointer: a triangle half-way out, pointing outwards.
    const auto pointer =
        ThemeDrawing::equilateralTriangle({0.0f, -0.5f * knob.radius}, 0.17f * knob.radius, 0.0f);
    g.setColour(black);
    // The pointer is built around the origin, facing up, then turned and only afterwards moved to
    // the knob's centre. Moving it first would swing it around the component's corner instead.
    g.fillPath(pointer, juce::AffineTransform::rotation(knob.angle).translated(knob.centreX, knob.centreY));
}

// Half the smaller side, capped at 12, plus 2, so the result never exceeds 14. A 200 × 20 slider
// gives 12. The linear slider methods derive the groove's thickness and the thumb's size from it,
// so a change here alters both.
int DarkTheme::getSliderThumbRadius(juce::Slider& slider)
{
    return std::min(slider.getWidth() / 2, std::min(slider.getHeight() / 2, 12)) + 2;
}

// Draws a groove as thick as the thumb radius and inside it a bar up to the current value. With a
// radius of 12 the groove is 12 thick and the bar 6, leaving a rim of 3 on both sides.
void DarkTheme::drawLinearSliderBackground(juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float, float, juce::Slider::SliderStyle,
                                           juce::Slider& slider)
{
    const float t = static_cast<float>(getSliderThumbRadius(slider));
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const auto fill = slider.isEnabled()
                          ? withAlphaLevel(slider.findColour(juce::Slider::rotarySliderFillColourId),
                                           slider.isMouseOverOrDragging() ? 1.0 : 0.7)
                          : juce::Colour(0x4cffffff);

    if (slider.isHorizontal())
    {
        const float top = fy + h * 0.5f - t * 0.5f;
        // The gradient spans only half the thickness; beyond it the second colour continues flat,
        // which makes the near edge look recessed.
        g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0x40000000), top,
                                                         juce::Colour(0x26000000), top + t * 0.5f));
        // Extends 3 pixels past both ends of the track, matching the rim along the sides of the
        // bar.
        fillArea(g, {fx - 3.0f, top, w + 6.0f, t});
        g.setColour(fill);
        fillArea(g, {fx, top + 3.0f, sliderPos - fx, t - 6.0f});
    }
    else
    {
        const float left = fx + w * 0.5f - t * 0.5f;
        g.setGradientFill(juce::ColourGradient::horizontal(juce::Colour(0x40000000), left,
                                                           juce::Colour(0x26000000), left + t * 0.5f));
        fillArea(g, {left, fy - 3.0f, t, h + 6.0f});
        g.setColour(fill);
        // Vertical sliders grow upwards while y grows downwards, so the bar runs from the thumb to
        // the bottom: with y = 10, height 100 and sliderPos 40 it is 70 high.
        fillArea(g, {left + 3.0f, sliderPos, t - 6.0f, fy + h - sliderPos});
    }
}

// Single-value sliders get a rounded thumb drawn here; the other styles are handed to the shared
// helper, which is the sole user of minPos and maxPos.
void DarkTheme::drawLinearSliderThumb(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                      float minPos, float maxPos, juce::Slider::SliderStyle style,
                                      juce::Slider& slider)
{
    // Half the thumb's width. A thumb radius of 12 gives 6, so the thumb measures 12 × 16.8; the
    // largest possible value is 8.
    const float u = static_cast<float>(getSliderThumbRadius(slider) - 6);
    const bool enabled = slider.isEnabled();
    auto colour = slider.findColour(juce::Slider::thumbColourId)
                      .withMultipliedSaturation(enabled && slider.hasKeyboardFocus(false) ? 1.3f : 0.9f);
    // Pressed is tested before hover because the pointer is normally still over the slider during
    // a press, and hover would otherwise win.
    if (enabled && slider.isMouseButtonDown())
        colour = colour.contrasting(0.2f);
    else if (enabled && slider.isMouseOver(true))
        colour = colour.contrasting(0.1f);

    if (style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearVertical)
    {
        // A slider 9 pixels across or less has no room for a thumb.
        if (u <= 0.0f)
            return;
        juce::Path shape;
        // Centred on the origin so that the transforms below can turn and place it. Its long side
        // lies along the direction of travel: upright as built for a vertical slider, turned by 90
        // degrees for a horizontal one.
        shape.addRoundedRectangle(-u, -1.4f * u, 2.0f * u, 2.8f * u, 3.0f);
        const float fx = static_cast<float>(x);
        const float fy = static_cast<float>(y);
        const float w = static_cast<float>(width);
        const float h = static_cast<float>(height);

        if (style == juce::Slider::LinearVertical)
        {
            // The gradient covers less than the thumb, and the end colours continue beyond it:
            // with u = 6 and sliderPos = 60 it runs from 54 to 66 while the thumb reaches from
            // 51.6 to 68.4.
            g.setGradientFill(
                createBodyGradient(colour, static_cast<int>(sliderPos - u), static_cast<int>(sliderPos + u)));
            g.fillPath(shape, juce::AffineTransform::translation(fx + w * 0.5f, sliderPos));
            g.setColour(juce::Colour(0x66000000));
            // The position is cut to a whole pixel so that the one-pixel marker line stays sharp
            // while the thumb moves by fractions.
            g.fillRect(fx + (w - u) * 0.5f, std::trunc(sliderPos), u, 1.0f);
        }
        else
        {
            g.setGradientFill(createBodyGradient(colour, y, y + height));
            g.fillPath(shape, juce::AffineTransform::rotation(juce::MathConstants<float>::halfPi)
                                  .translated(sliderPos, fy + h * 0.5f));
            g.setColour(juce::Colour(0x66000000));
            g.fillRect(std::trunc(sliderPos), fy + (h - u) * 0.5f, 1.0f, u);
        }
        return;
    }

    ThemeDrawing::drawMultiValueThumbs(g, x, y, width, height, sliderPos, minPos, maxPos, style, u, colour,
                                       enabled ? 0.8f : 0.3f);
}

// Builds one outline path and uses it for the body and for the focus border, so both follow the
// same rounded or square corners.
void DarkTheme::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                     bool highlighted, bool down)
{
    const int width = button.getWidth();
    const int height = button.getHeight();
    // The focus border below divides by width and height, so neither may be zero from here on.
    if (width <= 0 || height <= 0)
        return;

    const auto edge = ThemeDrawing::buttonEdge(button, highlighted, down);
    const auto colour = forState(background, button.hasKeyboardFocus(true), down, highlighted);
    const auto body = edge.inside(width, height);

    // A corner is rounded only when neither of its sides is connected to a neighbour.
    const bool left = button.isConnectedOnLeft();
    const bool right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop();
    const bool bottom = button.isConnectedOnBottom();
    juce::Path shape;
    // Connecting a button on the left squares both left corners and leaves the right ones round,
    // so a row of connected buttons reads as one strip.
    shape.addRoundedRectangle(body.getX(), body.getY(), body.getWidth(), body.getHeight(), 3.0f, 3.0f,
                              !(left || top), !(right || top), !(left || bottom), !(right || bottom));

    g.setGradientFill(
        createBodyGradient(colour, static_cast<int>(edge.top), static_cast<int>(body.getHeight())));
    g.fillPath(shape);

    // Only focus on the button itself draws the border, while the body colour above also reacts to
    // focus in a child.
    if (button.hasKeyboardFocus(false))
    {
        const float w = static_cast<float>(width);
        const float h = static_cast<float>(height);
        // The accent amber at about 63 % opacity, written as a literal, so it does not follow a
        // change of accentColourId.
        g.setColour(juce::Colour(0xa0eeac18));
        // Shrinks the outline by 2 pixels each way and moves it in by 1, so that more of the thick
        // stroke stays inside the button: at a width of 100, x = 0 becomes 1 and x = 100 becomes
        // 99.
        g.strokePath(shape,
                     juce::PathStrokeType(3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt),
                     juce::AffineTransform::scale((w - 2.0f) / w, (h - 2.0f) / h).translated(1.0f, 1.0f));
    }
}

// The font height f sets the box size b, so box and text scale together. For a height of 20, f is
// 15 unless the default font height caps it lower; b is then 18 and the box sits 1 pixel from the
// top.
void DarkTheme::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const float h = static_cast<float>(button.getHeight());
    const float f = std::min(0.75f * h, defaultFontHeight * fontScale);
    const float b = 1.2f * f;
    const bool enabled = button.isEnabled();
    const auto text = button.getButtonText();

    // The presence of a label decides the look: with text it is a tick box, without text a power
    // switch.
    if (text.isNotEmpty())
    {
        drawTickBox(g, button, 4.0f, (h - b) * 0.5f, b, b, button.getToggleState(), enabled, highlighted,
                    down);
    }
    else
    {
        // A switch: the power glyph, amber when on.
        auto colour = button.getToggleState() ? findColour(accentColourId)
                                              : findColour(textColourId).withMultipliedBrightness(0.5f);
        colour = forState(colour, button.hasKeyboardFocus(true), down, highlighted);
        if (!enabled)
            colour = withScaledAlpha(colour, 0.5);
        g.setColour(colour);
        EmbeddedFonts::drawIconText(g, EmbeddedFonts::iconGlyph(powerGlyph), {4.0f, (h - b) * 0.5f, b, b},
                                    15.0f, juce::Justification::centred, false);
    }

    auto textColour = button.findColour(juce::ToggleButton::textColourId);
    if (!enabled)
        textColour = textColour.withMultipliedAlpha(0.5f);
    g.setColour(textColour);
    g.setFont(juce::Font(f));
    const int boxWidth = static_cast<int>(b);
    // The 9 pixels are the 7 between box and text start plus 2 kept free at the right edge.
    const int textWidth = button.getWidth() - boxWidth - 9;
    if (textWidth > 0)
        g.drawFittedText(text, boxWidth + 7, 0, textWidth, button.getHeight(),
                         juce::Justification::centredLeft, 10);
}

// Draws the outline and, when ticked, a smaller copy of the same shape inside it. The enabled
// state is read from the component, not from the unnamed argument.
void DarkTheme::drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                            bool ticked, bool, bool highlighted, bool down)
{
    // The box uses 90 % of the given width, stays at the left and is centred vertically within h.
    const float d = 0.9f * w;
    const juce::Rectangle<float> box(x, y + (h - d) * 0.5f, d, d);
    // The component need not be a toggle button. The cast then yields null and the box is square;
    // only toggle buttons in a radio group get a round one.
    const auto* toggle = dynamic_cast<juce::ToggleButton*>(&component);
    const bool round = toggle != nullptr && toggle->getRadioGroupId() > 0;
    const bool enabled = component.isEnabled();
    const bool focused = component.hasKeyboardFocus(true);
    // Disabled is decided first, so neither focus nor hover can thicken the outline of a disabled
    // box.
    const float line = !enabled ? 0.4f : (focused || down || highlighted ? 1.2f : 0.7f);

    auto tick = forState(findColour(juce::Slider::rotarySliderFillColourId), focused, down, highlighted);
    if (!enabled)
        tick = withScaledAlpha(tick, 0.5);

    const auto shapeOf = [round](juce::Rectangle<float> area)
    {
        juce::Path path;
        if (round)
            path.addEllipse(area);
        else
            path.addRectangle(area);
        return path;
    };

    const auto shape = shapeOf(box);
    g.setColour(juce::Colour(0x33000000));
    g.fillPath(shape);
    g.setColour(focused ? tick : juce::Colour(0x33ffffff));
    g.strokePath(shape, juce::PathStrokeType(line));

    if (ticked)
    {
        g.setColour(tick);
        // Insets the mark by 20 % per side: for w = 20 the box is 18 wide and the mark 10.8.
        g.fillPath(shapeOf(box.reduced(0.2f * d)));
    }
}

void DarkTheme::drawComboBox(juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY,
                             int buttonW, int buttonH, juce::ComboBox& box)
{
    if (width <= 0 || height <= 0)
        return;
    g.setGradientFill(createBodyGradient(box.findColour(juce::ComboBox::backgroundColourId), 0, height));
    g.fillRect(0, 0, width, height);

    // Focus replaces the normal one-pixel outline with a two-pixel accent border. The constructor
    // sets neither outlineColourId nor arrowColourId, so those come from the base class unless the
    // box has its own.
    if (box.isEnabled() && box.hasKeyboardFocus(false))
    {
        g.setColour(box.findColour(juce::ComboBox::buttonColourId));
        g.drawRect(0, 0, width, height, 2);
    }
    else
    {
        g.setColour(box.findColour(juce::ComboBox::outlineColourId));
        g.drawRect(0, 0, width, height, 1);
    }

    const float bx = static_cast<float>(buttonX);
    const float by = static_cast<float>(buttonY);
    const float bw = static_cast<float>(buttonW);
    const float bh = static_cast<float>(buttonH);
    juce::Path arrows;
    // Two triangles back to back, one up and one down. In a button area 20 high the tips lie at 5
    // and 15 and the bases at 9 and 11, so a gap of 2 remains.
    arrows.addTriangle(bx + 0.5f * bw, by + 0.25f * bh, bx + 0.7f * bw, by + 0.45f * bh, bx + 0.3f * bw,
                       by + 0.45f * bh);
    arrows.addTriangle(bx + 0.5f * bw, by + 0.75f * bh, bx + 0.7f * bw, by + 0.55f * bh, bx + 0.3f * bw,
                       by + 0.55f * bh);
    const auto arrowColour = box.findColour(juce::ComboBox::arrowColourId);
    g.setColour(box.isEnabled() ? arrowColour : withScaledAlpha(arrowColour, 0.3));
    g.fillPath(arrows);
}

bool DarkTheme::areScrollbarButtonsVisible()
{
    return true;
}

int DarkTheme::getDefaultScrollbarWidth()
{
    return 20;
}

void DarkTheme::drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                              bool vertical, int thumbStart, int thumbSize, bool over, bool down)
{
    // The flag true lets the lookup climb to parent components, so a container can recolour the
    // scroll bars inside it.
    g.setColour(bar.findColour(juce::ScrollBar::backgroundColourId, true));
    g.fillRect(x, y, width, height);

    const auto thumb = bar.findColour(juce::ScrollBar::thumbColourId, true);
    g.setColour(over || down ? withScaledAlpha(thumb, 2.0) : thumb);
    // Never thinner than 2 pixels along the bar.
    const int length = std::max(thumbSize - 8, 2);
    // Keeps 4 pixels free at both ends of the thumb. Across the bar the margins are 4 and 5: a bar
    // 20 wide has a thumb 11 wide, and a thumbSize of 50 gives a length of 42.
    const auto thumbArea = vertical ? juce::Rectangle<int>(x + 4, thumbStart + 4, width - 9, length)
                                    : juce::Rectangle<int>(thumbStart + 4, y + 4, length, height - 9);
    fillArea(g, thumbArea.toFloat());
}

void DarkTheme::drawScrollbarButton(juce::Graphics& g, juce::ScrollBar&, int width, int height, int direction,
                                    bool, bool over, bool down)
{
    if (width <= 0 || height <= 0)
        return;
    // Serves as an inset, half of it on each side, so the button face shrinks slightly under the
    // mouse and reveals a thin rim.
    const float e = over || down ? 1.2f : 0.7f;
    const auto colour = forState(findColour(textColourId), false, down, over);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    g.setGradientFill(createBodyGradient(colour, static_cast<int>(e * 0.5f), static_cast<int>(h - e)));
    fillArea(g, {e * 0.5f, e * 0.5f, w - e, h - e});

    // direction is used as an index into the four arrow glyphs; any other value leaves a plain
    // button face.
    if (direction < 0 || direction > 3)
        return;
    g.setColour(findColour(contrastColourId));
    EmbeddedFonts::drawIconText(g, EmbeddedFonts::iconGlyph(arrowGlyphs[direction]), {0.0f, 0.0f, w, h},
                                clampFontHeight(0.76f * h), juce::Justification::centred, true);
}

//==============================================================================
// Menus, windows and containers

void DarkTheme::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.setColour(findColour(juce::PopupMenu::backgroundColourId));
    g.fillRect(0, 0, width, height);
}

void DarkTheme::drawMenuBarBackground(juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&)
{
    g.setColour(findColour(juce::PopupMenu::backgroundColourId));
    g.fillRect(0, 0, width, height);
}

int DarkTheme::getDefaultMenuBarHeight()
{
    return 24;
}

void DarkTheme::drawMenuBarItem(juce::Graphics& g, int width, int height, int itemIndex,
                                const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen, bool,
                                juce::MenuBarComponent& menuBar)
{
    // Tested before hover and open state, so a disabled menu bar never shows a highlight.
    if (!menuBar.isEnabled())
    {
        g.setColour(withScaledAlpha(menuBar.findColour(juce::PopupMenu::textColourId), 0.5));
    }
    else if (isMenuOpen || isMouseOverItem)
    {
        g.setColour(menuBar.findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect(0, 0, width, height);
        g.setColour(menuBar.findColour(juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour(menuBar.findColour(juce::PopupMenu::textColourId));
    }
    g.setFont(getMenuBarFont(menuBar, itemIndex, itemText));
    g.drawText(itemText, 0, 0, width, height, juce::Justification::centred, true);
}

// Returns a newly allocated button that the calling DocumentWindow takes over and deletes. A type
// outside the three known ones returns null before anything is allocated.
juce::Button* DarkTheme::createDocumentWindowButton(int buttonType)
{
    const char* name = nullptr;
    juce::juce_wchar glyph = 0;
    switch (buttonType)
    {
    case juce::DocumentWindow::closeButton:
        name = "close";
        glyph = closeGlyph;
        break;
    case juce::DocumentWindow::minimiseButton:
        name = "minimize";
        glyph = minimiseGlyph;
        break;
    case juce::DocumentWindow::maximiseButton:
        name = "maximize";
        glyph = maximiseGlyph;
        break;
    default:
        return nullptr;
    }

    auto* button = new IconButton(name);
    button->styleFlags = IconButton::noBackgroundStyle;
    button->setIcon(EmbeddedFonts::iconGlyph(glyph));
    // The colours are copied into the button now, so later changes to the theme do not reach
    // buttons that already exist.
    button->setColour(juce::TextButton::textColourOffId, findColour(textColourId));
    button->setColour(juce::TextButton::textColourOnId, findColour(accentColourId));
    return button;
}

// Treats icon and title as one block: measures it, limits it to the title space, places it, then
// draws the icon and gives the remainder to the text.
void DarkTheme::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int width,
                                           int height, int titleSpaceX, int titleSpaceW,
                                           const juce::Image* icon, bool drawTitleTextOnLeft)
{
    if (width <= 0 || height <= 0)
        return;
    g.setColour(window.findColour(juce::ResizableWindow::backgroundColourId));
    g.fillRect(0, 0, width, height);

    const juce::Font font(0.6f * static_cast<float>(height) * fontScale);
    g.setFont(font);
    const auto name = window.getName();
    int textW = static_cast<int>(std::ceil(font.getStringWidthFloat(name)));

    int iconW = 0;
    int iconH = 0;
    // An icon without height has no width to scale to.
    if (icon != nullptr && icon->isValid() && icon->getHeight() > 0)
    {
        // The icon is scaled to the font height with its proportions kept, plus 4 pixels of width.
        // A 32 × 32 icon at a font height of 18 takes 22. Multiplying before dividing keeps
        // integer rounding small.
        iconH = static_cast<int>(font.getHeight());
        iconW = icon->getWidth() * iconH / icon->getHeight() + 4;
    }

    textW = std::min(textW + iconW, titleSpaceW);
    // Centres on the whole window rather than on the title space, then moves back into that space
    // if needed. With width 400, a block of 100 and a space from 10 to 210, the centred position
    // 150 would end at 250, so the block moves to 110.
    int textX = drawTitleTextOnLeft ? titleSpaceX : std::max(titleSpaceX, (width - textW) / 2);
    if (textX + textW > titleSpaceX + titleSpaceW)
        textX = titleSpaceX + titleSpaceW - textW;

    // A width above zero also proves that icon is not null, since it is set only inside the check
    // above.
    if (iconW > 0)
    {
        g.setOpacity(window.isActiveWindow() ? 1.0f : 0.6f);
        g.drawImageWithin(*icon, textX, (height - iconH) / 2, iconW, iconH, juce::RectanglePlacement::centred,
                          false);
        textX += iconW + 4;
        textW -= iconW;
    }

    // The title of an inactive window drops to an alpha of 0x99, which is 60 % and matches the
    // icon's opacity of 0.6.
    auto colour = window.findColour(juce::DocumentWindow::textColourId);
    if (!window.isActiveWindow())
        colour = colour.withAlpha(static_cast<juce::uint8>(0x99));
    g.setColour(colour);
    g.drawText(name, textX, 0, textW, height, juce::Justification::centredLeft, true);
}

// The requested justification is ignored; the title stays at the top left. The size of the tab
// comes from the text alone, with 12 added to its height and 24 to its width.
void DarkTheme::drawGroupComponentOutline(juce::Graphics& g, int width, int height, const juce::String& text,
                                          const juce::Justification&, juce::GroupComponent& group)
{
    // A filled tab at the top left holds the title; a filled body below it holds the content.
    const juce::Font font(juce::Font::getDefaultSansSerifFontName(), "Bold",
                          clampFontHeight(defaultFontHeight * fontScale));
    const float th = font.getHeight();
    const float tw = font.getStringWidthFloat(text);
    const float a = th + 12.0f;
    const float b = tw + 24.0f;
    // Half the tab's size limits the corner radius. The padding already makes the tab at least 24
    // × 12, so both radii come out at 5.
    const float ry = std::min(a * 0.5f, 5.0f);
    const float rx = std::min(b * 0.5f, 5.0f);

    juce::Path path;
    path.startNewSubPath(0.0f, ry);
    // Control points at 0.45 of the radius from the corner bring the curve close to a quarter
    // circle.
    path.cubicTo(0.0f, 0.45f * ry, 0.45f * rx, 0.0f, rx, 0.0f);
    path.lineTo(b - rx, 0.0f);
    path.cubicTo(b - 0.45f * rx, 0.0f, b, 0.45f * ry, b, ry);
    path.lineTo(b, a);
    path.lineTo(0.0f, a);
    path.closeSubPath();
    // Same winding as the tab, so that the overlap is filled once.
    if (width > 0 && static_cast<float>(height) > a)
        path.addRectangle(0.0f, th + 6.0f, static_cast<float>(width), static_cast<float>(height) - a);

    g.setColour(group.findColour(juce::GroupComponent::outlineColourId));
    // Tab and body overlap by 6 pixels and the theme's fill colour is translucent. Filling them
    // separately would leave a brighter band there, so they go out as one path.
    g.fillPath(path);

    g.setColour(group.findColour(juce::GroupComponent::textColourId));
    g.setFont(font);
    g.drawText(text, 0, 0, static_cast<int>(b), static_cast<int>(a), juce::Justification::centred, false);
}

void DarkTheme::drawTableHeaderBackground(juce::Graphics& g, juce::TableHeaderComponent& header)
{
    const auto area = header.getLocalBounds();
    g.setColour(juce::Colour(0x80000000));
    g.fillRect(area.withTop(area.getBottom() - 1));

    const auto panel = findColour(panelColourId);
    g.setColour(panel);
    g.fillRect(area.withTrimmedBottom(1));

    g.setColour(panel.darker(0.2f));
    // Counts visible columns only and looks positions up by the same visible index. The loop runs
    // from the last column to the first and does nothing when there are none.
    for (int column = header.getNumColumns(true); --column >= 0;)
    {
        const auto bounds = header.getColumnPosition(column);
        g.fillRect(bounds.getRight() - 1, 0, 1, area.getHeight());
    }
}

// Draws one column title on top of the shared header background, so without hover or press nothing
// is filled and that background stays visible.
void DarkTheme::drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent&,
                                      const juce::String& columnName, int, int width, int height,
                                      bool isMouseOver, bool isMouseDown, int columnFlags)
{
    if (isMouseDown || isMouseOver)
    {
        g.setColour(findColour(isMouseDown ? accentColourId : panelColourId));
        g.fillRect(0, 0, width, height);
    }

    juce::Rectangle<int> area(4, 0, std::max(width - 8, 0), height);

    const bool forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
    const bool backwards = (columnFlags & juce::TableHeaderComponent::sortedBackwards) != 0;
    if (forwards || backwards)
    {
        juce::Path triangle;
        // The y axis points down, so a tip at -0.8 points up for forward sorting and one at 0.8
        // points down for backward sorting. Scaling to fit sets the final size.
        triangle.addTriangle(0.0f, 0.0f, 0.5f, forwards ? -0.8f : 0.8f, 1.0f, 0.0f);
        // removeFromRight also shortens area, which keeps the column name clear of the arrow. In a
        // column 100 × 24 the name area drops from 92 to 80 and the arrow gets a box 8 × 20.
        const auto arrowArea =
            area.removeFromRight(std::min(height / 2, area.getWidth())).reduced(2).toFloat();
        g.setColour(juce::Colour(0x99000000));
        g.fillPath(triangle, triangle.getTransformToScaleToFit(arrowArea, true));
    }

    // Black text reads better on the accent colour of a pressed column; in the other states it is
    // white.
    g.setColour(isMouseDown ? black : white);
    g.setFont(juce::Font(0.5f * static_cast<float>(height) * fontScale));
    g.drawFittedText(columnName, area, juce::Justification::centredLeft, 1);
}

void DarkTheme::paintToolbarBackground(juce::Graphics& g, int width, int height, juce::Toolbar& toolbar)
{
    // Lighter at the top edge (the left edge of a vertical toolbar).
    const auto base = toolbar.findColour(juce::Toolbar::backgroundColourId);
    // The end point lies on the last pixel of the short side, so the shading crosses the bar
    // instead of running along it.
    const auto end = toolbar.isVertical() ? juce::Point<float>(static_cast<float>(width - 1), 0.0f)
                                          : juce::Point<float>(0.0f, static_cast<float>(height - 1));
    g.setGradientFill(juce::ColourGradient(base.withMultipliedBrightness(1.1f), {0.0f, 0.0f},
                                           base.withMultipliedBrightness(0.9f), end, false));
    g.fillAll();
}

// Draws either a proportional bar or moving stripes, then the text on top of both.
void DarkTheme::drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                double progress, const juce::String& text)
{
    const auto background = bar.findColour(juce::ProgressBar::backgroundColourId);
    const auto foreground = bar.findColour(juce::ProgressBar::foregroundColourId);
    g.setColour(background);
    g.fillRect(0, 0, width, height);
    if (width <= 0 || height <= 0)
        return;

    g.setColour(foreground);
    // Anything outside this range, including exactly 1.0 and not-a-number, takes the striped
    // branch.
    if (progress >= 0.0 && progress < 1.0)
    {
        const float available = static_cast<float>(std::max(width - 2, 0));
        // A margin of 1 pixel stays free at both ends: a bar 202 wide at 0.25 is filled for 50 of
        // its 200 usable pixels.
        const float filled = std::clamp(available * static_cast<float>(progress), 0.0f, available);
        fillArea(g, {1.0f, 1.0f, filled, static_cast<float>(height - 2)});
    }
    else
    {
        // Unknown progress: stripes that move one pixel every 15 ms while the bar is repainted.
        const int stride = 2 * height;
        const int offset =
            static_cast<int>((juce::Time::getMillisecondCounter() / 15) % static_cast<juce::uint32>(stride));
        const float h = static_cast<float>(height);
        juce::Path stripes;
        // Starts up to one stride left of the bar and ends one stride beyond it. The stripes lean,
        // their lower edge lying one height further left than the upper one, so without that
        // surplus the lower right corner could stay empty.
        for (int x = -offset; x < width + stride; x += stride)
        {
            const float fx = static_cast<float>(x);
            stripes.addQuadrilateral(fx, 0.0f, fx + h, 0.0f, fx, h, fx - h, h);
        }
        g.fillPath(stripes);
    }

    if (text.isNotEmpty())
    {
        // The text may lie half on the filled part and half on the empty one, so its colour is
        // chosen to contrast with both.
        g.setColour(juce::Colour::contrasting(background, foreground));
        g.setFont(juce::Font(0.6f * static_cast<float>(height) * fontScale));
        g.drawText(text, 0, 0, width, height, juce::Justification::centred, false);
    }
}
