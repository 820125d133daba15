/*
 * Computes the colours and measurements that depend on a control's state and builds the shapes
 * drawn from them. The functions keep no state between calls: a caller asks for a colour, an edge
 * or a knob geometry and passes it on to its own drawing or to the ring and thumb functions here.
 * KnobGeometry has to be built first, because its angle is where drawKnobRing splits the ring.
 */
#include "editor/ThemeDrawing.h"

#include <algorithm>
#include <cmath>

namespace ThemeDrawing
{

namespace
{

// Clamping comes before the cast because converting a double outside the byte's range is
// undefined; 300 becomes 255 and −3 becomes 0.
juce::uint8 toAlphaByte(double value)
{
    // std::nearbyint rounds ties to even in the default rounding mode.
    return static_cast<juce::uint8>(std::clamp(std::nearbyint(value), 0.0, 255.0));
}

} // namespace

// Scales the existing alpha: an opaque colour times 0.5 is 127.5 and becomes 128, times 0.3 is
// 76.5 and becomes 76.
juce::Colour withScaledAlpha(juce::Colour colour, double k)
{
    return colour.withAlpha(toAlphaByte(colour.getAlpha() * k));
}

// Replaces the alpha, whatever it was before: 0.7 gives 178.
juce::Colour withAlphaLevel(juce::Colour colour, double a)
{
    return colour.withAlpha(toAlphaByte(a * 255.0));
}

// Saturation is scaled first and the contrast shift applied to the result. Pressed wins over
// highlighted, so the two shifts never add up. The disabled state is left to the caller.
juce::Colour forState(juce::Colour colour, bool focused, bool down, bool highlighted)
{
    auto result = colour.withMultipliedSaturation(focused ? 1.3f : 0.9f);
    if (down)
        return result.contrasting(0.2f);
    if (highlighted)
        return result.contrasting(0.1f);
    return result;
}

void fillArea(juce::Graphics& g, juce::Rectangle<float> area)
{
    if (area.getWidth() > 0.0f && area.getHeight() > 0.0f)
        g.fillRect(area);
}

juce::Rectangle<float> ButtonEdge::inside(int width, int height) const
{
    return {left, top, static_cast<float>(width) - left - right, static_cast<float>(height) - top - bottom};
}

ButtonEdge buttonEdge(const juce::Button& button, bool highlighted, bool down)
{
    ButtonEdge edge;
    edge.thickness = !button.isEnabled() ? 0.4f : (down || highlighted ? 1.2f : 0.7f);
    // A stroke centred on the path reaches half its thickness outwards, so this inset puts its
    // outer side right on the component's border.
    const float free = edge.thickness * 0.5f;
    const float connected = 0.1f;
    edge.left = button.isConnectedOnLeft() ? connected : free;
    edge.right = button.isConnectedOnRight() ? connected : free;
    edge.top = button.isConnectedOnTop() ? connected : free;
    edge.bottom = button.isConnectedOnBottom() ? connected : free;
    return edge;
}

// The corners are a third of a turn apart. Centre (10, 10), circumradius 6 and angle 0 give (10,
// 4), then about (15.2, 13) and (4.8, 13).
juce::Path equilateralTriangle(juce::Point<float> centre, float circumradius, float firstCornerAngle)
{
    juce::Path triangle;
    for (int corner = 0; corner < 3; ++corner)
    {
        const float a =
            firstCornerAngle + static_cast<float>(corner) * juce::MathConstants<float>::twoPi / 3.0f;
        const juce::Point<float> point(centre.x + circumradius * std::sin(a),
                                       centre.y - circumradius * std::cos(a));
        if (corner == 0)
            triangle.startNewSubPath(point);
        else
            triangle.lineTo(point);
    }
    // Closing joins the last corner to the first, so a stroked outline has all three sides.
    triangle.closeSubPath();
    return triangle;
}

// The radius uses integer halves but the centre exact ones: 65 × 50 gives radius 23 and a centre
// 32.5 from the left. Small areas give a zero or negative radius, which callers must test before
// drawing. sliderPos is a proportion: 0.25 between angles 1 and 5 gives 2.
KnobGeometry::KnobGeometry(int x, int y, int width, int height, float sliderPos, float startAngle,
                           float endAngle)
    : radius(static_cast<float>(std::min(width / 2, height / 2) - 2))
    , centreX(static_cast<float>(x) + static_cast<float>(width) * 0.5f)
    , centreY(static_cast<float>(y) + static_cast<float>(height) * 0.5f)
    , angle(startAngle + sliderPos * (endAngle - startAngle))
{
}

juce::Rectangle<float> KnobGeometry::ring() const
{
    return {centreX - radius, centreY - radius, 2.0f * radius, 2.0f * radius};
}

// Both arcs meet at knob.angle, so they fill the ring without a gap. Pass the same start and end
// angles that the knob was built with, or the arcs will not match the position.
void drawKnobRing(juce::Graphics& g, juce::Slider& slider, const KnobGeometry& knob, float startAngle,
                  float endAngle, float innerProportion, juce::Colour restColour)
{
    juce::Path valueArc;
    valueArc.addPieSegment(knob.ring(), startAngle, knob.angle, innerProportion);
    const auto fill = slider.findColour(juce::Slider::rotarySliderFillColourId);
    // The level replaces the fill colour's own alpha, so a translucent fill colour still shows at
    // 0.7 or 1.0.
    g.setColour(slider.isEnabled() ? withAlphaLevel(fill, slider.isMouseOverOrDragging() ? 1.0 : 0.7)
                                   : juce::Colour(0x80808080));
    g.fillPath(valueArc);

    juce::Path restOfRing;
    restOfRing.addPieSegment(knob.ring(), knob.angle, endAngle, innerProportion);
    g.setColour(restColour);
    g.fillPath(restOfRing);
}

// In the three-value styles the sphere for the current value is drawn first and the pointers over
// it. Two-value styles leave sliderPos unused.
void drawMultiValueThumbs(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float minPos, float maxPos, juce::Slider::SliderStyle style, float u,
                          juce::Colour colour, float outlineThickness)
{
    using Slider = juce::Slider;
    using LookAndFeel = juce::LookAndFeel_V2;
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);

