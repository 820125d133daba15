/*
 * Wakes the framework with a client message sent over a short-lived connection, then runs the
 * message loop; without a display it does neither.
 */
#include "support/PendingWindowEvents.h"

#include "support/MessageDispatch.h"

#include <X11/Xlib.h>

void handlePendingWindowEvents(juce::Component& window)
{
    Display* const display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = reinterpret_cast<Window>(window.getWindowHandle());
    event.xclient.message_type = XInternAtom(display, "CHORALIS_TEST_WAKE_UP", False);
    event.xclient.format = 32;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    // The server must have the event before dispatching starts, because dispatching stops once
    // nothing is pending.
    XSync(display, False);
    XCloseDisplay(display);
    dispatchPendingMessages();
}
