#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <string>
#include <thread>

// Xlib last: its macros clash with the framework's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

/** Another program on the display holding an X selection, as a text editor holds the text selected in
    it (PRIMARY) or copied from it (CLIPBOARD): a connection of its own and a thread that answers
    requests for the text as UTF8_STRING or STRING, or, for content that is no text (an image, say),
    refuses them. Its ownership ends when it goes. Needs a display. */
class SelectionOwner
{
public:
    /** Owns the selection with this text; with isText false it holds something that is no text. */
    SelectionOwner(const char* selectionName, const juce::String& content, bool isText = true)
        : text(content.toStdString())
        , offersText(isText)
    {
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
        {
            ADD_FAILURE() << "no display";
            return;
        }
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        selection = XInternAtom(display, selectionName, False);
        utf8 = XInternAtom(display, "UTF8_STRING", False);
        targets = XInternAtom(display, "TARGETS", False);
        image = XInternAtom(display, "image/png", False);
        XSetSelectionOwner(display, selection, window, CurrentTime);
        EXPECT_EQ(XGetSelectionOwner(display, selection), window);
        thread = std::thread([this] { serve(); });
    }

    ~SelectionOwner()
    {
        if (display == nullptr)
            return;
        stopping = true;
        thread.join();
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }

    SelectionOwner(const SelectionOwner&) = delete;
    SelectionOwner& operator=(const SelectionOwner&) = delete;

    /** Tells a requestor that its request was answered in property (None: refused). */
    static void notify(const XSelectionRequestEvent& request, Atom property)
    {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = request.display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = property;
        XEvent event{};
        event.xselection = reply;
        XSendEvent(request.display, request.requestor, False, NoEventMask, &event);
        XFlush(request.display);
    }

    /** Leaves a selection without an owner, as it is when nothing was ever copied. */
    static void clear(const char* selectionName)
    {
        Display* const connection = XOpenDisplay(nullptr);
        ASSERT_NE(connection, nullptr);
        XSetSelectionOwner(connection, XInternAtom(connection, selectionName, False), None, CurrentTime);
        XSync(connection, False);
        XCloseDisplay(connection);
    }

private:
    void serve()
    {
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        while (!stopping)
        {
            if (XPending(display) == 0)
            {
                poll(&connection, 1, 10);
                continue;
            }
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionRequest)
                answer(event.xselectionrequest);
        }
    }

    void answer(const XSelectionRequestEvent& request)
    {
        Atom property = None;
        if (request.property != None)
        {
            if (offersText && (request.target == utf8 || request.target == XA_STRING))
            {
                XChangeProperty(display, request.requestor, request.property, request.target, 8,
                                PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
                property = request.property;
            }
            else if (request.target == targets)
            {
                const Atom offered[] = {targets, offersText ? utf8 : image};
                XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offered), 2);
                property = request.property;
            }
        }
        notify(request, property);
    }

    const std::string text;
    const bool offersText;
    Display* display = nullptr;
    Window window = None;
    Atom selection = None;
    Atom utf8 = None;
    Atom targets = None;
    Atom image = None;
    std::atomic<bool> stopping{false};
    std::thread thread;
};
