#pragma once

#include <juce_core/juce_core.h>

namespace velk
{

/** A preset found by ProcessorSettingsManager::findPresets. */
struct PresetSearchResult
{
    juce::String path;
    juce::String name;
};

} // namespace velk
