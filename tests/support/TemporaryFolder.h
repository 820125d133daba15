#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>
#include <stdlib.h>
#include <string>

/** A new, empty folder below the system's temporary folder, named after the prefix and made by
    mkdtemp, so that test processes running side by side never share one. */
inline juce::File makeTemporaryFolder(const char* prefix)
{
    std::string pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                              .getChildFile(juce::String(prefix) + "-XXXXXX")
                              .getFullPathName()
                              .toStdString();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("Cannot make a temporary folder");
    return juce::File(pattern);
}
