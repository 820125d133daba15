#include "editor/ProcessorNotificationQueue.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace velk::audio
{

ProcessorNotificationQueue::ProcessorNotificationQueue(BaseAudioProcessor& processorToHear,
                                                       const void* source, Delivery deliverTo)
    : processor(processorToHear)
    , ownSource(source)
    , delivery(std::move(deliverTo))
    , parameterCount(std::max(0, processorToHear.getNumParameters()))
    , pendingChanges(std::make_unique<PendingChange[]>(static_cast<size_t>(parameterCount)))
{
    processor.addListener(this);
}

ProcessorNotificationQueue::~ProcessorNotificationQueue()
{
    // Once removed, no notification runs or starts; an update already posted is cancelled.
    processor.removeListener(this);
    cancelPendingUpdate();
}

void ProcessorNotificationQueue::parameterChanged(int index, float value, const void* source)
{
    if (source == ownSource)
        return;
    if (index < 0 || index >= parameterCount)
    {
        requestRefresh();
        return;
    }
    PendingChange& change = pendingChanges[static_cast<size_t>(index)];
    change.value.store(value, std::memory_order_relaxed);
    change.waiting.store(true, std::memory_order_release);
    triggerAsyncUpdate();
}

void ProcessorNotificationQueue::stateLoaded()
{
    requestRefresh();
}

void ProcessorNotificationQueue::formatChanged(const ChannelFormat&, const ChannelFormat&)
{
    requestRefresh();
}

void ProcessorNotificationQueue::requestRefresh()
{
    refreshWaiting.store(true, std::memory_order_release);
    triggerAsyncUpdate();
}

void ProcessorNotificationQueue::handleAsyncUpdate()
{
    // The framework clears the posted flag before this runs: a notification arriving meanwhile
    // posts again and is not missed. The processor stores a value before it notifies, so a refresh
    // also shows every change still waiting, which it therefore takes away.
    try
    {
        if (refreshWaiting.exchange(false, std::memory_order_acquire))
        {
            for (int index = 0; index < parameterCount; ++index)
                pendingChanges[static_cast<size_t>(index)].waiting.exchange(false, std::memory_order_acquire);
            if (delivery.refresh)
                delivery.refresh();
            return;
        }
        for (int index = 0; index < parameterCount; ++index)
        {
            PendingChange& change = pendingChanges[static_cast<size_t>(index)];
            if (change.waiting.exchange(false, std::memory_order_acquire) && delivery.parameterChange)
                delivery.parameterChange(index, change.value.load(std::memory_order_relaxed));
        }
    }
    catch (const std::exception&)
    {
        // The controls keep what they showed; the next notification updates them.
    }
}

} // namespace velk::audio
