/*
 * Checks that calls to a host's component handler reach it on the host's own thread, and that a
 * restart asked for during a load waits until the load is over. RecordingHandler plays the host
 * and logs what arrives and under which conditions; the gate stands before it. Calls on the host's
 * thread normally pass at once, while those from another thread are either kept until flush or
 * refused.
 */
#include "plugin/host/HostHandlerGate.h"
#include "plugin/host/HostCallScope.h"

#include "plugin/host/HostLink.h"

#include <pluginterfaces/vst/ivstcontextmenu.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Steinberg;
using namespace Steinberg::Vst;
using velk::HostCallScope;
using velk::HostHandlerGate;
using velk::HostLink;

/** A host's component handler that records each call, whether it came on the host's thread and
    whether the gate marked it as a call to the host; it also offers IComponentHandler3, which the
    gate leaves to it. */
class RecordingHandler : public IComponentHandler, public IComponentHandler2, public IComponentHandler3
{
public:
    tresult PLUGIN_API queryInterface(const TUID interfaceId, void** object) override
    {
        const auto is = [interfaceId](const TUID other)
        { return FUnknownPrivate::iidEqual(interfaceId, other); };
        // The class inherits FUnknown three times, so the cast picks one base, the same for every
        // FUnknown query.
        if (is(FUnknown_iid) || is(IComponentHandler_iid))
            *object = static_cast<IComponentHandler*>(this);
        else if (is(IComponentHandler2_iid))
            *object = static_cast<IComponentHandler2*>(this);
        else if (is(IComponentHandler3_iid))
            *object = static_cast<IComponentHandler3*>(this);
        else
        {
            *object = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }
    // A constant count: the handler lives on the test's stack. Each test declares it before the
    // gate, so the gate is destroyed first.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API beginEdit(ParamID id) override { return note("begin " + std::to_string(id)); }
    tresult PLUGIN_API performEdit(ParamID id, ParamValue value) override
    {
        // std::to_string prints six decimals, hence "0.250000" in the expected events.
        return note("edit " + std::to_string(id) + " " + std::to_string(value));
    }
    tresult PLUGIN_API endEdit(ParamID id) override { return note("end " + std::to_string(id)); }
    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        return note("restart " + std::to_string(flags));
    }
    tresult PLUGIN_API setDirty(TBool state) override { return note(state ? "dirty" : "clean"); }
    tresult PLUGIN_API requestOpenEditor(FIDString) override { return note("open editor"); }
    tresult PLUGIN_API startGroupEdit() override { return note("start group"); }
    tresult PLUGIN_API finishGroupEdit() override { return note("finish group"); }
    IContextMenu* PLUGIN_API createContextMenu(IPlugView*, const ParamID*) override { return nullptr; }

    std::uintptr_t hostThread = 0;
    std::vector<std::string> events;
    bool offHostThread = false;
    bool unmarked = false;

private:
    tresult note(std::string event)
    {
        // Both flags are only ever raised, so one wrong call stays visible even after a test
        // clears the events.
        offHostThread |= HostLink::callingThread() != hostThread;
        unmarked |= !HostCallScope::isCallingHost();
        events.push_back(std::move(event));
        return kResultOk;
    }
};

/** A gate before host, whose thread is the calling one. */
IPtr<HostHandlerGate> gateBefore(RecordingHandler& host)
{
    // The handler and the gate get the same thread id: the first to check the calls, the second to
    // sort them. If wrap gives null, it is passed on for the caller to assert.
    host.hostThread = HostLink::callingThread();
    IPtr<HostHandlerGate> gate = HostHandlerGate::wrap(static_cast<IComponentHandler*>(&host));
    if (gate != nullptr)
        gate->setHostThread(host.hostThread);
    return gate;
}

