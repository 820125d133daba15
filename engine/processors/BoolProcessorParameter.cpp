/*
 * An on/off parameter built on a bool range, with translated texts that the value-to-text function
 * keeps for itself.
 */
#include "engine/processors/BoolProcessorParameter.h"

#include "engine/core/TranslationFunction.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace velk::audio
{

BoolProcessorParameter::BoolProcessorParameter()
{
    setDiscrete(true);
}

void BoolProcessorParameter::setup(std::string newName, std::string newUnit, bool newDefaultValue)
{
    std::vector<std::string> valueTexts{translateText("Off"), translateText("On")};
    setNameAndUnit(std::move(newName), std::move(newUnit));
    // Reads the size of valueTexts, so it must run before the lambda takes the vector over; two
    // texts make the upper bound true.
    setValueRange({false, valueTexts.size() != 1}, newDefaultValue);

    setValueToTextFunction(
        [valueTexts = std::move(valueTexts)](float shownValue)
        {
            // Compared in double, so NaN and huge values fall through to "Invalid".
            const double index = std::nearbyint(static_cast<double>(shownValue));
            // For example, 0.5 rounds to 0 and gives "Off", while 1.5 rounds to 2 and gives
            // "Invalid".
            if (index >= 0.0 && index < static_cast<double>(valueTexts.size()))
                return valueTexts[static_cast<size_t>(index)];
            return translateText("Invalid");
        });
}

} // namespace velk::audio
