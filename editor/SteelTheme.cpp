/*
 * Paints the light theme: bevelled panels and buttons, glassy ticks and thumbs, a textured
 * background and a white header. The constructor registers the colours and loads the texture, the
 * wave drawing and the title font; the drawing methods then read them without changing any member.
 * A control's paint call first turns its state (enabled, focused, hovered, pressed) into a colour
 * and a line weight, partly through the ThemeDrawing helpers, and then hands the shape to the
 * bevel or the glass square here, or to the framework's glass sphere. Two- and three-value slider
 * thumbs and the knob's ring are drawn by ThemeDrawing.
 */
#include "editor/SteelTheme.h"

#include "displays/Axis.h"
#include "displays/CurveEditor.h"
#include "displays/EqualizerCurveEditor.h"
#include "displays/LevelMeter.h"
#include "editor/ThemeDrawing.h"

#include "ChoralisResources.h"

#include <algorithm>
#include <cmath>

using ThemeDrawing::forState;
using ThemeDrawing::withScaledAlpha;

namespace
{

const juce::Colour white(0xffffffff);
const juce::Colour black(0xff000000);
const juce::Colour chocolate(0xffd2691e);
const juce::Colour sandyBrown(0xfff4a460);

/** The texture, decoded once per process: the image cache keeps it under the address of its data. */
juce::Image loadBackgroundTexture()
{
    // The embedded bytes keep one address while the process runs, so every theme instance computes
    // the same key and finds the same cached image.
    const auto* data = ChoralisResources::steeltexture_jpg;
    const auto size = static_cast<size_t>(ChoralisResources::steeltexture_jpgSize);
    const auto hashCode = static_cast<juce::int64>(reinterpret_cast<juce::pointer_sized_int>(data));
    auto image = juce::ImageCache::getFromHashCode(hashCode);
    // A null image means the cache holds nothing under this key.
    if (image.isNull())
    {
        // With false the stream reads the embedded bytes in place instead of copying them, which
        // works because they outlive the stream.
        juce::MemoryInputStream stream(data, size, false);
        image = juce::JPEGImageFormat().decodeImage(stream);
        // A failed decode is not cached: the null image goes back to the caller, and the next
        // theme constructed tries again.
        if (image.isValid())
            juce::ImageCache::addImageToCache(image, hashCode);
    }
    return image;
}

} // namespace

// The base class is constructed first, so a colour set here replaces one registered there under
// the same id.
SteelTheme::SteelTheme()
{
    setColour(textColourId, juce::Colour(0xffc3c6cc));
    setColour(contrastColourId, black);
    setColour(accentColourId, juce::Colour(0xffeeac18));
    setColour(panelColourId, white);
    setColour(LevelMeter::backgroundColourId, juce::Colour(0xff16161c));
    setColour(LevelMeter::warningColourId, juce::Colour(0xffffde6f));
    setColour(LevelMeter::overColourId, juce::Colour(0xffcd5c5c));
    setColour(LevelMeter::normalColourId, juce::Colour(0xff40d040));

    setColour(juce::Label::textColourId, black);
    setColour(juce::Slider::thumbColourId, chocolate);
    setColour(juce::Slider::rotarySliderFillColourId, chocolate);
    // The brightness of sandyBrown is 244/255, about 0.96; times 1.3 it passes 1 and is clamped,
    // so the result is the same hue and saturation at full brightness.
    setColour(juce::Slider::textBoxHighlightColourId, sandyBrown.withMultipliedBrightness(1.3f));
    setColour(juce::Slider::textBoxBackgroundColourId, juce::Colour(0x60ffffff));
    setColour(juce::Slider::textBoxOutlineColourId, juce::Colour(0x20000000));
    setColour(juce::TextEditor::highlightColourId, sandyBrown);
    // The same shade as the text box highlight above; change both together to keep them matched.
    setColour(juce::TextEditor::focusedOutlineColourId, sandyBrown.withMultipliedBrightness(1.3f));
    setColour(juce::TextButton::buttonColourId, white);
    setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xffffda73));
    setColour(juce::ComboBox::buttonColourId, white);
    setColour(juce::ToggleButton::textColourId, black);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, chocolate);

    setColour(Axis::tickColourId, black);
    setColour(Axis::textColourId, black);
    setColour(CurveEditor::backgroundColourId, white);
    setColour(CurveEditor::frameColourId, juce::Colour(0xff828282));
    // 255 × 0.15 = 38.25, so the grid is black at alpha 38.
    setColour(CurveEditor::gridColourId, withScaledAlpha(black, 0.15));
    setColour(CurveEditor::markerColourId, white);
    setColour(EqualizerCurveEditor::bandCurveColourId, black);
    // Alpha 0: whatever is painted in this colour leaves no mark.
    setColour(EqualizerCurveEditor::curveColourId, juce::Colour(0x00000000));

    // Either resource may turn out empty. Construction carries on regardless, and drawBackground
    // and drawProcessorHeader test for it before they paint.
    backgroundTexture = loadBackgroundTexture();
    waveDrawable = juce::Drawable::createFromImageData(ChoralisResources::wave_svg,
                                                       static_cast<size_t>(ChoralisResources::wave_svgSize));
    // Shared by drawProcessorHeader and getTitleWidth, so the measured width is that of the title
    // as drawn.
    titleFont = juce::Font(24.0f, juce::Font::bold);
}

