/*
 * Runs a stored refresh function when one is due and the calling thread may talk to the host.
 * requestRefresh only sets a flag, so several requests before a run become one refresh; the two
 * service methods check the thread under the mutex and leave the rest to runDue. hostCalls sets
 * thread and channel without the mutex, while detach and close take it.
 */
#include "plugin/host/HostLink.h"

#include <utility>

namespace velk
{

using namespace Steinberg;

IPtr<HostLink> HostLink::create(Refresh refresh, juce::AudioProcessor* owner)
{
    return owned(new HostLink(std::move(refresh), owner));
}

HostLink::HostLink(Refresh newRefresh, juce::AudioProcessor* newOwner)
    : refresh(std::move(newRefresh))
    , owner(newOwner)
{
}

juce::AudioProcessor* HostLink::getOwner()
{
    const std::lock_guard<std::recursive_mutex> lock(mutex);
    return owner;
}

tresult PLUGIN_API HostLink::queryInterface(const TUID interfaceId, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(interfaceId, FUnknown_iid) ||
        FUnknownPrivate::iidEqual(interfaceId, HostLink_iid))
    {
        addRef();
        *object = this;
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API HostLink::addRef()
{
    return ++references;
}

uint32 PLUGIN_API HostLink::release()
{
    const uint32 remaining = --references;
    if (remaining == 0)
        delete this;
    return remaining;
}

std::uintptr_t HostLink::callingThread()
{
    // Each living thread has its own marker, so its address serves as the key; the value is not
    // used.
    static thread_local const char marker = 0;
    return reinterpret_cast<std::uintptr_t>(&marker);
}

void HostLink::hostCalls(HostChannel& newChannel)
{
    // Stored before the channel, so whoever sees a newly attached channel does not pair it with
    // the thread from before.
    hostThread.store(callingThread());
    channel.store(&newChannel);
}

void HostLink::detach(HostChannel& oldChannel)
{
    const std::lock_guard<std::recursive_mutex> lock(mutex);
    // Clears the channel only if it is still this layer's; one attached since stays in place.
    HostChannel* expected = &oldChannel;
    channel.compare_exchange_strong(expected, nullptr);
}

void HostLink::service()
{
    const std::lock_guard<std::recursive_mutex> lock(mutex);
    // The null check is needed because isHostThread is also true without a layer.
    if (HostChannel* const current = channel.load(); current != nullptr && isHostThread())
        runDue(current);
}

void HostLink::requestRefresh()
{
    due.store(true);
}

void HostLink::serviceFromMessageThread()
{
    const std::lock_guard<std::recursive_mutex> lock(mutex);
    HostChannel* const current = channel.load();
    if (current == nullptr || isHostThread())
        runDue(current);
}

bool HostLink::isHostThread() const
{
    return channel.load() == nullptr || hostThread.load() == callingThread();
}

void HostLink::close()
{
    const std::lock_guard<std::recursive_mutex> lock(mutex);
    refresh = nullptr;
    owner = nullptr;
}

void HostLink::runDue(HostChannel* channelToUse)
{
    // The exchange comes last, so a request made while a refresh runs stays due. The recursive
    // mutex lets the same thread in again; running is what stops the nesting.
    if (running || !refresh || !due.exchange(false))
        return;
    running = true;
    try
    {
        refresh(channelToUse);
    }
    catch (...)
    {
        // The host keeps what it showed; the next request tries again.
    }
    // Also reached after an exception; left true, the flag would block every later refresh.
    running = false;
}

} // namespace velk
