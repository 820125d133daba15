#pragma once

#include "engine/processors/BaseAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace velk::audio
{

/** Hears a processor's notifications on whatever thread sends them (parameter changes on the audio
    thread included) and hands them to the message thread: each changed parameter once with its latest
    value, or one refresh after a state load or format change (which covers the parameter changes
    waiting with it). Changes made by ownSource are dropped.

    Recording takes no lock and allocates nothing: the value and a flag per parameter are atomics,
    and the first notification posts one update, which later ones find waiting. Registered with the
    processor for its whole life, so the editor that owns it is never called half-built or
    half-destroyed from another thread; once it is destroyed nothing more is delivered.

    Construction and destruction on the message thread.
    @see ProcessorUI */
class ProcessorNotificationQueue : public BaseAudioProcessor::Listener, private juce::AsyncUpdater
{
public:
    /** What the message thread receives. */
    struct Delivery
    {
        std::function<void(int index, float value)> parameterChange;
        std::function<void()> refresh;
    };

    /** Registers with the processor, which must outlive the queue. */
    ProcessorNotificationQueue(BaseAudioProcessor& processor, const void* ownSource, Delivery delivery);

    /** Unregisters; an update still waiting is not delivered. */
    ~ProcessorNotificationQueue() override;

    ProcessorNotificationQueue(const ProcessorNotificationQueue&) = delete;
    ProcessorNotificationQueue& operator=(const ProcessorNotificationQueue&) = delete;

    /** Any thread; atomics only. */
    void parameterChanged(int index, float value, const void* source) override;
    void stateLoaded() override;
    void formatChanged(const ChannelFormat& input, const ChannelFormat& output) override;

private:
    struct PendingChange
    {
        std::atomic<float> value{0.0f};
        std::atomic<bool> waiting{false};
    };

    void handleAsyncUpdate() override;
    void requestRefresh();

    BaseAudioProcessor& processor;
    const void* const ownSource;
    const Delivery delivery;
    const int parameterCount;
    const std::unique_ptr<PendingChange[]> pendingChanges;
    std::atomic<bool> refreshWaiting{false};
};

} // namespace velk::audio
