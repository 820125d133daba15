#pragma once

#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/gui/iplugview.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace vst3test
{

/** The frame a host gives the editor's view, with the host's run loop (which the framework looks for
    on Linux): the handlers the framework registers are called back on the thread that runs the loop,
    whenever their descriptor is ready, as Ardour's GUI loop does. */
class RunLoopFrame : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop
{
public:
    using Clock = std::chrono::steady_clock;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interfaceId, void** object) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual(interfaceId, Steinberg::FUnknown_iid) ||
            Steinberg::FUnknownPrivate::iidEqual(interfaceId, Steinberg::IPlugFrame_iid))
            *object = static_cast<Steinberg::IPlugFrame*>(this);
        else if (Steinberg::FUnknownPrivate::iidEqual(interfaceId, Steinberg::Linux::IRunLoop_iid))
            *object = static_cast<Steinberg::Linux::IRunLoop*>(this);
        else
            *object = nullptr;
        return *object != nullptr ? Steinberg::kResultOk : Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView*, Steinberg::ViewRect*) override
    {
        if (whenResized)
            whenResized();
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override
    {
        handlers.emplace_back(Steinberg::IPtr<Steinberg::Linux::IEventHandler>(handler), fd);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override
    {
        handlers.erase(std::remove_if(handlers.begin(), handlers.end(),
                                      [handler](const auto& entry) { return entry.first.get() == handler; }),
                       handlers.end());
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler*,
                                                Steinberg::Linux::TimerInterval) override
    {
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler*) override
    {
        return Steinberg::kResultOk;
    }

    /** Runs the loop until done answers true (true) or timeout passes (false). */
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(60))
    {
        const auto end = Clock::now() + timeout;
        while (!done())
        {
            if (Clock::now() > end)
                return false;
            runOnce();
        }
        return true;
    }

    /** Runs the loop for a while. */
    void runFor(std::chrono::milliseconds time)
    {
        const auto end = Clock::now() + time;
        runUntil([end] { return Clock::now() > end; }, time + std::chrono::seconds(1));
    }

    /** Whether any handler is registered. */
    bool isUsed() const { return !handlers.empty(); }

    /** What the host does when the view asks to be resized. */
    std::function<void()> whenResized;

private:
    void runOnce()
    {
        const auto registered = handlers;
        std::vector<pollfd> descriptors;
        for (const auto& entry : registered)
            descriptors.push_back({entry.second, POLLIN, 0});
        if (descriptors.empty())
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return;
        }
        if (::poll(descriptors.data(), descriptors.size(), 5) <= 0)
            return;
        for (size_t i = 0; i < descriptors.size(); ++i)
            if ((descriptors[i].revents & POLLIN) != 0)
                registered[i].first->onFDIsSet(descriptors[i].fd);
    }

    std::vector<std::pair<Steinberg::IPtr<Steinberg::Linux::IEventHandler>, int>> handlers;
};

} // namespace vst3test
