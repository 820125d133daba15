/*
 * Stands between an edit controller and the host's component handler and sorts the calls by
 * thread. On the host's thread they go straight on through callHost; from another thread, value
 * edits, restart flags and the dirty state are stored, while gestures, group edits and editor
 * requests are refused. flush empties the stores in a fixed order: edits, restart flags, dirty
 * state. ScopedLoad holds restarts back even on the host's thread.
 */
#include "plugin/host/HostHandlerGate.h"

#include "plugin/host/CheckedVst3Component.h"
#include "plugin/host/HostCallScope.h"
#include "plugin/host/HostLink.h"

#include <algorithm>

namespace velk
{

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
/** The host calls that hand the plug-in a state or a program and run on this thread. */
thread_local int loadDepth = 0;

/** Makes a call to the host's handler, marked while it runs. */
template <typename Call>
tresult callHost(Call&& call)
{
    // The scope ends only after the host has returned, so work deferred during the call never runs
    // inside it.
    const HostCallScope scope(HostCallScope::Call::toHost);
    return call();
}
} // namespace

HostHandlerGate::ScopedLoad::ScopedLoad()
{
    // A counter, not a flag: when a nested load ends, the outer one still holds restarts back.
    ++loadDepth;
}

HostHandlerGate::ScopedLoad::~ScopedLoad()
{
    --loadDepth;
}

bool HostHandlerGate::ScopedLoad::isActive()
{
    return loadDepth > 0;
}

IPtr<HostHandlerGate> HostHandlerGate::wrap(FUnknown* handler)
{
    // owned takes over the reference that the count starts with, so returning an empty pointer
    // drops the last one and the gate goes by way of release.
    auto gate = owned(new HostHandlerGate(handler));
    if (gate->handler == nullptr)
        return {};
    return gate;
}

HostHandlerGate::HostHandlerGate(FUnknown* hostHandler)
    : identity(CheckedVst3Component::interfaceOf<FUnknown>(hostHandler, FUnknown_iid))
    , handler(CheckedVst3Component::interfaceOf<IComponentHandler>(hostHandler, IComponentHandler_iid))
    , handler2(CheckedVst3Component::interfaceOf<IComponentHandler2>(hostHandler, IComponentHandler2_iid))
{
}

bool HostHandlerGate::wraps(FUnknown* other) const
{
    // Pointers to different interfaces of one object may differ; its FUnknown pointer is the one
    // that identifies it, so both sides are compared by that.
    return other != nullptr && CheckedVst3Component::interfaceOf<FUnknown>(other, FUnknown_iid) == identity;
}

bool HostHandlerGate::onHostThread() const
{
    // hostThread starts at 0, which is no thread's key: until setHostThread is called, every
    // caller counts as being on another thread.
    return hostThread.load() == HostLink::callingThread();
}

void HostHandlerGate::flush()
{
    std::vector<std::pair<ParamID, ParamValue>> edits;
    {
        // The lock covers only the swap. The host is called without it, since a flush re-entered
        // from performEdit would lock this non-recursive mutex a second time.
        const std::lock_guard<std::mutex> lock(editsMutex);
        edits.swap(waitingEdits);
    }
    for (const auto& [id, value] : edits)
        callHost([&, id = id, value = value] { return handler->performEdit(id, value); });
    // A host call re-entered from the host's handler during a load (a value edit that reads the
    // state back) leaves the restarts waiting for the host's first call after the load.
    if (!ScopedLoad::isActive())
        if (const int32 flags = waitingFlags.exchange(0); flags != 0)
            callHost([&] { return handler->restartComponent(flags); });
    // The exchange takes the state before the call, so a setDirty stored by another thread during
    // the call waits for the next flush instead of being lost.
    if (const int dirty = waitingDirty.exchange(0); dirty != 0 && handler2 != nullptr)
        callHost([&] { return handler2->setDirty(dirty == 1); });
}