SteelTheme::~SteelTheme() = default;

//==============================================================================
// Bevels

void SteelTheme::drawRaisedBevel(juce::Graphics& g, juce::Rectangle<float> area, float cornerSize,
                                 juce::Colour c, float thickness)
{
    drawBevel(g, area, cornerSize, c, thickness, true);
}

void SteelTheme::drawPressedBevel(juce::Graphics& g, juce::Rectangle<float> area, float cornerSize,
                                  juce::Colour c, float thickness)
{
    drawBevel(g, area, cornerSize, c, thickness, false);
}

// Lays two gradient fills over each other, one vertical and one horizontal, and then strokes the
// outline. With a translucent colour the fills add up, so the corner where the two strong edges
// meet comes out darkest for black. The tick box passes black at alpha 20, which fades to alpha 6.
void SteelTheme::drawBevel(juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, juce::Colour c,
                           float thickness, bool raised)
{
    const float x = area.getX();
    const float y = area.getY();
    // The fade length in whole pixels: a 40.5 × 20.6 area gives 20. An area with a side below 1,
    // or a negative one from a control smaller than its insets, gives 0 or less and is not drawn.
    const float s = std::trunc(std::min(area.getWidth(), area.getHeight()));
    if (s <= 0.0f)
        return;
    const auto c30 = withScaledAlpha(c, 0.3);
    juce::Path shape;
    shape.addRoundedRectangle(area, cornerSize);

    // From the strong edges (bottom and right when raised, top and left when pressed) the colour
    // fades over the shorter side to c at alpha × 0.3; the outline darkens downwards when raised.
    const float strongY = raised ? area.getBottom() : y;
    const float strongX = raised ? area.getRight() : x;
    // A raised 100 × 20 area at the origin has s = 20: the vertical fade runs from y = 20 up to 0,
    // the horizontal one from x = 100 back to 80. Left of 80 the gradient keeps its end colour, so
    // the long side is flat there.
    const float towards = raised ? -s : s;
    g.setGradientFill(juce::ColourGradient(c, x, strongY, c30, x, strongY + towards, false));
    g.fillPath(shape);
    g.setGradientFill(juce::ColourGradient(c, strongX, y, c30, strongX + towards, y, false));
    g.fillPath(shape);
    const juce::Colour light(0x40000000);
    const juce::Colour dark(0x80000000);
    // Black at a quarter and at half strength. The stroke is centred on the path, so half the
    // thickness falls outside the area; callers that must stay within their component inset the
    // area by that much first.
    g.setGradientFill(
        juce::ColourGradient(raised ? light : dark, x, y, raised ? dark : light, x, y + s, false));
    g.strokePath(shape, juce::PathStrokeType(thickness));
}

