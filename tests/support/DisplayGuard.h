#pragma once

#include <atomic>
#include <thread>

/** Keeps a test program off every real X display. JUCE connects to the display that DISPLAY names (to
    ":0" when it is unset) as soon as anything makes its desktop, so a test that made one would depend
    on the machine and die with a display server that goes away. Unless the run is a desktop run, the
    guard points DISPLAY at an X socket of its own (an abstract Unix socket), which takes each
    client's connection, counts it and closes it at once: X clients, JUCE's and those of programs the
    tests start, find no display and run headless.

    A desktop run selects only suites named "...OnDesktop" (the *_on_desktop entries, which xvfb-run
    gives a display of their own); it keeps DISPLAY. Each test program's main installs the guard right
    after InitGoogleTest, before anything may connect; in a program whose main does not, every test
    fails. The count is thread-safe.
    @see WindowManagerAtoms */
class DisplayGuard
{
public:
    /** Installs the guard unless the run is a desktop run. */
    DisplayGuard();
    ~DisplayGuard();

    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;

    /** Whether the test filter selects only suites named "...OnDesktop". Call after InitGoogleTest. */
    static bool isDesktopRun();

    /** The number of X client connections the installed guard has taken so far; 0 without one. */
    static int getConnectionCount();

private:
    void serve();

    int listener = -1;
    int wakeUp = -1;
    std::atomic<int> connections{0};
    std::thread server;
};
