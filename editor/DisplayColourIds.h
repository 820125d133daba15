#pragma once

/** The colour identifiers of the displays that the themes set before the classes that read them
    exist (the level meter); the displays read them like the framework's own colour
    identifiers.

    Each belongs to the class that reads it (LevelMeter::backgroundColourId and so on): once a class
    lands, the themes set its own constants and its entries here go. Axis, CurveEditor and
    EqualizerCurveEditor declare theirs already. */
namespace DisplayColourIds
{

enum : int
{
    levelMeterBackground = 0x2001004,
    levelMeterWarning = 0x2001005,
    levelMeterOver = 0x2001006,
    levelMeterNormal = 0x2001007
};

} // namespace DisplayColourIds
