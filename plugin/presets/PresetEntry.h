#pragma once

#include <juce_core/juce_core.h>

namespace velk
{

/** One row of the preset list. */
struct PresetEntry
{
    /** The name shown for the preset. */
    juce::String name;
    /** The preset file's full path; ProcessorSettingsManager::resetPresetPath for the reset row. */
    juce::String path;
};

/** The flat preset list; the row number is the preset index. Reading a row outside the list gives
    an entry with both texts empty. */
using PresetList = juce::Array<PresetEntry>;

} // namespace velk
