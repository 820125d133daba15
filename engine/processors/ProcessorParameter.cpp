/*
 * Moves a parameter's ID and unit into place and returns its value mapping to linear.
 */
#include "engine/processors/ProcessorParameter.h"

#include <utility>

namespace velk::audio
{

void ProcessorParameter::setNameAndUnit(std::string newName, std::string newUnit)
{
    name = std::move(newName);
    unit = std::move(newUnit);
    valueMapping = 0;
}

} // namespace velk::audio
