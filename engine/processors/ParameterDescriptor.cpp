/*
 * Takes a snapshot of a parameter through its getters, so the descriptor holds its own strings and
 * numbers.
 */
#include "engine/processors/ParameterDescriptor.h"

#include "engine/processors/ProcessorParameter.h"

namespace velk::audio
{

ParameterDescriptor::ParameterDescriptor(const ProcessorParameter& parameter)
    : name(parameter.getName())
    , unit(parameter.getUnit())
    , defaultValue(parameter.getDefaultValue())
    , decimals(parameter.getDecimals())
    , valueMapping(parameter.getValueMapping())
    , discrete(parameter.isDiscrete())
    , valid(true)
    , meta(parameter.isMeta())
    , automatable(parameter.isAutomatable())
{
    // The range arrives through reference arguments, hence here and not in the initialiser list.
    parameter.getRange(minimum, maximum);
}

} // namespace velk::audio