    if (style == Slider::ThreeValueVertical)
        LookAndFeel::drawGlassSphere(g, fx + w * 0.5f - u, sliderPos - u, 2.0f * u, colour, outlineThickness);
    else if (style == Slider::ThreeValueHorizontal)
        LookAndFeel::drawGlassSphere(g, sliderPos - u, fy + h * 0.5f - u, 2.0f * u, colour, outlineThickness);

    if (style == Slider::TwoValueVertical || style == Slider::ThreeValueVertical)
    {
        // The minimum pointer sits left of the centre line and the maximum right of it. With x =
        // 0, width 40 and u = 6 they start at 8 and 20. In a width of 20 the limits take over and
        // they start at 0 and 8, overlapping but staying inside.
        LookAndFeel::drawGlassPointer(g, std::max(0.0f, fx + w * 0.5f - 2.0f * u), minPos - u, 2.0f * u,
                                      colour, outlineThickness, 1);
        LookAndFeel::drawGlassPointer(g, std::min(fx + w - 2.0f * u, fx + w * 0.5f),
                                      maxPos - std::min(0.4f * w, u), 2.0f * u, colour, outlineThickness, 3);
    }
    else if (style == Slider::TwoValueHorizontal || style == Slider::ThreeValueHorizontal)
    {
        // The horizontal counterpart: minimum above the centre line, maximum below, with the same
        // limits applied to the height.
        LookAndFeel::drawGlassPointer(g, minPos - std::min(0.4f * h, u),
                                      std::max(0.0f, fy + h * 0.5f - 2.0f * u), 2.0f * u, colour,
                                      outlineThickness, 2);
        LookAndFeel::drawGlassPointer(g, maxPos - u, std::min(fy + h - 2.0f * u, fy + h * 0.5f), 2.0f * u,
                                      colour, outlineThickness, 4);
    }
}

} // namespace ThemeDrawing
