#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

/** Tests that open real windows (modal pages, alerts) need a display; headless they are skipped.
    CTest runs them once more under xvfb-run (tests/CMakeLists.txt: the suites ending in
    "OnDesktop"). */
inline bool hasDisplay()
{
    return !juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

#define SKIP_WITHOUT_DISPLAY()                                                                               \
    if (!hasDisplay())                                                                                       \
    GTEST_SKIP() << "needs a display; runs under xvfb-run"
