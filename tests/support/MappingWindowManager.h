#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

/** A window manager that maps the windows programs show only when told to, and gives none of them
    the input focus: as openbox maps a window opened by a key without focusing it, a window the
    editor shows is not yet viewable when the framework asks for the input focus for it. It takes
    the root window's substructure redirection on a connection of its own (a bare X server has no
    other window manager), answers size and position requests as asked, and keeps the windows that
    ask to be mapped until mapWaitingWindows. Told of a window, it focuses that one when the focused
    window goes. Needs a display. */
class MappingWindowManager
{
public:
    MappingWindowManager();
    /** Maps the windows still waiting, and lets the root go. */
    ~MappingWindowManager();

    MappingWindowManager(const MappingWindowManager&) = delete;
    MappingWindowManager& operator=(const MappingWindowManager&) = delete;

    /** Maps every window that has asked to be mapped so far; returns how many. */
    int mapWaitingWindows();

    /** From now on gives window the input focus whenever the focus has gone to the root window or to
        none (the focused window went), as a window manager focuses another window then (openbox: the
        host's window that had it last). */
    void focusWhenTheFocusIsLost(unsigned long window);

private:
    void serve();
    void handleNextEvent();
    void giveLostFocus();

    void* display = nullptr;
    std::mutex mutex;
    std::vector<unsigned long> waiting;
    std::atomic<bool> stopping{false};
    std::atomic<unsigned long> fallbackFocus{0};
    std::thread thread;
};
