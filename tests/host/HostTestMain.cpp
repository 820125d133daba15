// The host-level tests run as a host would: JUCE's message thread is the main thread, and the
// plug-in finds no display, except in the suites named "...OnDesktop", which run on a virtual display.
// Per-user data goes to a fresh folder and the system language is neutral (English), so the user's own
// settings, presets and language play no part. Programs the tests start inherit both.

#include "host/AssertionWatch.h"
#include "support/WindowManagerAtoms.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char* argv[])
{
    ::testing::InitGoogleTest(&argc, argv);

    const auto userData = juce::File::createTempFile("choralis-host-test");
    userData.createDirectory();
    setenv("XDG_CONFIG_HOME", userData.getFullPathName().toRawUTF8(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);

    int result = 0;
    {
        const AssertionWatch watch;
        const WindowManagerAtoms atoms;
        const juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    userData.deleteRecursively();
    return result;
}