// Builds the glass look from four layers, each painted over the last: body, highlight, rim shade,
// outline. The order matters, as the shade has to darken the highlight as well as the body.
void SteelTheme::drawGlassSquare(juce::Graphics& g, juce::Rectangle<float> area, float cornerSize,
                                 juce::Colour c, float thickness)
{
    const float x = area.getX();
    const float y = area.getY();
    const float w = area.getWidth();
    const float h = area.getHeight();
    // An outline as thick as the shape would leave no body. With a positive thickness this also
    // turns away empty and negative sizes.
    if (thickness >= std::min(w, h))
        return;
    juce::Path shape;
    shape.addRoundedRectangle(area, cornerSize);

    // Body: the colour, paler at top and bottom.
    const auto pale = white.overlaidWith(withScaledAlpha(c, 0.3));
    // Overlaying on opaque white gives an opaque colour, so a translucent c (a disabled tick at
    // half alpha) makes the body paler instead of letting the background through.
    juce::ColourGradient body(pale, 0.0f, y, pale, 0.0f, y + h, false);
    body.addColour(0.4, white.overlaidWith(c));
    g.setGradientFill(body);
    g.fillPath(shape);

    // Highlight across the upper part.
    g.setGradientFill(juce::ColourGradient(white, 0.0f, y + 0.06f * h, juce::Colours::transparentWhite, 0.0f,
                                           y + 0.3f * h, false));
    // The highlight spans the middle 60 % of the width and reaches down to 0.45 h, but its
    // gradient is fully transparent from 0.3 h on, so the lower edge of the rectangle does not
    // show.
    g.fillRoundedRectangle(x + 0.2f * w, y + 0.05f * h, 0.6f * w, 0.4f * h, cornerSize);

    // Shade towards the rim.
    const float alpha = c.getFloatAlpha();
    // A radial gradient from the centre to the middle of the left side: clear up to 0.7 of that
    // radius, then darkening to the rim. For an opaque colour and thickness 0.8 the black has
    // alpha 0.08 at 0.8 of the radius and 0.4 at the rim. Corners lie beyond the radius and take
    // the rim value. A thickness above 2 would push the rim alpha past 1.
    juce::ColourGradient shade(juce::Colours::transparentBlack, x + 0.5f * w, y + 0.5f * h,
                               black.withAlpha(0.5f * thickness * alpha), x, y + 0.5f * h, true);
    shade.addColour(0.7, juce::Colours::transparentBlack);
    shade.addColour(0.8, black.withAlpha(0.1f * thickness));
    g.setGradientFill(shade);
    g.fillPath(shape);

    // The outline follows the alpha of the colour, so a disabled control gets a fainter edge too.
    g.setColour(black.withAlpha(0.5f * alpha));
    g.strokePath(shape, juce::PathStrokeType(thickness));
}

//==============================================================================
// Background and header

void SteelTheme::drawBackground(juce::Graphics& g, int width, int height)
{
    // Without a texture nothing is painted here, and what was drawn beneath stays visible.
    if (!backgroundTexture.isValid())
        return;
    // Tiles start at the origin, so the pattern stays put when the width or height changes.
    g.setTiledImageFill(backgroundTexture, 0, 0, 1.0f);
    g.fillRect(0, 0, width, height);
}

// The three unnamed parameters are ignored, so the header looks the same for every track. The
// white fill comes first, then the wave, then the title on top of both.
void SteelTheme::drawProcessorHeader(juce::Graphics& g, int width, int height, int, const juce::String& title,
                                     const juce::String&, const juce::Colour&)
{
    g.setColour(white);
    g.fillRect(0, 0, width, height);
    // The wave area is width − 118 wide, and the test keeps that positive. stretchToFit gives up
    // the drawing's proportions to fill the area.
    if (waveDrawable != nullptr && width > 118)
        waveDrawable->drawWithin(g, {120.0f, 8.0f, static_cast<float>(width - 118), 32.0f},
                                 juce::RectanglePlacement::stretchToFit, 0.8f);
    g.setColour(black);
    g.setFont(titleFont);
    // The title runs from x = 120 to 80 pixels before the right edge: a width of 500 leaves 300,
    // from 120 to 420. Below 200 the width is held at 0 instead of going negative. Text that does
    // not fit ends in an ellipsis.
    g.drawText(title, juce::Rectangle<int>(120, 4, std::max(width - 200, 0), 30),
               juce::Justification::topLeft, true);
}

