// Entry point of the editor's and the displays' tests: JUCE's GUI is initialised once for the whole
// process, the main thread is the message thread, and no display is needed (components paint into
// images); tests that open windows run when there is one (under xvfb-run). Per-user data goes to a
// fresh folder and the system language is English, so the user's own settings, presets and language
// play no part.

#include "support/WindowManagerAtoms.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdlib.h>
#include <string>

int main(int argc, char* argv[])
{
    ::testing::InitGoogleTest(&argc, argv);

    std::string userData = "/tmp/choralis-gui-test-XXXXXX";
    if (const char* temporary = std::getenv("TMPDIR"); temporary != nullptr && temporary[0] == '/')
        userData = std::string(temporary) + "/choralis-gui-test-XXXXXX";
    if (mkdtemp(userData.data()) == nullptr)
        return 1;
    setenv("XDG_CONFIG_HOME", userData.c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);

    int result = 0;
    {
        const WindowManagerAtoms atoms;
        const juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    juce::File(userData).deleteRecursively();
    return result;
}