TEST(HostHandlerGate, CallsFromAnotherThreadReachTheHostOnItsThreadWhenFlushed)
{
    RecordingHandler host;
    const IPtr<HostHandlerGate> gate = gateBefore(host);
    ASSERT_NE(gate, nullptr);

    // On the host's thread every call passes at once, marked as a call to the host while it runs.
    gate->beginEdit(3);
    gate->performEdit(3, 0.25);
    gate->endEdit(3);
    gate->restartComponent(kParamValuesChanged);
    gate->setDirty(false);
    gate->startGroupEdit();
    gate->finishGroupEdit();
    gate->requestOpenEditor("editor");
    EXPECT_EQ(host.events, (std::vector<std::string>{"begin 3", "edit 3 0.250000", "end 3",
                                                     "restart " + std::to_string(kParamValuesChanged),
                                                     "clean", "start group", "finish group", "open editor"}));

    // From another thread: value edits (the latest per parameter), restart flags and the dirty state
    // wait; gestures, group edits and editor requests are refused.
    host.events.clear();
    std::thread other(
        [&]
        {
            EXPECT_EQ(gate->beginEdit(1), kResultFalse);
            // Here kResultOk means that the edit is kept, not that the host has heard it.
            EXPECT_EQ(gate->performEdit(1, 0.2), kResultOk);
            EXPECT_EQ(gate->performEdit(2, 0.5), kResultOk);
            EXPECT_EQ(gate->performEdit(1, 0.3), kResultOk);
            EXPECT_EQ(gate->endEdit(1), kResultFalse);
            EXPECT_EQ(gate->restartComponent(kParamValuesChanged), kResultOk);
            EXPECT_EQ(gate->restartComponent(kLatencyChanged), kResultOk);
            EXPECT_EQ(gate->setDirty(true), kResultOk);
            EXPECT_EQ(gate->startGroupEdit(), kResultFalse);
            EXPECT_EQ(gate->requestOpenEditor("editor"), kResultFalse);
        });
    // Once the thread is joined, the events can be read without a race, and the flush below surely
    // comes after all the requests.
    other.join();
    EXPECT_TRUE(host.events.empty());

    gate->flush();
    // Parameter 1 was given 0.2 and then 0.3, so a single edit with 0.3 remains. The two restart
    // requests are joined into one call with both flags set.
    EXPECT_EQ(host.events, (std::vector<std::string>{
                               "edit 1 0.300000", "edit 2 0.500000",
                               "restart " + std::to_string(kParamValuesChanged | kLatencyChanged), "dirty"}));
    EXPECT_FALSE(host.offHostThread);
    EXPECT_FALSE(host.unmarked);
    // The mark lasts only as long as the call to the host.
    EXPECT_FALSE(velk::HostCallScope::isCallingHost());
    host.events.clear();
    // The first flush emptied the queue, so nothing is sent twice.
    gate->flush();
    EXPECT_TRUE(host.events.empty());

    // The host's other interfaces are its own.
    void* found = nullptr;
    ASSERT_EQ(gate->queryInterface(IComponentHandler3_iid, &found), kResultOk);
    EXPECT_EQ(found, static_cast<IComponentHandler3*>(&host));
    ASSERT_EQ(gate->queryInterface(IComponentHandler2_iid, &found), kResultOk);
    EXPECT_EQ(found, static_cast<IComponentHandler2*>(gate.get()));
    // The gate counts its references, so this one is returned; the handler's constant count needs
    // no release above.
    static_cast<FUnknown*>(found)->release();
    // The gate was made from the IComponentHandler pointer, yet it recognises the same host by
    // another interface with a different address.
    EXPECT_TRUE(gate->wraps(static_cast<IComponentHandler2*>(&host)));
}

TEST(HostHandlerGate, ARestartAskedForOnTheHostsThreadDuringALoadWaitsForTheHostsNextCall)
{
    RecordingHandler host;
    const IPtr<HostHandlerGate> gate = gateBefore(host);
    ASSERT_NE(gate, nullptr);

    {
        // The scope takes no gate: it marks the calling thread, and the gate consults that mark.
        const HostHandlerGate::ScopedLoad load;
        {
            // The inner scope ends here while the outer one lasts, so leaving a scope must not
            // simply clear the mark.
            const HostHandlerGate::ScopedLoad nested;
        }
        EXPECT_TRUE(HostHandlerGate::ScopedLoad::isActive()) << "scopes nest";
        // Accepted although it is held back: no restart is among the events checked after the
        // scope.
        EXPECT_EQ(gate->restartComponent(kParamValuesChanged), kResultOk);
        gate->performEdit(4, 0.5);
        // A host call that re-enters the plug-in from the host's handler flushes: still no restart.
        gate->flush();
        // A load on another thread does not hold back this thread's calls.
        std::thread([] { EXPECT_FALSE(HostHandlerGate::ScopedLoad::isActive()); }).join();
    }
    // Leaving the scope sends nothing by itself; the waiting restart goes out with the next flush.
    EXPECT_FALSE(HostHandlerGate::ScopedLoad::isActive());
    EXPECT_EQ(host.events, (std::vector<std::string>{"edit 4 0.500000"})) << "value edits pass at once";

    gate->flush();
    EXPECT_EQ(host.events, (std::vector<std::string>{"edit 4 0.500000",
                                                     "restart " + std::to_string(kParamValuesChanged)}));
    gate->restartComponent(kLatencyChanged);
    EXPECT_EQ(host.events.back(), "restart " + std::to_string(kLatencyChanged)) << "after the load: at once";
}

} // namespace
