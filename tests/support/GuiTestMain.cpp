// Entry point of the editor's and the displays' tests: JUCE's GUI is initialised once for the whole
// process, the main thread is the message thread, and no display is reached (components paint into
// images; see DisplayGuard); tests that open windows run in a desktop run, on the display of
// xvfb-run. Per-user data goes to a fresh folder and the system language is English, so the user's
// own settings, presets and language play no part.

#include "support/DisplayGuard.h"
#include "support/WindowManagerAtoms.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdlib.h>
#include <string>

int main(int argc, char* argv[])
{
    ::testing::InitGoogleTest(&argc, argv);
    const DisplayGuard display;

    std::string userData = "/tmp/choralis-gui-test-XXXXXX";
    if (const char* temporary = std::getenv("TMPDIR"); temporary != nullptr && temporary[0] == '/')
        userData = std::string(temporary) + "/choralis-gui-test-XXXXXX";
    if (mkdtemp(userData.data()) == nullptr)
        return 1;
    setenv("XDG_CONFIG_HOME", userData.c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);

    int result = 0;
    {
        std::optional<WindowManagerAtoms> atoms;
        if (DisplayGuard::isDesktopRun())
            atoms.emplace();
        const juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    juce::File(userData).deleteRecursively();
    return result;
}
