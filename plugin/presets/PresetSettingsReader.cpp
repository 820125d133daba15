/*
 * Checks a parameter element completely and turns it into index and value pairs for one processor.
 * The processor id is tested first, then every child with an "id". A number that cannot be read
 * refuses the whole element, whereas a parameter that is excluded or that the processor lacks is
 * just skipped. The processor is only queried.
 */
#include "plugin/presets/PresetSettingsReader.h"

#include "plugin/presets/PresetNumberText.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace velk
{

namespace
{

bool isAccepted(const juce::String& idText, const std::list<ProcessorId>& acceptedProcessorIds)
{
    // An id text that fromString rejects with one of these exceptions counts as not accepted, so a
    // damaged preset is refused without an exception reaching the caller.
    try
    {
        const ProcessorId id = ProcessorId::fromString(idText.toStdString());
        return std::find(acceptedProcessorIds.begin(), acceptedProcessorIds.end(), id) !=
               acceptedProcessorIds.end();
    }
    catch (const std::invalid_argument&)
    {
        return false;
    }
    catch (const std::out_of_range&)
    {
        return false;
    }
}

} // namespace

std::optional<PresetSettingsReader::Settings> PresetSettingsReader::read(
    const juce::XmlElement& parameterSettings, const audio::BaseAudioProcessor& processor,
    const std::list<ProcessorId>& acceptedProcessorIds, const std::set<int>& excludedParameters)
{
    const juce::String idText = parameterSettings.getStringAttribute("processor-id");
    if (idText.isNotEmpty() && !isAccepted(idText, acceptedProcessorIds))
        return std::nullopt;

    const int parameterCount = std::max(0, processor.getNumParameters());
    // One slot per index puts the result in index order and lets the last duplicate win: ids 5, 2,
    // 5 give 2, then 5 with its second value.
    std::vector<std::optional<float>> values(static_cast<size_t>(parameterCount));
    for (const juce::XmlElement* child : parameterSettings.getChildIterator())
    {
        if (!child->hasAttribute("id"))
            continue;
        const std::optional<int> index = PresetNumberText::readIndex(child->getStringAttribute("id"));
        if (!index.has_value())
            return std::nullopt;

        // A child without a "value" attribute sets its parameter to zero.
        double value = 0.0;
        if (child->hasAttribute("value"))
        {
            const std::optional<double> text =
                PresetNumberText::readValue(child->getStringAttribute("value"));
            if (!text.has_value())
                return std::nullopt;
            value = *text;
        }

        // Comes after the number checks, so an unreadable value refuses the preset even for an
        // excluded parameter.
        if (*index < 0 || excludedParameters.count(*index) != 0 || !processor.hasParameter(*index))
            continue;
        constexpr double largest = std::numeric_limits<float>::max();
        // Converting a double beyond the float range is undefined, so 1e300 is first limited to
        // the largest float. readValue has already ruled out NaN, which clamp could not order.
        values[static_cast<size_t>(*index)] = static_cast<float>(std::clamp(value, -largest, largest));
    }

    Settings settings;
    settings.presetName = parameterSettings.getStringAttribute("preset-name");
    // Parameters the preset does not name have an empty slot and are left out of the result, not
    // set to a default.
    for (int index = 0; index < parameterCount; ++index)
        if (const std::optional<float>& value = values[static_cast<size_t>(index)])
            settings.values.emplace_back(index, *value);
    return settings;
}

} // namespace velk
