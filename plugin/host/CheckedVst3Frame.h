#pragma once

#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/gui/iplugview.h>

#include <vector>

namespace velk
{

/** The host's frame as the framework's view sees it, made by a CheckedVst3View: resize requests go
    to the host's frame in the name of the view the host knows, marked as calls to the host
    (HostCallScope); the host's run loop (Linux::IRunLoop, offered while the host's frame has one)
    calls the framework's event handlers through handlers of the frame's own, which mark each
    callback as a call of the run loop. Timers pass unchanged (the framework registers none).

    The framework keeps the frame's run loop by a plain pointer between the view's attached and
    removed, and queries it without releasing it: the frame's reference count is not used, and the
    view that made it keeps it as long as the framework's view may use it.

    Threads: the host's UI thread, as the interfaces say.
    @see CheckedVst3View, HostCallScope */
class CheckedVst3Frame : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop
{
public:
    /** The frame of view (the view the host knows). */
    explicit CheckedVst3Frame(Steinberg::IPlugView& view);
    ~CheckedVst3Frame();

    CheckedVst3Frame(const CheckedVst3Frame&) = delete;
    CheckedVst3Frame& operator=(const CheckedVst3Frame&) = delete;

    /** The host's frame from now on (null: none). The run loop of the last host frame that had one
        stays, so that the framework can take its handlers off it. */
    void setHostFrame(Steinberg::IPlugFrame* frame);

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interfaceId, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    // IPlugFrame
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view,
                                             Steinberg::ViewRect* newSize) override;

    // Linux::IRunLoop
    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

private:
    class MarkedEventHandler;

    Steinberg::IPlugView& view;
    Steinberg::IPlugFrame* hostFrame = nullptr;
    Steinberg::IPtr<Steinberg::Linux::IRunLoop> hostRunLoop;
    /** The handlers registered with a host's run loop, one per framework handler. */
    std::vector<Steinberg::IPtr<MarkedEventHandler>> handlers;
};

} // namespace velk
