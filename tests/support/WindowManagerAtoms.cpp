/*
 * Interns a fixed list of atom names over its own Xlib connection, left open until the destructor.
 */
#include "support/WindowManagerAtoms.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <initializer_list>

WindowManagerAtoms::WindowManagerAtoms()
{
    if (std::getenv("DISPLAY") == nullptr)
        return;
    Display* connection = XOpenDisplay(nullptr);
    if (connection == nullptr)
        return;
    // False for only_if_exists makes the server create a missing name; an existing atom is
    // returned unchanged.
    for (const char* name :
         {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_PING",
          "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
        XInternAtom(connection, name, False);
    XFlush(connection);
    display = connection;
}

WindowManagerAtoms::~WindowManagerAtoms()
{
    // Still null if the constructor returned early.
    if (display != nullptr)
        XCloseDisplay(static_cast<Display*>(display));
}
