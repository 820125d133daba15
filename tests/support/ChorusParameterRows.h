/*
 * Describes the chorus's parameters as plain data, free of any processor class. Each row gives one
 * parameter's id, unit, type, range, default and decimals, and its position in the table serves as
 * its index. chorusParameterTable hands out one shared constant table, which ChorusTableProduct
 * walks to create and register its parameters.
 */
#pragma once

#include <vector>

/** The chorus's 31 parameters in index order, the order in which hosts, states and preset files
    address them. */
struct ChorusParameterRow
{
    /* The type selects the parameter class in ChorusTableProduct's switch, so a new value needs a
       case there too; without one its rows would register nothing and leave their index empty. */
    enum Type
    {
        floating,
        integer,
        boolean
    };

    const char* id;
    const char* unit;
    Type type;
    /* Range and default are floats for each type. Integer rows are cast back to int on
       registration, which would cut off a fraction; VoiceCount's 1, 6 and 4 come through exactly. */
    float minimum;
    float maximum;
    float defaultValue;
    int decimals;

    bool isDiscrete() const { return type != floating; }
};

inline const std::vector<ChorusParameterRow>& chorusParameterTable()
{
    using Row = ChorusParameterRow;
    /* Built on the first call and kept until the program ends, so callers may hold the returned
       reference. Order matters: PreDelay has index 7, and a row inserted above it would make it 8
       and shift all that follow. */
    static const std::vector<Row> table = {
        {"VoiceCount", "", Row::integer, 1, 6, 4, 0},
        {"DryLevel", "dB", Row::floating, -48, 18, 0, 1},
        {"EffectLevel", "dB", Row::floating, -48, 18, 0, 1},
        {"FrequencyModulationRate", "Hz", Row::floating, 0.5f, 10, 1, 2},
        {"FrequencyModulationDepth", "%", Row::floating, 0, 100, 20, 1},
        {"AmplitudeModulationRate", "Hz", Row::floating, 0.5f, 10, 1, 2},
        {"AmplitudeModulationDepth", "%", Row::floating, 0, 100, 50, 1},
        {"PreDelay", "ms", Row::floating, 0, 500, 0, 1},
        {"StereoSpread", "%", Row::floating, 0, 100, 100, 1},
        {"EqualizerEnabled", "", Row::boolean, 0, 1, 0, 0},
        {"PostHighPassCutOff", "Hz", Row::floating, 20, 20000, 20, 1},
        {"PostHighPassSlope", "dB/oct.", Row::floating, 3, 48, 12, 1},
        {"PostLowShelfCutOff", "Hz", Row::floating, 20, 20000, 200, 1},
        {"PostLowShelfGain", "dB", Row::floating, -12, 12, 0, 1},
        {"PostLowShelfSlope", "dB/oct.", Row::floating, 3, 48, 12, 1},
        {"PostHighShelfCutOff", "Hz", Row::floating, 20, 20000, 2000, 1},
        {"PostHighShelfGain", "dB", Row::floating, -12, 12, 0, 1},
        {"PostHighShelfSlope", "dB/oct.", Row::floating, 3, 48, 12, 1},
        {"PostLowPassCutOff", "Hz", Row::floating, 20, 20000, 16000, 1},
        {"PostLowPassSlope", "dB/oct.", Row::floating, 3, 48, 12, 1},
        {"BypassDry", "", Row::boolean, 0, 1, 0, 0},
        {"BypassEffect", "", Row::boolean, 0, 1, 0, 0},
        {"EnableHighPass", "", Row::boolean, 0, 1, 1, 0},
        {"EnableLowShelf", "", Row::boolean, 0, 1, 1, 0},
        {"EnablePeak", "", Row::boolean, 0, 1, 0, 0},
        {"EnableHighShelf", "", Row::boolean, 0, 1, 1, 0},
        {"EnableLowPass", "", Row::boolean, 0, 1, 1, 0},
        {"PostPeakFrequency", "Hz", Row::floating, 20, 20000, 500, 1},
        {"PostPeakGain", "dB", Row::floating, -12, 12, 0, 1},
        {"PostBandWidth", "oct.", Row::floating, 0.01f, 8, 1, 2},
        {"PostPeakSlope", "dB/oct.", Row::floating, 3, 48, 12, 1},
    };
    return table;
}
