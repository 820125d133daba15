/*
 * Plays a plug-in host by using two X connections: its own creates and maps a plain window, and
 * the framework's then opens the holder's window as a child of it. Requests on different
 * connections have no fixed order, so the code syncs its own before the framework has to see the
 * result.
 */
#include "support/ForeignHostWindow.h"

#include "support/PendingWindowEvents.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace
{

Display* connection(void* display)
{
    return static_cast<Display*>(display);
}

} // namespace

ForeignHostWindow::ForeignHostWindow(juce::Component& contentToEmbed, int width, int height)
    : content(contentToEmbed)
{
    display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        ADD_FAILURE() << "no display";
        return;
    }
    Display* const x = connection(display);
    window = XCreateSimpleWindow(x, DefaultRootWindow(x), 40, 40, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 0, 0, 0);
    XMapWindow(x, window);
    XSync(x, False);
    holder.addAndMakeVisible(content);
    content.setBounds(0, 0, width, height);
    holder.setSize(width, height);
    holder.addToDesktop(0, reinterpret_cast<void*>(window));
    holder.setVisible(true);
    handlePendingWindowEvents(holder);
}

ForeignHostWindow::~ForeignHostWindow()
{
    // The constructor embeds nothing when the connection fails, so there is nothing to undo.
    if (display == nullptr)
        return;
    // Destroying an X window destroys its children too, so the framework's window must go before
    // the host's.
    holder.removeFromDesktop();
    holder.removeChildComponent(&content);
    XDestroyWindow(connection(display), window);
    XCloseDisplay(connection(display));
}

void ForeignHostWindow::takeInputFocus()
{
    XSetInputFocus(connection(display), window, RevertToParent, CurrentTime);
    XSync(connection(display), False);
    handlePendingWindowEvents(holder);
}

ForeignHostWindow::Focus ForeignHostWindow::inputFocus() const
{
    Display* const x = connection(display);
    Window focused = None;
    int revert = 0;
    XGetInputFocus(x, &focused, &revert);
    if (focused == window)
        return Focus::host;
    // The focus may lie several levels down, so climb by parent: from a child of the embedded
    // window, the first step reaches that window, and the second finds the host's as its parent.
    for (Window candidate = focused; candidate != None && candidate != PointerRoot;)
    {
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(x, candidate, &root, &parent, &children, &count) == 0)
            break;
        if (children != nullptr)
            XFree(children);
        if (parent == window)
            return Focus::embedded;
        candidate = parent == root ? None : parent;
    }
    return Focus::elsewhere;
}
