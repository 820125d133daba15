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
    ask to be mapped until mapWaitingWindows. Needs a display. */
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

private:
    void serve();
    void handleNextEvent();

    void* display = nullptr;
    std::mutex mutex;
    std::vector<unsigned long> waiting;
    std::atomic<bool> stopping{false};
    std::thread thread;
};
