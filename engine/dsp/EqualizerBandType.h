#pragma once

#include <cstdint>

/** The kind of an equaliser band, shared by the engine's equaliser and the equaliser display.
    Every value from off on is an inactive band with a flat response. */
enum class EqualizerBandType : std::int32_t
{
    lowShelf = 0,
    peak = 1,
    highShelf = 2,
    highPass = 3,
    bandStop = 4,
    bandPass = 5,
    lowPass = 6,
    tilt = 7,
    off = 8,
};
