#pragma once

#include <juce_graphics/juce_graphics.h>

/** A draggable handle of a CurveEditor: its normalised position, marker, guide lines, label and
    selection state. A plain record, copied by value; the defaults are also what the editor reports
    for a handle it does not have. @see CurveEditor::setPoint */
struct CurvePoint
{
    /** Marker shapes; any other value draws no marker. */
    enum Shape
    {
        circle = 1,
        square = 2,
        triangle = 3,
        arrow = 4
    };

    /** Bits of CurvePoint::guides. */
    enum Guides
    {
        horizontalGuide = 1,
        verticalGuide = 16
    };

    /** The marker in unit size centred on the origin (y downwards), turned by the rotation's
        quarter turns; empty for an unknown shape. With the default rotation a triangle points up.
        Allocates. */
    juce::Path createMarkerPath() const;

    float x = 0.0f;
    float y = 0.0f;
    /** Marker scale in pixels; also the half-width of the square that hits the handle and the label
        font height. */
    float size = 0.0f;
    int shape = circle;
    /** Quarter turns. */
    int rotation = 2;
    /** Marker and guide-line colour. */
    juce::Colour colour{0xff000000};
    /** Bit set of Guides. */
    int guides = 0;
    /** Drawn centred on the marker. */
    juce::String label;
    /** Member of the group selection (drawn with an outline). */
    bool selected = false;
    /** May join the group selection. */
    bool selectable = false;
};
