#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Lets the framework handle the X events it has already read for a window on the screen. The
    framework reads its connection only when the connection has data: events that arrived while it
    waited for a reply (the focus events that follow its own focus requests, say) wait in its queue
    until more data comes, which input from the display would bring at once, but input a test sends
    through the peer never does. An event the framework ignores, sent to the window from a connection
    of its own, brings them out; the messages they post run too. Needs a display. */
void handlePendingWindowEvents(juce::Component& window);
