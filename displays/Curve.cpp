/*
 * Builds a curve from points, colours and stroke width; fillBaseline keeps its default, the bottom
 * edge.
 */
#include "displays/Curve.h"

Curve::Curve(const juce::Array<juce::Point<float>>& pointsToUse, juce::Colour lineColourToUse,
             juce::Colour fillColourToUse, float lineThicknessToUse)
    : points(pointsToUse)
    , fillColour(fillColourToUse)
    , lineColour(lineColourToUse)
    , lineThickness(lineThicknessToUse)
{
}
