/*
 * Turns the rows of the chorus table into a working processor with preset handling. The
 * constructor creates a typed parameter for each row and registers it under the row's position,
 * while the object itself stays in a vector of this class. Once the loop is done, the processor
 * passes itself to initialise.
 */
#pragma once

#include "engine/processors/BaseAudioProcessor.h"
#include "engine/processors/BoolProcessorParameter.h"
#include "engine/processors/ProcessorId.h"
#include "engine/processors/TypedProcessorParameter.h"
#include "plugin/presets/ProcessorSettingsManager.h"
#include "support/ChorusParameterRows.h"

#include <memory>
#include <string>
#include <vector>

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
            /* There is no default case: each row type must be handled here to get a parameter. */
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
                parameter->setup(row.id, row.unit,
                                 {static_cast<int>(row.minimum), static_cast<int>(row.maximum)},
                                 static_cast<int>(row.defaultValue), row.decimals);
                registerOwned(static_cast<int>(index), std::move(parameter));
                break;
            }
            case ChorusParameterRow::boolean:
            {
                auto parameter = std::make_unique<velk::audio::BoolProcessorParameter>();
                /* A boolean takes neither range nor decimals from its row; only a default other
                   than zero means on, so EnableHighPass (1) starts on and EnablePeak (0) off. */
                parameter->setup(row.id, row.unit, row.defaultValue != 0.0f);
                registerOwned(static_cast<int>(index), std::move(parameter));
                break;
            }
            }
        }
        /* Comes after the loop, so that the whole table is registered by the time the processor is
           handed over. */
        initialise(this);
    }

    std::string getName() const override { return "Choralis"; }
    velk::ProcessorId getUid() const override { return choralisProcessorId(); }

private:
    /* Registers the bare pointer and then takes ownership. The order is needed because the move
       leaves the argument null, so get() afterwards would register a null pointer. */
    void registerOwned(int index, std::unique_ptr<velk::audio::ProcessorParameter> parameter)
    {
        registerParameter(index, parameter.get());
        ownedParameters.push_back(std::move(parameter));
    }

    /* Growth of the vector moves only the owning pointers; the parameters stay at their addresses,
       which keeps the registered pointers valid. Removing an entry would delete a parameter that
       is still registered. */
    std::vector<std::unique_ptr<velk::audio::ProcessorParameter>> ownedParameters;
};
