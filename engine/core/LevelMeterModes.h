#pragma once

#include <cstdint>

/** The level meter's scales and measurement modes. The values are stored in the settings file. */
struct LevelMeterModes
{
    enum LevelMeterMode : int32_t
    {
        DigitalFullScale = 0,
        K20,
        K14,
        K12,
        Inverted
    };

    enum MeasurementMode : int32_t
    {
        SamplePeak = 0,
        TruePeak = 1
    };
};
