/*
 * Builds a handle's marker as a unit-size outline around the origin, which a caller can then scale
 * and move into place.
 */
#include "displays/CurvePoint.h"

juce::Path CurvePoint::createMarkerPath() const
{
    juce::Path path;
    switch (shape)
    {
    case circle:
        path.addEllipse(-0.5f, -0.5f, 1.0f, 1.0f);
        break;
    case square:
        path.addRectangle(-0.5f, -0.5f, 1.0f, 1.0f);
        break;
    case triangle:
        path.addTriangle(-0.5f, -0.25f, 0.0f, 0.25f, 0.5f, -0.25f);
        break;
    case arrow:
        // A bar across the top with a stem below its middle.
        path.startNewSubPath(-0.5f, -0.25f);
        path.lineTo(0.5f, -0.25f);
        path.lineTo(0.5f, -0.05f);
        path.lineTo(0.1f, -0.05f);
        path.lineTo(0.1f, 0.25f);
        path.lineTo(-0.1f, 0.25f);
        path.lineTo(-0.1f, -0.05f);
        path.lineTo(-0.5f, -0.05f);
        path.closeSubPath();
        break;
    default:
        return path;
    }
    // Before turning, the triangle's tip lies at y 0.25, which is down on screen; the default
    // rotation of 2 is a half turn and makes it point up.
    path.applyTransform(
        juce::AffineTransform::rotation(static_cast<float>(rotation) * juce::MathConstants<float>::halfPi));
    return path;
}