float SteelTheme::getTitleWidth(const juce::String& title)
{
    return titleFont.getStringWidthFloat(title);
}

float SteelTheme::getCurveLineThickness()
{
    return 1.0f;
}

// Sets both outputs: the line keeps the curve's colour and the fill is fully transparent, so the
// area under a curve stays unpainted.
void SteelTheme::getCurveFillColours(juce::Colour curveColour, juce::Colour& lineColour,
                                     juce::Colour& fillColour)
{
    lineColour = curveColour;
    fillColour = juce::Colour(0x00000000);
}

//==============================================================================
// Controls

void SteelTheme::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                      bool highlighted, bool down)
{
    // The edge gives both the outline weight and the insets of the body, so a heavier outline on
    // hover also shrinks the body slightly.
    const auto edge = ThemeDrawing::buttonEdge(button, highlighted, down);
    // Focus alters saturation, so it has no visible effect on a white or grey background; hover
    // and press shift such a colour towards contrast and still show.
    auto colour = forState(background, button.hasKeyboardFocus(true), down, highlighted);
    if (!button.isEnabled())
        colour = withScaledAlpha(colour, 0.5);
    // All corners are rounded, whatever edges are connected.
    const auto body = edge.inside(button.getWidth(), button.getHeight());
    // Pressing swaps the strong edges from bottom and right to top and left, which makes the
    // button look sunk.
    if (down)
        drawPressedBevel(g, body, 3.0f, colour, edge.thickness);
    else
        drawRaisedBevel(g, body, 3.0f, colour, edge.thickness);
}

// Sizes the text from the height and the box from the text. A height of 24 gives a font of 14
// (0.75 × 24 = 18 is capped) and a box of 16.8 starting at y = 3.6; a height of 16 gives 12 and
// 14.4.
void SteelTheme::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const float h = static_cast<float>(button.getHeight());
    const float f = std::min(0.75f * h, defaultFontHeight);
    const float b = 1.2f * f;
    drawTickBox(g, button, 4.0f, (h - b) * 0.5f, b, b, button.getToggleState(), button.isEnabled(),
                highlighted, down);

    auto textColour = button.findColour(juce::ToggleButton::textColourId);
    if (!button.isEnabled())
        textColour = textColour.withMultipliedAlpha(0.5f);
    g.setColour(textColour);
    g.setFont(juce::Font(f));
    const int boxWidth = static_cast<int>(b);
    // Text starts 7 pixels after the truncated box width and ends 2 pixels before the right edge:
    // a box of 16 gives x = 23 and a width of w − 25. Narrow buttons are held at 0.
    g.drawFittedText(button.getButtonText(), boxWidth + 7, 0, std::max(button.getWidth() - boxWidth - 9, 0),
                     button.getHeight(), juce::Justification::centredLeft, 10);
}

