#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace velk
{

/** Runs a refresh of what the host shows on the framework's message thread, a while after it was
    requested. Requests made while one is waiting are served by that one; a request made while the
    refresh runs gets another run. After stop() no refresh runs any more.

    The framework's VST3 wrapper updates its edit controller and calls the host's performEdit and
    restartComponent only on its message thread; announcements made on other threads become output
    parameter changes of the next block instead, which a later load can overtake.

    Threads: request from any thread but the audio thread (it posts a message, which allocates);
    the refresh runs on the message thread; stop from any thread, waiting for a refresh that runs. */
class HostRefresh
{
public:
    /** refresh runs on the message thread for each served request. */
    explicit HostRefresh(std::function<void()> refresh);

    /** Stops. */
    ~HostRefresh();

    HostRefresh(const HostRefresh&) = delete;
    HostRefresh& operator=(const HostRefresh&) = delete;

    /** Asks for a refresh on the message thread; does nothing once stopped or without a message
        manager. */
    void request();

    /** Lets no refresh run any more; returns after one that runs has finished. */
    void stop();

    /** Whether the calling thread is the framework's message thread. */
    static bool onMessageThread();

private:
    /** Shared with the posted messages, which may outlive the object. */
    struct State
    {
        std::function<void()> refresh;
        std::atomic<bool> waiting{false};
        std::mutex mutex; // held while the refresh runs and while stopping
        bool stopped = false;

        void run();
    };

    std::shared_ptr<State> state;
};

} // namespace velk