tresult PLUGIN_API HostHandlerGate::queryInterface(const TUID interfaceId, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;
    *object = nullptr;
    // FUnknown and IComponentHandler share one cast below: the gate inherits FUnknown twice, and
    // callers that compare identities need the same pointer each time.
    const auto is = [interfaceId](const TUID other) { return FUnknownPrivate::iidEqual(interfaceId, other); };
    if (is(FUnknown_iid) || is(IComponentHandler_iid))
        *object = static_cast<IComponentHandler*>(this);
    else if (is(IComponentHandler2_iid) && handler2 != nullptr)
        *object = static_cast<IComponentHandler2*>(this);
    if (*object != nullptr)
    {
        addRef();
        return kResultOk;
    }
    // Other interfaces of the host (context menus, bus activation) come from the host's handler.
    return identity->queryInterface(interfaceId, object);
}

uint32 PLUGIN_API HostHandlerGate::addRef()
{
    return ++references;
}

uint32 PLUGIN_API HostHandlerGate::release()
{
    const uint32 remaining = --references;
    // The host may let go of the plug-in from inside one of the gate's calls.
    if (remaining == 0)
        HostCallScope::deferUntilOutside(HostCallScope::Stage::plugin, [this] { delete this; });
    return remaining;
}

tresult PLUGIN_API HostHandlerGate::beginEdit(ParamID id)
{
    return onHostThread() ? callHost([&] { return handler->beginEdit(id); }) : kResultFalse;
}

tresult PLUGIN_API HostHandlerGate::performEdit(ParamID id, ParamValue valueNormalized)
{
    if (onHostThread())
        return callHost([&] { return handler->performEdit(id, valueNormalized); });
    const std::lock_guard<std::mutex> lock(editsMutex);
    // One entry per parameter, placed by its first edit: 0.2 for A, 0.5 for B, then 0.7 for A
    // flushes as A 0.7, B 0.5.
    const auto waiting = std::find_if(waitingEdits.begin(), waitingEdits.end(),
                                      [id](const auto& edit) { return edit.first == id; });
    if (waiting != waitingEdits.end())
        waiting->second = valueNormalized;
    else
        waitingEdits.emplace_back(id, valueNormalized);
    return kResultOk;
}

tresult PLUGIN_API HostHandlerGate::endEdit(ParamID id)
{
    return onHostThread() ? callHost([&] { return handler->endEdit(id); }) : kResultFalse;
}

tresult PLUGIN_API HostHandlerGate::restartComponent(int32 flags)
{
    if (onHostThread() && !ScopedLoad::isActive())
        return callHost([&] { return handler->restartComponent(flags); });
    // Reached from another thread or during a load. Flags 1 and 4 stored before a flush reach the
    // host as one restart with 5.
    waitingFlags.fetch_or(flags);
    return kResultOk;
}

tresult PLUGIN_API HostHandlerGate::setDirty(TBool state)
{
    if (handler2 == nullptr)
        return kNotImplemented;
    if (onHostThread())
        return callHost([&] { return handler2->setDirty(state); });
    // The latest state wins: true and then false before a flush leaves 2, and the host hears only
    // false.
    waitingDirty.store(state ? 1 : 2);
    return kResultOk;
}

tresult PLUGIN_API HostHandlerGate::requestOpenEditor(FIDString name)
{
    if (handler2 == nullptr)
        return kNotImplemented;
    return onHostThread() ? callHost([&] { return handler2->requestOpenEditor(name); }) : kResultFalse;
}

tresult PLUGIN_API HostHandlerGate::startGroupEdit()
{
    if (handler2 == nullptr)
        return kNotImplemented;
    return onHostThread() ? callHost([&] { return handler2->startGroupEdit(); }) : kResultFalse;
}

tresult PLUGIN_API HostHandlerGate::finishGroupEdit()
{
    if (handler2 == nullptr)
        return kNotImplemented;
    return onHostThread() ? callHost([&] { return handler2->finishGroupEdit(); }) : kResultFalse;
}

} // namespace velk
