#pragma once

/** A bare X server (xvfb-run starts no window manager) lacks the window-manager atoms that JUCE only
    looks up, and JUCE's windows then make requests with atom 0, which end the process. Creates them
    on the display named by $DISPLAY (nothing without one) and keeps its connection while it lives:
    a server left without clients starts afresh and forgets them. */
class WindowManagerAtoms
{
public:
    WindowManagerAtoms();
    ~WindowManagerAtoms();

    WindowManagerAtoms(const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator=(const WindowManagerAtoms&) = delete;

private:
    void* display = nullptr;
};
