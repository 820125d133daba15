#pragma once

#include "plugin/settings/DesktopLauncher.h"

#include <utility>
#include <vector>

/** Replaces the desktop launcher's starter while it lives and records the argument vectors it would
    have started, and how the caller wants to hear of their end, instead of starting anything. */
class RecordingLauncher
{
public:
    RecordingLauncher()
    {
        velk::DesktopLauncher::setStarterForTesting(
            [this](const juce::StringArray& arguments, velk::DesktopLauncher::Finished whenFinished)
            {
                started.push_back(arguments);
                finished.push_back(std::move(whenFinished));
                return true;
            });
    }

    ~RecordingLauncher() { velk::DesktopLauncher::setStarterForTesting({}); }

    RecordingLauncher(const RecordingLauncher&) = delete;
    RecordingLauncher& operator=(const RecordingLauncher&) = delete;

    std::vector<juce::StringArray> started;
    /** Per start, what it was given to call when the program ends (may be empty). */
    std::vector<velk::DesktopLauncher::Finished> finished;
};
