#pragma once

#include <juce_graphics/juce_graphics.h>

/** One curve of a CurveEditor: a polyline in normalised coordinates (x 0 left to 1 right, y 0 bottom
    to 1 top), stroked and optionally filled down or up to a baseline. Its first and last points only
    set the heights at the left and right edges.

    A value type; copying copies the points. @see CurveEditor::setCurve */
class Curve
{
public:
    Curve() = default;
    Curve(const juce::Array<juce::Point<float>>& points, juce::Colour lineColour, juce::Colour fillColour,
          float lineThickness);
    virtual ~Curve() = default;

    Curve(const Curve&) = default;
    Curve& operator=(const Curve&) = default;

    juce::Array<juce::Point<float>> points;
    /** The area between the polyline and the baseline; not drawn when transparent. */
    juce::Colour fillColour{0x00000000};
    /** Not drawn when transparent. */
    juce::Colour lineColour{0xff000000};
    /** Stroke width in pixels. */
    float lineThickness = 1.5f;
    /** Normalised y the fill reaches to: 0 the bottom edge, 1 the top edge. */
    float fillBaseline = 0.0f;
};
