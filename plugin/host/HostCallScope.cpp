#include "plugin/host/HostCallScope.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace velk
{

namespace
{
using Deferred = std::vector<std::pair<HostCallScope::Stage, std::function<void()>>>;

/** The calls between host and plug-in that run on this thread: all, the host's calls into the
    plug-in's objects and view, the plug-in's calls to the host. */
thread_local int depth = 0;
thread_local int fromHostDepth = 0;
thread_local int toHostDepth = 0;
/** The kind of this thread's outermost call. */
thread_local HostCallScope::Call outermost = HostCallScope::Call::fromHost;

/** The work that waits for this thread to leave its outermost call. */
Deferred& deferred()
{
    thread_local Deferred work;
    return work;
}

/** Runs work stage by stage, each stage in the order it was deferred. */
void run(Deferred work)
{
    std::stable_sort(work.begin(), work.end(),
                     [](const auto& first, const auto& second) { return first.first < second.first; });
    for (auto& item : work)
        item.second();
}

/** Runs work now when no call runs on the calling thread, else after its outermost call. */
void runOutside(Deferred work)
{
    if (depth == 0)
    {
        run(std::move(work));
        return;
    }
    Deferred& waiting = deferred();
    for (auto& item : work)
        waiting.push_back(std::move(item));
}
} // namespace

HostCallScope::HostCallScope(Call newCall)
    : call(newCall)
{
    if (depth++ == 0)
        outermost = call;
    if (call == Call::fromHost)
        ++fromHostDepth;
    else if (call == Call::toHost)
        ++toHostDepth;
}

HostCallScope::~HostCallScope()
{
    if (call == Call::fromHost)
        --fromHostDepth;
    else if (call == Call::toHost)
        --toHostDepth;
    if (--depth != 0 || deferred().empty())
        return;

    Deferred work;
    work.swap(deferred());
    // A call to the host outside any host call came from a message that the framework dispatches
    // itself: its frames are still below, so the work runs on a later message.
    if (outermost == Call::toHost && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        auto shared = std::make_shared<Deferred>(std::move(work));
        if (juce::MessageManager::callAsync([shared] { runOutside(std::move(*shared)); }))
            return;
        work = std::move(*shared);
    }
    run(std::move(work));
}

bool HostCallScope::isActive()
{
    return depth > 0;
}

bool HostCallScope::isInsideHostCall()
{
    return fromHostDepth > 0;
}

bool HostCallScope::isCallingHost()
{
    return toHostDepth > 0;
}

void HostCallScope::deferUntilOutside(Stage stage, std::function<void()> work)
{
    if (depth == 0)
    {
        work();
        return;
    }
    deferred().emplace_back(stage, std::move(work));
}

} // namespace velk
