/*
 * Holds the root window's redirection and shares one X connection between two threads: the server
 * thread collects map requests and restores a lost focus, while the caller's thread maps the
 * collected windows on demand. The mutex guards the connection and the waiting list; the stop flag
 * and the fallback window are atomics set without it. X errors reach a process-wide handler that
 * knows the manager's connection from file-level state, which has room for one manager at a time.
 */
#include "support/MappingWindowManager.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace
{

std::atomic<int> redirectionError{0};
std::atomic<Display*> managerDisplay{nullptr};
XErrorHandler previousHandler = nullptr;

/** The manager's own requests may name a window that is already gone: those errors are its own and
    end nothing; any other goes to the handler that was there before. */
int handleError(Display* display, XErrorEvent* error)
{
    if (display == managerDisplay.load())
    {
        // XSelectInput is sent as this request, which the server refuses when another client
        // already holds the root's redirection.
        if (error->request_code == X_ChangeWindowAttributes)
            redirectionError = error->error_code;
        return 0;
    }
    return previousHandler != nullptr ? previousHandler(display, error) : 0;
}

Display* connection(void* display)
{
    return static_cast<Display*>(display);
}

} // namespace

MappingWindowManager::MappingWindowManager()
{
    display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        ADD_FAILURE() << "no display";
        return;
    }
    Display* const x = connection(display);
    redirectionError = 0;
    managerDisplay = x;
    previousHandler = XSetErrorHandler(handleError);
    XSelectInput(x, DefaultRootWindow(x), SubstructureRedirectMask | SubstructureNotifyMask);
    // A refusal arrives asynchronously; this round trip ensures that handleError has seen it
    // before the check.
    XSync(x, False);
    EXPECT_EQ(redirectionError.load(), 0) << "another window manager runs";
    thread = std::thread([this] { serve(); });
}

MappingWindowManager::~MappingWindowManager()
{
    if (display == nullptr)
        return;
    stopping = true;
    thread.join();
    mapWaitingWindows();
    // Closing ends the redirection. The handler stays in place until then, so late errors on this
    // connection are still swallowed.
    XCloseDisplay(connection(display));
    XSetErrorHandler(previousHandler);
    managerDisplay = nullptr;
}

int MappingWindowManager::mapWaitingWindows()
{
    const std::lock_guard<std::mutex> lock(mutex);
    // Brings in the requests the server has already sent, which the thread may not have read yet.
    XSync(connection(display), False);
    while (XPending(connection(display)) > 0)
        handleNextEvent();
    for (const unsigned long window : waiting)
        XMapWindow(connection(display), window);
    XSync(connection(display), False);
    const int count = static_cast<int>(waiting.size());
    waiting.clear();
    return count;
}

void MappingWindowManager::focusWhenTheFocusIsLost(unsigned long window)
{
    fallbackFocus = window;
}

void MappingWindowManager::serve()
{
    pollfd events{ConnectionNumber(connection(display)), POLLIN, 0};
    while (!stopping)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            // Events already in Xlib's queue do not make the socket readable, so empty the queue
            // before polling.
            while (XPending(connection(display)) > 0)
                handleNextEvent();
            giveLostFocus();
        }
        // Waits without the lock so that mapWaitingWindows can take it; the 10 ms timeout lets the
        // loop notice a stop or a lost focus when no event comes.
        poll(&events, 1, 10);
    }
}

void MappingWindowManager::giveLostFocus()
{
    const Window fallback = fallbackFocus.load();
    if (fallback == None)
        return;
    Display* const x = connection(display);
    Window focused = None;
    int revert = 0;
    XGetInputFocus(x, &focused, &revert);
    if (focused != None && focused != PointerRoot && focused != DefaultRootWindow(x))
        return;
    XSetInputFocus(x, fallback, RevertToParent, CurrentTime);
    XFlush(x);
}

// Call with the mutex held and an event pending: on an empty queue XNextEvent would block and keep
// the lock.
void MappingWindowManager::handleNextEvent()
{
    XEvent event;
    XNextEvent(connection(display), &event);
    if (event.type == MapRequest)
    {
        waiting.push_back(event.xmaprequest.window);
    }
    else if (event.type == DestroyNotify)
    {
        // A window gone before it was mapped (a drop shadow, say) is never mapped.
        waiting.erase(std::remove(waiting.begin(), waiting.end(), event.xdestroywindow.window),
                      waiting.end());
    }
    else if (event.type == ConfigureRequest)
    {
        const XConfigureRequestEvent& request = event.xconfigurerequest;
        XWindowChanges changes{};
        changes.x = request.x;
        changes.y = request.y;
        changes.width = request.width;
        changes.height = request.height;
        changes.border_width = request.border_width;
        changes.sibling = request.above;
        changes.stack_mode = request.detail;
        // The mask limits the change to the fields asked for: when a request only moves a window,
        // the size copied above has no effect.
        XConfigureWindow(connection(display), request.window, static_cast<unsigned>(request.value_mask),
                         &changes);
        XFlush(connection(display));
    }
}
