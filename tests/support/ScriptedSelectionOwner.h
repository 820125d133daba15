#pragma once

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Xlib last: its macros clash with the framework's names.
#include "support/SelectionOwner.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

/** Another program holding the CLIPBOARD selection that answers each request for its text as a
    script says: at once (or a while after the request), only when the next request or a given later
    one arrives (too late for a reader that stopped waiting), or never. It serves on a thread of its
    own, or only when the test's thread calls serve (as a host's toolkit answers on the thread that
    also runs the plug-in's editor). The text goes out as the bytes given, UTF-8 or not. Counts the
    requests. Needs a display. */
class ScriptedSelectionOwner
{
public:
    enum class When
    {
        atOnce,
        withTheNextRequest,
        withRequest,
        never
    };

    struct Answer
    {
        std::string bytes;
        When when = When::atOnce;
        /** For an answer given at once: how long after the request it goes out. */
        int delayMilliseconds = 0;
        /** For an answer held for a later request: that request's number, counted from 1. */
        int releasingRequest = 0;
    };

    enum class Serving
    {
        ownThread,
        callersThread
    };

    /** Request n gets answer n of the script; those after its end get the last one. */
    ScriptedSelectionOwner(std::vector<Answer> answers, Serving serving)
        : script(std::move(answers))
    {
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
        {
            ADD_FAILURE() << "no display";
            return;
        }
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        clipboard = XInternAtom(display, "CLIPBOARD", False);
        utf8 = XInternAtom(display, "UTF8_STRING", False);
        XSetSelectionOwner(display, clipboard, window, CurrentTime);
        XSync(display, False);
        EXPECT_EQ(XGetSelectionOwner(display, clipboard), window);
        if (serving == Serving::ownThread)
            thread = std::thread(
                [this]
                {
                    pollfd connection{ConnectionNumber(display), POLLIN, 0};
                    while (!stopping)
                        if (!serve())
                            poll(&connection, 1, 10);
                });
    }

    ~ScriptedSelectionOwner()
    {
        if (display == nullptr)
            return;
        stopping = true;
        if (thread.joinable())
            thread.join();
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }

    ScriptedSelectionOwner(const ScriptedSelectionOwner&) = delete;
    ScriptedSelectionOwner& operator=(const ScriptedSelectionOwner&) = delete;

    /** Answers the requests that have arrived, as the script says, and the delayed answers that are
        due; false when there was nothing to do. Only on the caller's thread when the owner has no
        thread of its own. */
    bool serve()
    {
        const auto now = std::chrono::steady_clock::now();
        const auto due = std::partition(delayed.begin(), delayed.end(),
                                        [now](const Delayed& answer) { return answer.at > now; });
        const bool sentDelayed = due != delayed.end();
        for (auto answer = due; answer != delayed.end(); ++answer)
            send(answer->request, answer->bytes);
        delayed.erase(due, delayed.end());
        if (XPending(display) == 0)
            return sentDelayed;
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != SelectionRequest)
                continue;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            const Answer& answer =
                script[std::min(static_cast<size_t>(requestCount.load()), script.size() - 1)];
            const int number = ++requestCount;
            const auto released =
                std::partition(held.begin(), held.end(),
                               [number](const Held& entry) { return entry.releasingRequest != number; });
            for (auto entry = released; entry != held.end(); ++entry)
                send(entry->request, entry->bytes);
            held.erase(released, held.end());
            if (answer.when == When::atOnce && answer.delayMilliseconds > 0)
                delayed.push_back(
                    {std::chrono::steady_clock::now() + std::chrono::milliseconds(answer.delayMilliseconds),
                     request, answer.bytes});
            else if (answer.when == When::atOnce)
                send(request, answer.bytes);
            else if (answer.when == When::withTheNextRequest)
                held.push_back({number + 1, request, answer.bytes});
            else if (answer.when == When::withRequest)
                held.push_back({answer.releasingRequest, request, answer.bytes});
        }
        return true;
    }

    /** The requests for the text so far. */
    int requests() const { return requestCount.load(); }

private:
    void send(const XSelectionRequestEvent& request, const std::string& bytes)
    {
        Atom property = None;
        if (request.property != None && (request.target == utf8 || request.target == XA_STRING))
        {
            XChangeProperty(display, request.requestor, request.property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(bytes.data()),
                            static_cast<int>(bytes.size()));
            property = request.property;
        }
        SelectionOwner::notify(request, property);
    }

    const std::vector<Answer> script;
    Display* display = nullptr;
    Window window = None;
    Atom clipboard = None;
    Atom utf8 = None;
    std::atomic<int> requestCount{0};
    struct Held
    {
        int releasingRequest;
        XSelectionRequestEvent request;
        std::string bytes;
    };
    std::vector<Held> held;
    struct Delayed
    {
        std::chrono::steady_clock::time_point at;
        XSelectionRequestEvent request;
        std::string bytes;
    };
    std::vector<Delayed> delayed;
    std::atomic<bool> stopping{false};
    std::thread thread;
};
