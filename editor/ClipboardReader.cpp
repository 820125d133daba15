#include "editor/ClipboardReader.h"

#include "plugin/state/Utf8Text.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

// Xlib's declarations only: its functions are looked up at run time. Included last, since its
// macros (None, KeyPress, ...) clash with the framework's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{

constexpr int pollMilliseconds = 10;
constexpr juce::uint32 answerMilliseconds = 1000;

/** The Xlib functions a read uses, from the library the framework loads as well. */
struct Xlib
{
    Display* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
    Window (*getSelectionOwner)(Display*, Atom) = nullptr;
    Window (*defaultRootWindow)(Display*) = nullptr;
    Window (*createSimpleWindow)(Display*, Window, int, int, unsigned int, unsigned int, unsigned int,
                                 unsigned long, unsigned long) = nullptr;
    int (*destroyWindow)(Display*, Window) = nullptr;
    int (*convertSelection)(Display*, Atom, Atom, Atom, Window, Time) = nullptr;
    int (*flush)(Display*) = nullptr;
    int (*pending)(Display*) = nullptr;
    int (*nextEvent)(Display*, XEvent*) = nullptr;
    int (*getWindowProperty)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                             unsigned long*, unsigned char**) = nullptr;
    int (*free)(void*) = nullptr;
    bool loaded = false;

    /** The process's Xlib, loaded once and kept; not loaded when the library is missing. */
    static const Xlib& get()
    {
        static const Xlib xlib = load();
        return xlib;
    }

private:
    template <typename Function>
    static bool find(void* library, const char* name, Function& function)
    {
        function = reinterpret_cast<Function>(dlsym(library, name));
        return function != nullptr;
    }

    static Xlib load()
    {
        Xlib x;
        void* const library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr)
            return x;
        x.loaded =
            find(library, "XOpenDisplay", x.openDisplay) && find(library, "XCloseDisplay", x.closeDisplay) &&
            find(library, "XInternAtom", x.internAtom) &&
            find(library, "XGetSelectionOwner", x.getSelectionOwner) &&
            find(library, "XDefaultRootWindow", x.defaultRootWindow) &&
            find(library, "XCreateSimpleWindow", x.createSimpleWindow) &&
            find(library, "XDestroyWindow", x.destroyWindow) &&
            find(library, "XConvertSelection", x.convertSelection) && find(library, "XFlush", x.flush) &&
            find(library, "XPending", x.pending) && find(library, "XNextEvent", x.nextEvent) &&
            find(library, "XGetWindowProperty", x.getWindowProperty) && find(library, "XFree", x.free);
        return x;
    }
};

/** The display the framework opens: DISPLAY, else ":0.0". */
const char* displayName()
{
    const char* const name = std::getenv("DISPLAY");
    return name != nullptr && name[0] != 0 ? name : ":0.0";
}

} // namespace

/** The readers' X connection, with unmapped windows that receive the owners' answers, one for each
    request that waits: an answer names the window it was asked for, and a window is given to a new
    request only once the answer to its last one has come, so a late answer to a read that has ended
    (its owner took longer than a reader waits) never passes for the answer to a later one. A window
    whose answer never comes stays waiting; at maximumWindows, all waiting, a new request is refused.
    The connection is opened once and kept for the process, windows included: an owner may answer
    after a read has ended (its reader gone), and an answer sent to a window that no longer exists is
    an X error in the owner's process, which may be this one. Message thread only. */
struct ClipboardReader::Connection
{
    /** The most windows, which bounds the requests left waiting by owners that never answer. */
    static constexpr size_t maximumWindows = 1024;

    /** The connection, opened at the first call that can reach the display; null until then. */
    static Connection* get()
    {
        static Connection* connection = nullptr;
        if (connection != nullptr)
            return connection;
        const Xlib& x = Xlib::get();
        if (!x.loaded)
            return nullptr;
        Display* const display = x.openDisplay(displayName());
        if (display == nullptr)
            return nullptr;
        // Never deleted: see above.
        connection = new Connection(x, display);
        return connection;
    }

