/*
 * Holds 31 parameter descriptions as plain rows and builds a processor from them. The table
 * function hands out one shared, constant vector; the processor's constructor walks it from front
 * to back, turns each row into a float, integer or boolean parameter object and registers it under
 * the row's position. The order of the rows therefore fixes the parameter indexes. Only when the
 * last row is registered does the constructor join the processor to its preset manager half.
 */
#pragma once

#include "engine/processors/BaseAudioProcessor.h"
#include "engine/processors/BoolProcessorParameter.h"
#include "engine/processors/ProcessorId.h"
#include "engine/processors/TypedProcessorParameter.h"
#include "plugin/ProcessorSettingsManager.h"

#include <memory>
#include <string>
#include <vector>

/** The chorus's 31 parameters as the product's preset files name them. */
struct ChorusParameterRow
{
    /* Selects which parameter class the constructor creates for the row, and with it which of the
       fields below are read. */
    enum Type
    {
        floating,
        integer,
        boolean
    };

    const char* id;
    const char* unit;
    Type type;
    /* The limits and the default are floats for each kind of row. Integer rows are cast to int
       when the parameter is set up; boolean rows use only the default and ignore limits and
       decimals. */
    float minimum;
    float maximum;
    float defaultValue;
    int decimals;
};

/* The vector is built on the first call and shared by all callers, so the reference stays usable
   until the program ends. */
inline const std::vector<ChorusParameterRow>& chorusParameterTable()
{
    using Row = ChorusParameterRow;
    /* Position is identity here: VoiceCount is 0, DryLevel 1 and PostPeakSlope 30. A row inserted
       in the middle shifts the index of each row after it, so code that addresses parameters by
       number would reach a different one. */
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

/** The product's identifier, carried by its preset files. */
inline velk::ProcessorId choralisProcessorId()
{
    return {0x4e700d22, 0x2228, 0x41eb, 0x5c02f66a8816d0aaull};
}

/** A processor with the chorus's parameter table and the product's name and identifier, joined with
    the preset manager. */
class ChorusTableProduct : public velk::audio::BaseAudioProcessor, public velk::ProcessorSettingsManager
{
public:
    ChorusTableProduct()
    {
        const auto& table = chorusParameterTable();
        for (size_t index = 0; index < table.size(); ++index)
        {
            const ChorusParameterRow& row = table[index];
            /* There is no default branch: a kind added to the enum without a case here would
               register nothing and leave its index unused. */
            switch (row.type)
            {
            case ChorusParameterRow::floating:
            {
                auto parameter = std::make_unique<velk::audio::TypedProcessorParameter<float>>();
                parameter->setup(row.id, row.unit, {row.minimum, row.maximum}, row.defaultValue,
                                 row.decimals);
                registerOwned(static_cast<int>(index), std::move(parameter));
                break;
            }
            case ChorusParameterRow::integer:
            {
                auto parameter = std::make_unique<velk::audio::TypedProcessorParameter<int>>();
                /* The casts drop any fraction, so limits and default of an integer row must be
                   whole numbers, as with VoiceCount's 1, 6 and 4. */
                parameter->setup(row.id, row.unit,
                                 {static_cast<int>(row.minimum), static_cast<int>(row.maximum)},
                                 static_cast<int>(row.defaultValue), row.decimals);
                registerOwned(static_cast<int>(index), std::move(parameter));
                break;
            }
            case ChorusParameterRow::boolean:
            {
                auto parameter = std::make_unique<velk::audio::BoolProcessorParameter>();
                /* Any default other than zero means on: EnableHighPass with 1 starts on,
                   EnablePeak with 0 starts off. */
                parameter->setup(row.id, row.unit, row.defaultValue != 0.0f);
                registerOwned(static_cast<int>(index), std::move(parameter));
                break;
            }
            }
        }
        /* Comes after the loop so that the parameters are already registered when the manager
           receives the processor. */
        initialise(this);
    }

    std::string getName() const override { return "Choralis"; }
    velk::ProcessorId getUid() const override { return choralisProcessorId(); }

private:
    void registerOwned(int index, std::unique_ptr<velk::audio::ProcessorParameter> parameter)
    {
        /* The raw pointer has to be taken first, since the move below leaves the argument null. It
           stays valid when the vector grows, because only the owning pointers move, not the
           parameters. */
        registerParameter(index, parameter.get());
        ownedParameters.push_back(std::move(parameter));
    }

    std::vector<std::unique_ptr<velk::audio::ProcessorParameter>> ownedParameters;
};
