#pragma once

#include <functional>

namespace velk
{

/** Marks a call between the host and the plug-in on the calling thread for as long as it lives:
    a host call into the plug-in's VST3 objects or its view, a callback of the host's run loop
    (which runs the framework's messages, the editor's events among them) or a call the plug-in
    makes to the host. Scopes nest.

    From inside a call the plug-in makes to it, a host may close the editor's view, terminate the
    plug-in and release its objects, while frames of those objects (the editor's event handling,
    the framework's, the layers over the framework's objects) are still on the stack below. What
    it lets go of then goes through deferUntilOutside: once the calling thread has left its
    outermost call between host and plug-in, stage by stage. Keeping the framework's view until
    then also keeps the framework's run loop registration: its own message thread, which takes over
    the messages when the host releases the last view, does not start while the editor's frames are
    still on the host's thread.

    Where the outermost call is one the plug-in makes to the host, the call came from code that the
    framework runs outside any host call (a message its own message thread dispatches): what waits
    then runs on a later message.

    Threads: any; each thread counts its own calls and keeps its own deferred work. The scope's
    constructor and destructor neither allocate nor lock (the destructor of an outermost scope runs
    the deferred work, when there is any); not for the audio thread.
    @see HostHandlerGate, CheckedVst3Controller, CheckedVst3View */
class HostCallScope
{
public:
    /** Who calls whom. */
    enum class Call
    {
        /** The host calls one of the plug-in's VST3 objects or its view. */
        fromHost,
        /** The host's run loop calls the framework's event handler. */
        runLoop,
        /** The plug-in calls the host. */
        toHost
    };

    /** In the order they run: a view's removal first (it may let go of an editor), the plug-in's
        objects before the views (the last view going starts the framework's own message thread). */
    enum class Stage
    {
        removal,
        editor,
        plugin,
        view
    };

    /** Marks a call of that kind (by default, the host's call into the plug-in). */
    explicit HostCallScope(Call call = Call::fromHost);
    ~HostCallScope();

    HostCallScope(const HostCallScope&) = delete;
    HostCallScope& operator=(const HostCallScope&) = delete;

    /** Whether a call between host and plug-in runs on the calling thread. */
    static bool isActive();

    /** Whether the host is inside a call into the plug-in's VST3 objects or its view on the calling
        thread (its run loop's callbacks do not count). */
    static bool isInsideHostCall();

    /** Whether the plug-in is inside a call to the host on the calling thread. */
    static bool isCallingHost();

    /** Runs work once the calling thread has left its outermost call between host and plug-in, after
        the work of earlier stages; at once when none runs. Allocates. */
    static void deferUntilOutside(Stage stage, std::function<void()> work);

private:
    Call call;
};

} // namespace velk