    Connection(const Xlib& xlib, Display* openDisplay)
        : x(xlib)
        , display(openDisplay)
    {
        clipboard = x.internAtom(display, "CLIPBOARD", False);
        utf8 = x.internAtom(display, "UTF8_STRING", False);
        incremental = x.internAtom(display, "INCR", False);
        property = x.internAtom(display, "CHORALIS_CLIPBOARD", False);
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /** Starts a request of reader for the clipboard's text in UTF-8, on a window that waits for no
        other answer; false, starting nothing, when every window still waits. */
    bool start(ClipboardReader& newReader)
    {
        // Answers to requests that have ended free their windows.
        takeAnswers();
        const std::optional<size_t> window = freeWindow();
        if (!window.has_value())
            return false;
        reader = &newReader;
        current = *window;
        windows[current].waiting = true;
        ask(utf8);
        return true;
    }

    /** Asks the clipboard's owner for its text in a format, for the current request; the answer is an
        event for its window (with no property when there is no owner or it has no text in that
        format). */
    void ask(Atom format)
    {
        target = format;
        x.convertSelection(display, clipboard, format, property, windows[current].window, CurrentTime);
        x.flush(display);
    }

    /** Handles the answers that have arrived: true with the current request's (its text, empty when it
        holds none, in text) as soon as it is among them; the others free their windows. */
    bool takeAnswers(bool* refused = nullptr, juce::String* text = nullptr)
    {
        while (x.pending(display) > 0)
        {
            XEvent event;
            x.nextEvent(display, &event);
            if (event.type != SelectionNotify)
                continue;
            const auto found =
                std::find_if(windows.begin(), windows.end(),
                             [&](const Slot& slot) { return slot.window == event.xselection.requestor; });
            if (found == windows.end())
                continue;
            const bool answered = event.xselection.property != None;
            if (reader != nullptr && refused != nullptr && text != nullptr &&
                static_cast<size_t>(found - windows.begin()) == current)
            {
                *refused = !answered;
                *text = answered ? takeText(found->window) : juce::String();
                return true;
            }
            // A late answer: its text goes unread.
            if (answered)
                takeText(found->window);
            found->waiting = false;
        }
        return false;
    }

    /** The current request's reader stops waiting: with its answer, or without (the answer may
        still come, and then frees the window). */
    void end(bool answered)
    {
        if (answered)
            windows[current].waiting = false;
        reader = nullptr;
    }

    /** The text the owner stored in a window's property, removing it; empty for anything but text of
        at most maxBytes. */
    juce::String takeText(Window window)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        const long longs = static_cast<long>(maxBytes / 4 + 1);
        if (x.getWindowProperty(display, window, property, 0, longs, True, AnyPropertyType, &type, &format,
                                &count, &remaining, &data) != Success)
            return {};

        juce::String text;
        // Larger texts come in pieces (INCR); none of them is a preset.
        if (data != nullptr && format == 8 && remaining == 0 && count <= maxBytes && type != incremental)
        {
            const auto* const bytes = reinterpret_cast<const char*>(data);
            if (type == utf8)
            {
                text = velk::Utf8Text::decode(bytes, count);
            }
            else if (type == XA_STRING)
            {
                // Latin-1: every byte is the character of its value.
                text.preallocateBytes(2 * count);
                for (unsigned long index = 0; index < count; ++index)
                    if (data[index] != 0)
                        text += static_cast<juce::juce_wchar>(data[index]);
            }
        }
        if (data != nullptr)
            x.free(data);
        return text;
    }

    const Xlib& x;
    Display* const display;
    Atom clipboard = None;
    Atom utf8 = None;
    Atom incremental = None;
    Atom property = None;
    /** The format the current request asks for. */
    Atom target = None;
    /** The reader whose read is under way, or null. */
    ClipboardReader* reader = nullptr;

private:
    struct Slot
    {
        Window window = None;
        /** Whether the answer to its last request is still due. */
        bool waiting = false;
    };

    /** A window that waits for no answer: a free one or a new one; none when all maximumWindows
        wait. */
    std::optional<size_t> freeWindow()
    {
        for (size_t index = 0; index < windows.size(); ++index)
            if (!windows[index].waiting)
                return index;
        if (windows.size() == maximumWindows)
            return std::nullopt;
        windows.push_back(
            {x.createSimpleWindow(display, x.defaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0), false});
        return windows.size() - 1;
    }

    std::vector<Slot> windows;
    /** The current request's window. */
    size_t current = 0;
};

ClipboardReader::ClipboardReader() = default;

ClipboardReader::~ClipboardReader()
{
    stopTimer();
    if (connection != nullptr && connection->reader == this)
        connection->reader = nullptr;
}

bool ClipboardReader::read(Callback newCallback)
{
    stopTimer();
    callback = nullptr;
    connection = Connection::get();
    if (connection == nullptr)
        return false;

    if (!connection->start(*this))
        return false;
    callback = std::move(newCallback);
    startTime = juce::Time::getMillisecondCounter();
    startTimer(pollMilliseconds);
    return true;
}

bool ClipboardReader::isReading() const
{
    return isTimerRunning();
}

bool ClipboardReader::hasOwner()
{
    Connection* const connection = Connection::get();
    return connection != nullptr &&
           connection->x.getSelectionOwner(connection->display, connection->clipboard) != None;
}

void ClipboardReader::timerCallback()
{
    // Another reader's read has taken over the connection.
    if (connection == nullptr || connection->reader != this)
    {
        stopTimer();
        callback = nullptr;
        return;
    }

    bool refused = false;
    juce::String text;
    while (connection->takeAnswers(&refused, &text))
    {
        // No text in UTF-8: perhaps in Latin-1; otherwise the clipboard holds no text.
        if (refused && connection->target == connection->utf8)
        {
            connection->ask(XA_STRING);
            continue;
        }
        finish(text, true);
        return;
    }

    if (juce::Time::getMillisecondCounter() - startTime > answerMilliseconds)
        finish({}, false);
}

void ClipboardReader::finish(const juce::String& text, bool answered)
{
    stopTimer();
    connection->end(answered);
    const Callback call = std::move(callback);
    callback = nullptr;
    if (call)
        call(text);
}
