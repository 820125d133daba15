#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <system_error>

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

/** Deletes a folder and everything below it without the framework's directory iterator, which
    cannot list every file name the tests create. */
inline void removeTemporaryFolder(const juce::File& folder)
{
    std::error_code error;
    std::filesystem::remove_all(folder.getFullPathName().toStdString(), error);
}
