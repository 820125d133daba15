// The host-level tests run as a host would: JUCE's message thread is the main thread, and neither the
// host nor the plug-in reaches a display (see DisplayGuard), except in a desktop run of the suites
// named "...OnDesktop", which run on the virtual display of xvfb-run.
// Per-user data goes to a fresh folder and the system language is neutral (English), so the user's own
// settings, presets and language play no part. Programs the tests start inherit both.

#include "host/AssertionWatch.h"
#include "support/DisplayGuard.h"
#include "support/WindowManagerAtoms.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace
{

std::string userDataFolder;

void removeUserData()
{
    std::error_code error;
    std::filesystem::remove_all(userDataFolder, error);
}

} // namespace

int main(int argc, char* argv[])
{
    ::testing::InitGoogleTest(&argc, argv);
    const DisplayGuard display;

    const auto userData = juce::File::createTempFile("choralis-host-test");
    userData.createDirectory();
    // Removed at exit, also when a test ends the process with exit().
    userDataFolder = userData.getFullPathName().toStdString();
    std::atexit(removeUserData);
    setenv("XDG_CONFIG_HOME", userData.getFullPathName().toRawUTF8(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);

    int result = 0;
    {
        const AssertionWatch watch;
        std::optional<WindowManagerAtoms> atoms;
        if (DisplayGuard::isDesktopRun())
            atoms.emplace();
        const juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    return result;
}
