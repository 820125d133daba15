#pragma once

#include "plugin/settings/DesktopLauncher.h"

#include <vector>

/** Replaces the desktop launcher's starter while it lives and records the argument vectors it would
    have started, instead of starting anything. */
class RecordingLauncher
{
public:
    RecordingLauncher()
    {
        velk::DesktopLauncher::setStarterForTesting(
            [this](const juce::StringArray& arguments)
            {
                started.push_back(arguments);
                return true;
            });
    }

    ~RecordingLauncher() { velk::DesktopLauncher::setStarterForTesting({}); }

    RecordingLauncher(const RecordingLauncher&) = delete;
    RecordingLauncher& operator=(const RecordingLauncher&) = delete;

    std::vector<juce::StringArray> started;
};
