#pragma once

/** The colour identifiers of the displays (level meter, value axis, curve editors), which the themes
    set and the displays read like the framework's own colour identifiers.

    Each belongs to the class that reads it (LevelMeter::backgroundColourId and so on). Until those
    classes exist the themes name them here; once a class lands, its entries here refer to its own
    constants. */
namespace DisplayColourIds
{

enum : int
{
    levelMeterBackground = 0x2001004,
    levelMeterWarning = 0x2001005,
    levelMeterOver = 0x2001006,
    levelMeterNormal = 0x2001007,

    axisTick = 0x2001100,
    axisText = 0x2001101,

    curveEditorBackground = 0x2001300,
    curveEditorFrame = 0x2001301,
    curveEditorGrid = 0x2001302,
    curveEditorMarker = 0x2001303,

    equalizerBandCurve = 0x2001400,
    equalizerCurve = 0x2001401
};

} // namespace DisplayColourIds
