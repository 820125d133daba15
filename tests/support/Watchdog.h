#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

/** Ends the test process with a message when a scope outlives its time limit, so that a loop that
    never ends fails the test instead of hanging it. The limit is generous: it catches endless work,
    not slow work (timing belongs in the benchmarks). */
class Watchdog
{
public:
    Watchdog(std::string whatToWatch, std::chrono::seconds limit)
        : what(std::move(whatToWatch))
        , thread([this, limit] { watch(limit); })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        condition.notify_one();
        thread.join();
    }

    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    void watch(std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!condition.wait_for(lock, limit, [this] { return finished; }))
        {
            std::fprintf(stderr, "Watchdog: %s did not finish within %lld s\n", what.c_str(),
                         static_cast<long long>(limit.count()));
            std::fflush(stderr);
            std::_Exit(1);
        }
    }

    std::string what;
    std::mutex mutex;
    std::condition_variable condition;
    bool finished = false;
    std::thread thread;
};