// Draws a radio circle for a toggle button in a radio group and a square check box for any other
// component. The enabled state is read from the component, not from the ignored argument, and the
// tick colour from the theme, so a thumb colour set on one button has no effect here.
void SteelTheme::drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w,
                             float h, bool ticked, bool, bool highlighted, bool down)
{
    // The box takes 80 % of the given width and is centred vertically in h: 16.8 gives 13.44.
    const float d = 0.8f * w;
    const juce::Rectangle<float> box(x, y + (h - d) * 0.5f, d, d);
    const bool enabled = component.isEnabled();
    const bool focused = component.hasKeyboardFocus(true);
    // The same weights as ThemeDrawing::buttonEdge uses; disabled wins over pressed and hovered.
    const float line = !enabled ? 0.4f : (down || highlighted ? 1.2f : 0.7f);
    auto tick = forState(findColour(juce::Slider::thumbColourId), focused, down, highlighted);
    if (!enabled)
        tick = withScaledAlpha(tick, 0.5);

    // The cast gives null for a component that is not a toggle button. A group id of 0 is the
    // framework's value for no radio group.
    const auto* toggle = dynamic_cast<juce::ToggleButton*>(&component);
    if (toggle == nullptr || toggle->getRadioGroupId() <= 0)
    {
        drawPressedBevel(g, box, 2.0f, withScaledAlpha(black, 0.08), line);
        if (ticked)
            drawGlassSquare(g, {x + 0.2f * d, y + (h - 0.6f * d) * 0.5f, 0.6f * d, 0.6f * d}, 1.0f, tick,
                            0.3f);
        return;
    }

    juce::Path circle;
    circle.addEllipse(box);
    // Fill and outline are both darker at the top, which gives the circle the sunken look that the
    // pressed bevel gives the square.
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0x1a000000), box.getY(),
                                                     juce::Colour(0x08000000), box.getBottom()));
    g.fillPath(circle);
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0x80000000), box.getY(),
                                                     juce::Colour(0x40000000), box.getBottom()));
    g.strokePath(circle, juce::PathStrokeType(line));
    if (ticked)
        juce::LookAndFeel_V2::drawGlassSphere(g, x + 0.2f * d, y + (h - 0.6f * d) * 0.5f, 0.6f * d, tick,
                                              0.3f);
}

// The groove is as thick as the thumb's radius and runs half a radius past each end of the
// slider's range. With r = 8, x = 10 and width 100, a horizontal groove spans 6 to 114. The slider
// positions are unused because no part of the groove is filled by value.
void SteelTheme::drawLinearSliderBackground(juce::Graphics& g, int x, int y, int width, int height, float,
                                            float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const float r = static_cast<float>(getSliderThumbRadius(slider));
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const auto track = slider.isHorizontal()
                           ? juce::Rectangle<float>(fx - r * 0.5f, fy + h * 0.5f - r * 0.5f, w + r, r)
                           : juce::Rectangle<float>(fx + w * 0.5f - r * 0.5f, fy - r * 0.5f, r, h + r);
    drawPressedBevel(g, track, 2.0f, withScaledAlpha(black, 0.1), 0.5f);
}

void SteelTheme::drawLinearSliderThumb(juce::Graphics& g, int x, int y, int width, int height,
                                       float sliderPos, float minPos, float maxPos,
                                       juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Two pixels less than the thumb radius: a radius of 8 gives a square of 12 centred on the
    // position. A radius of 2 or less leaves no size, and drawGlassSquare then draws nothing.
    const float u = static_cast<float>(getSliderThumbRadius(slider) - 2);
    const bool enabled = slider.isEnabled();
    // Focus counts here when the slider itself holds it, not when a child such as its value box
    // does; drawRotarySlider counts children too.
    auto colour = slider.findColour(juce::Slider::thumbColourId)
                      .withMultipliedSaturation(enabled && slider.hasKeyboardFocus(false) ? 1.3f : 0.9f);
    if (enabled && slider.isMouseButtonDown())
        colour = colour.contrasting(0.2f);
    else if (enabled && slider.isMouseOver(true))
        colour = colour.contrasting(0.1f);
    const float thickness = enabled ? 0.8f : 0.3f;
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);

    // Single-value styles centre one square across the slider. The remaining styles go on to
    // ThemeDrawing, which draws nothing for those it does not handle.
    if (style == juce::Slider::LinearHorizontal)
        drawGlassSquare(g, {sliderPos - u, fy + static_cast<float>(height) * 0.5f - u, 2.0f * u, 2.0f * u},
                        3.0f, colour, thickness);
    else if (style == juce::Slider::LinearVertical)
        drawGlassSquare(g, {fx + static_cast<float>(width) * 0.5f - u, sliderPos - u, 2.0f * u, 2.0f * u},
                        3.0f, colour, thickness);
    else
        ThemeDrawing::drawMultiValueThumbs(g, x, y, width, height, sliderPos, minPos, maxPos, style, u,
                                           colour, thickness);
}

