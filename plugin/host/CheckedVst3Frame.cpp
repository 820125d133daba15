/*
 * Sits between the framework's view and the host's frame, opening a HostCallScope around resize
 * requests and around event callbacks from the host's run loop. Registering an event handler puts
 * a MarkedEventHandler in its place on the run loop, and the handlers list maps the framework's
 * pointer back to it when it is unregistered. Each entry remembers the run loop it was registered
 * with, so it can be taken off there even after the host has set another frame.
 */
#include "plugin/host/CheckedVst3Frame.h"

#include "plugin/host/HostCallScope.h"

#include <algorithm>
#include <atomic>
#include <iterator>

namespace velk
{

using namespace Steinberg;

/** Registered with the host's run loop in place of a framework handler: marks each callback as a
    call of the run loop. The framework's handler is held by a plain pointer (the framework deletes
    it itself, whatever its count) until the framework takes it off the run loop. */
class CheckedVst3Frame::MarkedEventHandler : public Linux::IEventHandler
{
public:
    MarkedEventHandler(Linux::IEventHandler& framework, IPtr<Linux::IRunLoop> runLoop)
        : inner(&framework)
        , loop(std::move(runLoop))
    {
    }

    MarkedEventHandler(const MarkedEventHandler&) = delete;
    MarkedEventHandler& operator=(const MarkedEventHandler&) = delete;

    // This pointer is the key by which the frame finds an entry; it is null once forget has run.
    Linux::IEventHandler* framework() const { return inner; }
    Linux::IRunLoop& runLoop() const { return *loop; }

    /** The framework has taken its handler off the run loop: callbacks still on their way go
        nowhere. */
    void forget() { inner = nullptr; }

    tresult PLUGIN_API queryInterface(const TUID interfaceId, void** object) override
    {
        if (object == nullptr)
            return kInvalidArgument;
        if (FUnknownPrivate::iidEqual(interfaceId, FUnknown_iid) ||
            FUnknownPrivate::iidEqual(interfaceId, Linux::IEventHandler_iid))
        {
            addRef();
            *object = static_cast<Linux::IEventHandler*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return ++references; }

    uint32 PLUGIN_API release() override
    {
        const uint32 remaining = --references;
        if (remaining == 0)
            delete this;
        return remaining;
    }

    void PLUGIN_API onFDIsSet(Linux::FileDescriptor fd) override
    {
        // Kept through the callback, in which the framework may take the handler off the run loop.
        const IPtr<MarkedEventHandler> self(this);
        // The run loop may hold a reference of its own and deliver one more callback after forget.
        if (inner == nullptr)
            return;
        // Declared after self, so the scope closes while this object is still held.
        const HostCallScope scope(HostCallScope::Call::runLoop);
        inner->onFDIsSet(fd);
    }

private:
    virtual ~MarkedEventHandler() = default;

    Linux::IEventHandler* inner;
    IPtr<Linux::IRunLoop> loop;
    std::atomic<uint32> references{1};
};

// The view constructs its frame before it is itself complete, so the reference may be stored here
// but not called through.
CheckedVst3Frame::CheckedVst3Frame(IPlugView& owner)
    : view(owner)
{
}

CheckedVst3Frame::~CheckedVst3Frame()
{
    // Handlers the framework left registered come off their run loops here. They are forgotten as
    // well, in case a run loop still holds one after the frame has gone.
    for (const auto& handler : handlers)
    {
        handler->runLoop().unregisterEventHandler(handler);
        handler->forget();
    }
}

void CheckedVst3Frame::setHostFrame(IPlugFrame* frame)
{
    // No reference is taken, so the host has to set another frame or null before this one goes.
    hostFrame = frame;
    if (frame == nullptr)
        return;
    void* found = nullptr;
    // A successful query returns a reference of its own, which owned takes over.
    if (frame->queryInterface(Linux::IRunLoop_iid, &found) == kResultOk && found != nullptr)
        hostRunLoop = owned(static_cast<Linux::IRunLoop*>(found));
}

tresult PLUGIN_API CheckedVst3Frame::queryInterface(const TUID interfaceId, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;
    *object = nullptr;
    // Both base interfaces derive from FUnknown, so the answer for FUnknown has to settle on one
    // of them; it is the IPlugFrame side.
    if (FUnknownPrivate::iidEqual(interfaceId, FUnknown_iid) ||
        FUnknownPrivate::iidEqual(interfaceId, IPlugFrame_iid))
        *object = static_cast<IPlugFrame*>(this);
    else if (FUnknownPrivate::iidEqual(interfaceId, Linux::IRunLoop_iid) && hostRunLoop != nullptr)
        *object = static_cast<Linux::IRunLoop*>(this);
    return *object != nullptr ? kResultOk : kNoInterface;
}

tresult PLUGIN_API CheckedVst3Frame::resizeView(IPlugView*, ViewRect* newSize)
{
    if (hostFrame == nullptr)
        return kResultFalse;
    // A host that closes the view from inside this call reaches CheckedVst3View::removed with a
    // scope open, which puts the removal off until the resize request has unwound.
    const HostCallScope scope(HostCallScope::Call::toHost);
    return hostFrame->resizeView(&view, newSize);
}

tresult PLUGIN_API CheckedVst3Frame::registerEventHandler(Linux::IEventHandler* handler,
                                                          Linux::FileDescriptor fd)
{
    if (handler == nullptr || hostRunLoop == nullptr)
        return kInvalidArgument;
    // One entry serves all descriptors of a handler, because unregistering names the handler and
    // no descriptor. A handler registered for descriptors 5 and 7 gets one entry and two
    // registrations, both with the run loop that was current at the first.
    auto known = std::find_if(handlers.begin(), handlers.end(),
                              [handler](const auto& marked) { return marked->framework() == handler; });
    if (known == handlers.end())
    {
        handlers.push_back(owned(new MarkedEventHandler(*handler, hostRunLoop)));
        known = std::prev(handlers.end());
    }
    return (*known)->runLoop().registerEventHandler(*known, fd);
}

tresult PLUGIN_API CheckedVst3Frame::unregisterEventHandler(Linux::IEventHandler* handler)
{
    const auto known = std::find_if(handlers.begin(), handlers.end(),
                                    [handler](const auto& marked) { return marked->framework() == handler; });
    // A null handler ends here too, since entries still in the list have not been forgotten and so
    // hold no null pointer.
    if (known == handlers.end())
        return kInvalidArgument;
    // Erasing drops the list's reference and invalidates known, so this copy keeps the handler
    // alive for the two calls after it.
    const IPtr<MarkedEventHandler> marked = *known;
    handlers.erase(known);
    // Forgotten before the host is called, so a callback delivered during the unregistering no
    // longer reaches the framework's handler.
    marked->forget();
    return marked->runLoop().unregisterEventHandler(marked);
}

tresult PLUGIN_API CheckedVst3Frame::registerTimer(Linux::ITimerHandler* handler,
                                                   Linux::TimerInterval milliseconds)
{
    // Timer handlers are not tracked: registering and unregistering both go to whichever run loop
    // is held at that moment.
    return hostRunLoop != nullptr ? hostRunLoop->registerTimer(handler, milliseconds) : kInvalidArgument;
}

tresult PLUGIN_API CheckedVst3Frame::unregisterTimer(Linux::ITimerHandler* handler)
{
    return hostRunLoop != nullptr ? hostRunLoop->unregisterTimer(handler) : kInvalidArgument;
}

} // namespace velk
