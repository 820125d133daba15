#pragma once

#include "engine/processors/TypedProcessorParameter.h"

#include <string>

namespace velk::audio
{

/** A discrete on/off parameter whose value texts are "Off" and "On". */
class BoolProcessorParameter : public TypedProcessorParameter<bool>
{
public:
    BoolProcessorParameter();

    /** Stores ID and unit, the range false..true and the default (also the value), and installs the
        value-to-text function: the value rounded to the nearest integer (ties to even) picks "Off"
        or "On", translated now; any other value gives "Invalid", translated when asked. Allocates;
        call it while the owning processor is built. */
    void setup(std::string newName, std::string newUnit, bool newDefaultValue);
};

} // namespace velk::audio
