/*
 * Asks the X server for the root window's children and counts the viewable ones, returning 0 when
 * no display opens.
 */
#include "support/ScreenWindows.h"

#include <X11/Xlib.h>

namespace ScreenWindows
{

int countViewableTopLevelWindows()
{
    Display* const display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 0;
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    int viewable = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0)
    {
        for (unsigned int index = 0; index < count; ++index)
        {
            XWindowAttributes attributes{};
            // Unmapped children are in the list too, so the map state decides.
            if (XGetWindowAttributes(display, children[index], &attributes) != 0 &&
                attributes.map_state == IsViewable)
                ++viewable;
        }
        // Xlib allocated the list; it is null without children.
        if (children != nullptr)
            XFree(children);
    }
    XCloseDisplay(display);
    return viewable;
}

} // namespace ScreenWindows