void SteelTheme::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                  float startAngle, float endAngle, juce::Slider& slider)
{
    const ThemeDrawing::KnobGeometry knob(x, y, width, height, sliderPos, startAngle, endAngle);
    // The radius is min(width / 2, height / 2) − 2 in whole numbers, so a side of 5 gives 0 and
    // nothing is drawn, while 6 gives 1.
    if (knob.radius <= 0.0f)
        return;
    // The inner proportion 0.7 must match the 0.7 in the disc's measurements below, or a gap or an
    // overlap appears between ring and disc.
    ThemeDrawing::drawKnobRing(g, slider, knob, startAngle, endAngle, 0.7f, juce::Colour(0x1a000000));
    const bool enabled = slider.isEnabled();
    const bool hovered = enabled && slider.isMouseOver(true);

    // The knob fills the inner circle of the ring. Both coordinates of the gradients' far points are
    // measured from the disc's left edge.
    const float diameter = 1.4f * knob.radius;
    // A radius of 30 gives a disc 42 across, starting 21 left of and above the centre.
    const float left = knob.centreX - 0.7f * knob.radius;
    const float top = knob.centreY - 0.7f * knob.radius;
    auto grey = juce::Colour(0xff808080);
    if (hovered)
        grey = grey.contrasting(0.1f);
    g.setGradientFill(juce::ColourGradient(withScaledAlpha(grey, 0.3), left, top, grey, left + diameter,
                                           left + 0.3f * diameter, false));
    g.fillEllipse(left, top, diameter, diameter);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x80ffffff), left, top, juce::Colour(0x80000000),
                                           left + diameter, left + diameter, false));
    g.drawEllipse(left, top, diameter, diameter, 3.0f);

    auto pointer = juce::Colour(0xff808080);
    if (enabled)
    {
        // A disabled knob keeps the grey pointer set above; an enabled one takes the theme's thumb
        // colour, more saturated with focus.
        pointer = findColour(juce::Slider::thumbColourId)
                      .withMultipliedSaturation(slider.hasKeyboardFocus(true) ? 1.3f : 0.9f);
        if (hovered)
            pointer = pointer.contrasting(0.1f);
    }
    // Angles run clockwise from straight up and y grows downwards, hence sine for x and minus
    // cosine for y. At angle 0 and radius 30 the dot sits 13.5 above the centre. Subtracting 3
    // centres the 6-pixel sphere on that point.
    juce::LookAndFeel_V2::drawGlassSphere(g, knob.centreX + 0.45f * knob.radius * std::sin(knob.angle) - 3.0f,
                                          knob.centreY - 0.45f * knob.radius * std::cos(knob.angle) - 3.0f,
                                          6.0f, pointer, 0.3f);
}

// Draws a heading tab sized to the text and, below it, a body across the full width. The
// justification is ignored: the text is centred in its tab.
void SteelTheme::drawGroupComponentOutline(juce::Graphics& g, int width, int height, const juce::String& text,
                                           const juce::Justification&, juce::GroupComponent& group)
{
    const juce::Font font(juce::Font::getDefaultSansSerifFontName(), "Bold",
                          std::clamp(defaultFontHeight, 0.1f, 10000.0f));
    const float th = font.getHeight();
    const float tw = font.getStringWidthFloat(text);

    g.setColour(juce::Colour(0x40ffffff));
    g.fillRoundedRectangle(0.0f, 0.0f, tw + 24.0f, th + 12.0f, 3.0f);
    // The body starts where the tab ends, so the two translucent fills do not overlap and brighten
    // each other. With a text height of 14 the tab is 26 high, and a group 100 high has a body of
    // 74; one of 26 or less has none.
    const float bodyHeight = static_cast<float>(height) - th - 12.0f;
    if (width > 0 && bodyHeight > 0.0f)
        g.fillRoundedRectangle(0.0f, th + 12.0f, static_cast<float>(width), bodyHeight, 3.0f);

    g.setColour(group.findColour(juce::GroupComponent::textColourId));
    g.setFont(font);
    g.drawText(text, 0, 0, static_cast<int>(tw + 24.0f), static_cast<int>(th + 12.0f),
               juce::Justification::centred, false);
}
