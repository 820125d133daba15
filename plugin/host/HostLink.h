#pragma once

#include "plugin/host/HostChannel.h"

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/smartpointer.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace juce
{
class AudioProcessor;
}

namespace velk
{

DECLARE_CLASS_IID(HostLink, 0x5A1C93E4, 0x7B2D4F10, 0x9E3A61C8, 0x2F84D0B7)

/** Joins a processor wrapper to the layer over the framework's VST3 edit controller
    (CheckedVst3Controller), which sees the host's calls on the host's thread and talks to the host
    there through a HostChannel.

    The wrapper's refresh of what the host shows runs through the link. While a layer is attached,
    it runs only on the host's thread (the thread of the layer's latest host call) with the layer's
    channel: in service, which the layer calls during host calls, when one is due, and in
    serviceFromMessageThread when the framework's message thread is the host's thread (as while
    the host shows the editor). Elsewhere a refresh waits for the host's next call into the layer.
    Without a layer (another plug-in format, a controller not connected yet) the refresh runs on the
    framework's message thread without a channel.

    The layer finds the link through the framework's edit controller, which asks the processor
    wrapper for the interface identifier HostLink_iid (juce::VST3ClientExtensions).

    Threads: any. A recursive mutex serialises refreshes and the layer's attachment; a refresh due
    while one runs on the same thread (the host calls the layer back during it) waits for the next
    service. requestRefresh and isHostThread are lock-free. Reference counted; hold it in a
    Steinberg::IPtr.
    @see ProcessorWrapper::refreshHost, HostRefresh */
class HostLink : public Steinberg::FUnknown
{
public:
    /** Runs a refresh; the channel is null without a layer. */
    using Refresh = std::function<void(HostChannel* channel)>;

    /** A link of the processor wrapper owner, whose refresh is refresh. */
    static Steinberg::IPtr<HostLink> create(Refresh refresh, juce::AudioProcessor* owner);

    /** The processor wrapper that made the link; null once it is closed. For the tests that reach a
        plug-in through its VST3 interfaces. */
    juce::AudioProcessor* getOwner();

    HostLink(const HostLink&) = delete;
    HostLink& operator=(const HostLink&) = delete;

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interfaceId, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    /** A key of the calling thread: not 0, and distinct for threads that run at the same time. */
    static std::uintptr_t callingThread();

    /** The layer: the host calls it on the calling thread, which becomes the host's thread; channel
        talks to the host from now on. */
    void hostCalls(HostChannel& channel);

    /** The layer goes: its channel is no longer used (after a refresh that runs with it). */
    void detach(HostChannel& channel);

    /** The layer, on the host's thread: runs a refresh that is due. */
    void service();

    /** Marks a refresh due. Not on the audio thread's time budget: lock-free, no allocation. */
    void requestRefresh();

    /** On the framework's message thread: runs a refresh that is due, with the channel when the
        message thread is the host's thread, without one when no layer is attached; otherwise it
        stays due. */
    void serviceFromMessageThread();

    /** Whether the calling thread may talk to the host: no layer is attached, or it is the host's
        thread. */
    bool isHostThread() const;

    /** Whether a layer is attached. */
    bool hasChannel() const { return channel.load() != nullptr; }

    /** Runs no refresh any more (the wrapper goes); waits for one that runs on another thread. */
    void close();

private:
    HostLink(Refresh refresh, juce::AudioProcessor* owner);
    virtual ~HostLink() = default;

    /** Runs a due refresh with channel; the mutex is held. */
    void runDue(HostChannel* channelToUse);

    std::recursive_mutex mutex;
    Refresh refresh;
    juce::AudioProcessor* owner = nullptr;
    bool running = false;
    std::atomic<HostChannel*> channel{nullptr};
    std::atomic<std::uintptr_t> hostThread{0};
    std::atomic<bool> due{false};
    std::atomic<Steinberg::uint32> references{1};
};

} // namespace velk
