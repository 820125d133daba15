#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Colour arithmetic, measurements and shapes that both themes and the icon button share. Colour
    and measurement functions are pure; the drawing ones allocate paths (message thread).
    @see DarkTheme, SteelTheme, IconButton */
namespace ThemeDrawing
{

/** The colour with its alpha times k, taken to the nearest integer (ties to even), at most 255. */
juce::Colour withScaledAlpha(juce::Colour colour, double k);

/** The colour with its alpha set to a × 255, taken to the nearest integer (ties to even). */
juce::Colour withAlphaLevel(juce::Colour colour, double a);

/** The colour of a control in a state: saturation scaled by 1.3 when focused, else 0.9; then moved
    by 0.2 towards contrast when down, else by 0.1 when highlighted. */
juce::Colour forState(juce::Colour colour, bool focused, bool down, bool highlighted);

/** Fills a rectangle unless it is empty (a control smaller than its margins gives negative sizes). */
void fillArea(juce::Graphics& g, juce::Rectangle<float> area);

/** The edge of a button body: line thickness and the inset on each side (half the thickness on a
    free side, 0.1 on a side connected to a neighbour). */
struct ButtonEdge
{
    float thickness = 0.0f;
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    /** The body rectangle inside a button of the given size. */
    juce::Rectangle<float> inside(int width, int height) const;
};

/** The edge of a button: 0.4 thick when disabled, else 1.2 when down or highlighted, else 0.7. */
ButtonEdge buttonEdge(const juce::Button& button, bool highlighted, bool down);

/** An equilateral triangle of a circumradius around a centre, its first corner at an angle measured
    clockwise from the upward direction. */
juce::Path equilateralTriangle(juce::Point<float> centre, float circumradius, float firstCornerAngle);

/** Where a knob draws: a ring of radius min(W/2, H/2) − 2 (integer halves) centred in the drawing
    area, and the angle of the slider position between the start and end angles. */
struct KnobGeometry
{
    KnobGeometry(int x, int y, int width, int height, float sliderPos, float startAngle, float endAngle);

    /** The ring's square. */
    juce::Rectangle<float> ring() const;

    float radius;
    float centreX;
    float centreY;
    float angle;
};

/** A knob's ring: the value arc from the start angle to the position, in the slider's fill colour at
    alpha 0.7 (1.0 while the mouse is over or dragging it; 0x80808080 when disabled), and the rest of
    the ring in restColour. innerProportion is the inner circle's share of the radius. */
void drawKnobRing(juce::Graphics& g, juce::Slider& slider, const KnobGeometry& knob, float startAngle,
                  float endAngle, float innerProportion, juce::Colour restColour);

/** The thumbs of the two- and three-value slider styles: the framework's glass sphere (three-value
    styles) and glass pointers at the minimum and maximum, of radius u. Other styles draw nothing. */
void drawMultiValueThumbs(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float minPos, float maxPos, juce::Slider::SliderStyle style, float u,
                          juce::Colour colour, float outlineThickness);

} // namespace ThemeDrawing
