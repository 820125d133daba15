#pragma once

#include "engine/processors/BaseAudioProcessor.h"
#include "engine/processors/ProcessorId.h"

#include <juce_core/juce_core.h>

#include <list>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace velk
{

/** Reads and checks the "ParameterSettings" element of a preset document completely, so that a
    preset is either refused as a whole or applied from checked values. */
class PresetSettingsReader
{
public:
    PresetSettingsReader() = delete;

    /** The checked content of a "ParameterSettings" element. */
    struct Settings
    {
        /** "preset-name"; empty when absent. */
        juce::String presetName;
        /** (parameter index, value) for every parameter the preset sets, in index order; of several
            entries for one index the last one in document order. */
        std::vector<std::pair<int, float>> values;
    };

    /** Reads parameterSettings for the processor, or refuses it (nullopt) when:
        - "processor-id" is present and not empty but unreadable (ProcessorId::fromString throws) or
          names none of the accepted processors;
        - an "id" holds a number outside the int range;
        - a "value" is present but holds no finite number.
        Every child element counts whatever its name. Children without "id", with a negative id, with
        an id in excludedParameters or without a parameter are skipped. A missing "value" gives 0;
        a value beyond the float range gives the largest float of its sign (the parameter limits it).
        Numbers are read with PresetNumberText.
        Reads nothing of the processor but its parameter table. */
    static std::optional<Settings> read(const juce::XmlElement& parameterSettings,
                                        const audio::BaseAudioProcessor& processor,
                                        const std::list<ProcessorId>& acceptedProcessorIds,
                                        const std::set<int>& excludedParameters);
};

} // namespace velk
