#pragma once

#include "engine/processors/BaseAudioProcessor.h"
#include "engine/processors/ProcessorId.h"
#include "plugin/presets/PresetSettingsReader.h"

#include <juce_core/juce_core.h>

#include <list>
#include <memory>
#include <optional>
#include <set>

namespace velk
{

/** The preset document, the XML of preset files, exports and the clipboard: written from a
    processor's settings, read back as checked values, and the "CustomData" element of a processor
    that keeps custom data. Stateless; any thread that may use the processor.
    @see ProcessorSettingsManager::applyPresetXml, PresetSettingsReader */
class PresetDocument
{
public:
    PresetDocument() = delete;

    /** A "Preset" root holding "ParameterSettings" (one "Parameter" with "id", "unit", "value" and
        "name" per existing parameter, in index order, then "processor-id", then "preset-name"
        unless presetName is empty) and "CustomData". Without a processor the settings are empty.
        Allocates. */
    static std::unique_ptr<juce::XmlElement> create(audio::BaseAudioProcessor* processor,
                                                    const juce::String& presetName);

    /** The first "ParameterSettings" child (name compared ignoring case), read and checked
        completely (PresetSettingsReader); nullopt when there is none or it is refused. Allocates. */
    static std::optional<PresetSettingsReader::Settings>
    readSettings(const juce::XmlElement& preset, const audio::BaseAudioProcessor& processor,
                 const std::list<ProcessorId>& acceptedProcessorIds, const std::set<int>& excludedParameters);

    /** Writes a document to a file in the framework's default XML text format, through a temporary
        file beside it (named by appending to the path's bytes, so that a folder whose name is no
        UTF-8 works too) that then replaces it; false, and the file untouched, when that fails.
        Allocates; writes the disk. */
    static bool writeFile(const juce::XmlElement& document, const juce::File& file);

    /** The first "CustomData" child (name compared ignoring case); null when there is none. */
    static const juce::XmlElement* findCustomData(const juce::XmlElement& preset);

    /** The "CustomData" element: one child per entry of a processor that keeps custom data (named by
        the entry's key, which must be a valid XML name, with the bytes in "binaryData" as base 64);
        empty otherwise. Allocates. */
    static std::unique_ptr<juce::XmlElement> createCustomData(audio::BaseAudioProcessor* processor);

    /** Hands the children of a "CustomData" element to a processor that keeps custom data (a
        "binaryData" that is no base 64 gives empty bytes); false when the processor keeps none. */
    static bool readCustomData(const juce::XmlElement& customData, audio::BaseAudioProcessor* processor);
};

} // namespace velk
