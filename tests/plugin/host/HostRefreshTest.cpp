// What the host hears after loads: the refresh on the message thread and the wrapper's use of it.

#include "plugin/host/HostRefresh.h"
#include "plugin/host/HostLink.h"
#include "support/WrapperTestSupport.h"

#include "plugin/product/ChoralisWrapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using velk::HostRefresh;

void onAnotherThread(const std::function<void()>& work)
{
    std::thread thread(work);
    thread.join();
}

TEST(HostRefreshRuns, OnceForWaitingRequestsAgainForOneMadeWhileRunningAndNeverAfterStop)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    int runs = 0;
    bool requestWhileRunning = true;
    HostRefresh* self = nullptr;
    HostRefresh refresh(
        [&]
        {
            ++runs;
            EXPECT_TRUE(HostRefresh::onMessageThread());
            if (std::exchange(requestWhileRunning, false))
                self->request();
        });
    self = &refresh;

    refresh.request();
    refresh.request();
    onAnotherThread([&] { refresh.request(); });
    EXPECT_EQ(runs, 0);
    dispatchPendingMessages();
    EXPECT_EQ(runs, 2);

    refresh.request();
    refresh.stop();
    dispatchPendingMessages();
    EXPECT_EQ(runs, 2);

    // A message still posted when its refresh is gone runs nothing.
    int orphanRuns = 0;
    {
        HostRefresh orphan([&] { ++orphanRuns; });
        orphan.request();
    }
    dispatchPendingMessages();
    EXPECT_EQ(orphanRuns, 0);
}

/** The product processor, which can run an action once, the next time one parameter's value is
    read, after reading it. */
class ReadWatchingProcessor : public velk::audio::ChoralisProcessor
{
public:
    float getParameterValue(int index) const override
    {
        const float value = ChoralisProcessor::getParameterValue(index);
        if (index == watchedIndex && onRead)
            std::exchange(onRead, nullptr)();
        return value;
    }

    int watchedIndex = -1;
    mutable std::function<void()> onRead;
};

class WrapperHostRefresh : public ::testing::Test
{
public:
    WrapperHostRefresh() { environment.installFactoryPresets(); }

    void makeWrapper()
    {
        if (wrapper != nullptr)
            wrapper->removeListener(&host);
        wrapper = std::make_unique<ChoralisWrapper>(std::make_shared<ReadWatchingProcessor>());
        processor = std::dynamic_pointer_cast<ReadWatchingProcessor>(wrapper->getProcessor());
        wrapper->prepareToPlay(48000.0, 64);
        wrapper->addListener(&host);
        host = HostRecorder();
    }

    /** A state to reopen: program 2, then host edits of VoiceCount and PreDelay (index 7). */
    void saveEditedProgram()
    {
        makeWrapper();
        wrapper->setCurrentProgram(2);
        wrapper->getParameters()[0]->setValue(0.2f);
        wrapper->getParameters()[preDelay]->setValue(0.246f);
        wrapper->getStateInformation(savedState);
        saved = values();
    }

    void restoreSavedState()
    {
        wrapper->setStateInformation(savedState.getData(), static_cast<int>(savedState.getSize()));
    }

    void processBlocks(int count)
    {
        juce::AudioBuffer<float> block(2, 64);
        juce::MidiBuffer midi;
        for (int i = 0; i < count; ++i)
        {
            block.clear();
            wrapper->processBlock(block, midi);
        }
    }

    /** The host hands the plug-in values: the ones it heard, as a host hands back its queued
        edits. */
    void handBack(const std::map<int, float>& heard)
    {
        for (const auto& [index, value] : heard)
            wrapper->getParameters()[index]->setValue(value);
    }

    ~WrapperHostRefresh() override
    {
        if (wrapper != nullptr)
            wrapper->removeListener(&host);
    }

    /** The normalised values of the wrapper's parameters. */
    std::vector<float> values() const
    {
        std::vector<float> result;
        for (const juce::AudioProcessorParameter* parameter : wrapper->getParameters())
            result.push_back(parameter->getValue());
        return result;
    }

    /** The values as the host knows them: the ones it started with, replaced by those it heard. */
    std::vector<float> hostView(std::vector<float> start) const
    {
        for (const auto& [index, value] : host.values)
            start[static_cast<size_t>(index)] = value;
        return start;
    }

    juce::File presetFile(const char* path) const { return environment.presetFolder().getChildFile(path); }

    static constexpr int preDelay = 7;

    WrapperEnvironment environment;
    HostRecorder host;
    std::unique_ptr<ChoralisWrapper> wrapper;
    std::shared_ptr<ReadWatchingProcessor> processor;
    juce::MemoryBlock savedState;
    std::vector<float> saved;
};

TEST_F(WrapperHostRefresh, LoadsLeaveTheHostWithThePlugInsValuesSentFromTheMessageThread)
{
    struct Load
    {
        const char* name;
        std::function<void(WrapperHostRefresh&)> before; // on the message thread
        std::function<void(WrapperHostRefresh&)> load;
    };
    const auto nothing = [](WrapperHostRefresh&) {};
    const auto chooseProgram = [](WrapperHostRefresh& test) { test.wrapper->setCurrentProgram(4); };
    const Load loads[] = {
        {"a program", nothing, chooseProgram},
        {"a preset file", nothing,
         [](WrapperHostRefresh& test)
         { test.processor->loadPresetFile(test.presetFile("Modulation/Lush Pad.xml"), {}); }},
        {"undo", chooseProgram, [](WrapperHostRefresh& test) { test.processor->undo(); }},
        {"redo",
         [](WrapperHostRefresh& test)
         {
             test.wrapper->setCurrentProgram(4);
             test.processor->undo();
         },
         [](WrapperHostRefresh& test) { test.processor->redo(); }},
        {"A/B", chooseProgram, [](WrapperHostRefresh& test) { test.processor->swapAB(); }},
    };

    for (const Load& load : loads)
        for (const bool elsewhere : {false, true})
        {
            SCOPED_TRACE(std::string(load.name) +
                         (elsewhere ? " on another thread" : " on the message thread"));
            makeWrapper();
            load.before(*this);
            dispatchPendingMessages();
            const std::vector<float> start = hostView(values());
            host = HostRecorder();

            if (elsewhere)
            {
                onAnotherThread([&] { load.load(*this); });
                // Nothing the framework would keep for the next block.
                EXPECT_TRUE(host.values.empty());
            }
            else
            {
                load.load(*this);
            }
            dispatchPendingMessages();

            EXPECT_NE(values(), start);
            EXPECT_EQ(hostView(start), values());
            EXPECT_FALSE(host.heardOffMessageThread);
        }
}

TEST_F(WrapperHostRefresh, AProgramChosenBeforeAStateRestoreLeavesTheRestoredValues)
{
    saveEditedProgram();

    // Reopening: the host chooses the stored program, then restores the state (Ardour does both
    // on its own thread). The host reads the restored values from the edit controller; whatever
    // the plug-in sends it afterwards must be the restored values, not the program's.
    for (const bool elsewhere : {false, true})
    {
        SCOPED_TRACE(elsewhere ? "on another thread" : "on the message thread");
        makeWrapper();
        const auto reopen = [&]
        {
            wrapper->setCurrentProgram(2);
            host = HostRecorder();
            restoreSavedState();
        };
        if (elsewhere)
            onAnotherThread(reopen);
        else
            reopen();
        dispatchPendingMessages();

        EXPECT_EQ(values(), saved);
        EXPECT_EQ(hostView(saved), saved);
        EXPECT_EQ(processor->getCurrentPresetName(), "Slapback Double");
    }
}

TEST_F(WrapperHostRefresh, ValuesSentBeforeARestoreAreHeldBackWhenTheHostHandsThemBack)
{
    // The host (JUCE's hosting, Ardour) keeps the program's values that the refresh sent it and
    // hands them back after the restore: to the edit controller, or to the processor with a block.
    saveEditedProgram();
    struct Echo
    {
        const char* when;
        bool afterRefresh;
        int blocks;
        bool heldBack;
    };
    const Echo echoes[] = {
        {"before the refresh after the restore", false, 0, true},
        {"after that refresh", true, 0, true},
        {"after that refresh and a block", true, 1, true},
        // Then the host holds the restored values; what it sets now is its own.
        {"after that refresh and two blocks", true, 2, false},
    };
    for (const Echo& echo : echoes)
    {
        SCOPED_TRACE(echo.when);
        makeWrapper();
        onAnotherThread([this] { wrapper->setCurrentProgram(2); });
        dispatchPendingMessages();
        const std::map<int, float> programHeard = host.values;
        ASSERT_NE(programHeard.count(preDelay), 0u);
        ASSERT_NE(programHeard.at(preDelay), saved[preDelay]);

        host = HostRecorder();
        onAnotherThread([this] { restoreSavedState(); });
        if (echo.afterRefresh)
            dispatchPendingMessages();
        processBlocks(echo.blocks);
        handBack(programHeard);
        dispatchPendingMessages();

        if (echo.heldBack)
        {
            EXPECT_EQ(values(), saved);
            // The host read the restored values, held the program's that it was sent, and then
            // heard the restored value of each of those.
            std::vector<float> held = saved;
            for (const auto& [index, value] : programHeard)
                held[static_cast<size_t>(index)] = value;
            EXPECT_EQ(hostView(held), saved);
        }
        else
        {
            EXPECT_EQ(values()[preDelay], programHeard.at(preDelay));
        }
        EXPECT_FALSE(host.heardOffMessageThread);
    }
}

TEST_F(WrapperHostRefresh, AValueReadBeforeARestoreAndSentAfterItIsHeldBackWhenTheHostHandsItBack)
{
    saveEditedProgram();
    makeWrapper();
    onAnotherThread([this] { wrapper->setCurrentProgram(2); });
    const float programPreDelay = values()[preDelay];
    ASSERT_NE(programPreDelay, saved[preDelay]);

    // The host restores the state on its thread just after the refresh has read the program's
    // PreDelay, before it sends it.
    processor->watchedIndex = preDelay;
    processor->onRead = [this] { onAnotherThread([this] { restoreSavedState(); }); };
    dispatchPendingMessages();
    ASSERT_FALSE(processor->onRead);

    handBack({{preDelay, programPreDelay}});
    dispatchPendingMessages();

    EXPECT_EQ(values(), saved);
    EXPECT_EQ(host.values.at(preDelay), saved[preDelay]);
}

TEST_F(WrapperHostRefresh, AnotherPresetChosenInThePlugInMovesTheHostsProgram)
{
    makeWrapper();
    const auto programChanges = [this]
    { return std::count(host.events.begin(), host.events.end(), std::string("program")); };

    // The editor's preset browser loads on the message thread.
    processor->loadPreset(2);
    dispatchPendingMessages();
    EXPECT_EQ(programChanges(), 1);

    // The host's own choice, and loads that keep the program, do not.
    host = HostRecorder();
    wrapper->setCurrentProgram(3);
    processor->undo();
    processor->swapAB();
    dispatchPendingMessages();
    EXPECT_EQ(programChanges(), 0);
}

TEST_F(WrapperHostRefresh,
       AProgramTheHostChoosesReachesItWithoutGesturesWhileAPresetChosenInThePlugInKeepsThem)
{
    const auto count = [this](const char* kind)
    {
        return std::count_if(host.events.begin(), host.events.end(),
                             [kind](const std::string& event) { return event.rfind(kind, 0) == 0; });
    };

    // The host chooses a program on the message thread, as while it shows the editor: a load it
    // asked for, not a user touching the controls.
    makeWrapper();
    const std::vector<float> start = values();
    wrapper->setCurrentProgram(4);
    dispatchPendingMessages();
    EXPECT_NE(values(), start);
    EXPECT_EQ(count("begin"), 0);
    EXPECT_EQ(count("end"), 0);
    EXPECT_EQ(hostView(start), values());

    // The user chooses a preset in the editor: the changes reach the host as the user's gestures.
    host = HostRecorder();
    processor->loadPreset(2);
    dispatchPendingMessages();
    EXPECT_GT(count("begin"), 0);
    EXPECT_EQ(count("begin"), count("end"));
}

/** The layer over the framework's edit controller as a refresh sees it: what the host is told, and
    on which thread. */
class RecordingChannel : public velk::HostChannel
{
public:
    void sendValue(int index, float value) override { note("send " + std::to_string(index), index, value); }
    void programChanged(int program, bool) override { note("program " + std::to_string(program), -1, 0.0f); }

    /** The events of one kind ("send", "program"). */
    int count(const std::string& kind) const
    {
        return static_cast<int>(std::count_if(events.begin(), events.end(),
                                              [&kind](const std::string& event)
                                              { return event.rfind(kind, 0) == 0; }));
    }

    std::uintptr_t hostThread = 0;
    std::vector<std::string> events;
    std::map<int, float> values;
    bool offHostThread = false;

private:
    void note(std::string event, int index, float value)
    {
        offHostThread |= velk::HostLink::callingThread() != hostThread;
        events.push_back(std::move(event));
        if (index >= 0)
            values[index] = value;
    }
};

TEST_F(WrapperHostRefresh, WithTheControllerLayerTheRefreshTalksToTheHostOnTheHostsThreadOnly)
{
    struct Case
    {
        const char* name;
        bool hostOnMessageThread;
        std::function<void(WrapperHostRefresh&)> before; // on the message thread, heard by the host
        std::function<void(WrapperHostRefresh&)> load;
        bool loadOnHostThread;
        int programChanges;
    };
    const auto nothing = [](WrapperHostRefresh&) {};
    const auto chooseProgram = [](WrapperHostRefresh& test) { test.wrapper->setCurrentProgram(4); };
    const auto choosePreset = [](WrapperHostRefresh& test) { test.processor->loadPreset(4); };
    const auto undo = [](WrapperHostRefresh& test) { test.processor->undo(); };
    const Case cases[] = {
        {"a program the host chooses on its own thread", false, nothing, chooseProgram, true, 0},
        {"a program the host chooses on the message thread", true, nothing, chooseProgram, true, 0},
        {"a preset chosen in the editor, the host on its own thread", false, nothing, choosePreset, false, 1},
        {"undo in the editor, the host on its own thread", false, choosePreset, undo, false, 0},
        {"undo in the editor, the host on the message thread", true, choosePreset, undo, false, 0},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        makeWrapper();
        void* found = nullptr;
        ASSERT_EQ(wrapper->queryIEditController(velk::HostLink_iid, &found), Steinberg::kResultOk);
        const auto link =
            Steinberg::owned(static_cast<velk::HostLink*>(static_cast<Steinberg::FUnknown*>(found)));
        RecordingChannel channel;
        // A call of the host into the layer, on the message thread or on a thread of the host.
        const auto asHost = [&](const std::function<void()>& call)
        {
            const auto hostCall = [&]
            {
                channel.hostThread = velk::HostLink::callingThread();
                link->hostCalls(channel);
                link->service();
                call();
                link->service();
            };
            if (c.hostOnMessageThread)
                hostCall();
            else
                onAnotherThread(hostCall);
        };
        asHost([] {});
        processBlocks(1);
        c.before(*this);
        dispatchPendingMessages();
        asHost([] {});
        channel.events.clear();
        host = HostRecorder();

        if (c.loadOnHostThread)
            asHost([&] { c.load(*this); });
        else
            c.load(*this);
        // The refresh on the message thread, then the host's next call into the layer.
        dispatchPendingMessages();
        asHost([] {});

        EXPECT_TRUE(host.values.empty()) << "values sent through the framework's listeners";
        EXPECT_FALSE(channel.offHostThread);
        EXPECT_GT(channel.count("send"), 0);
        EXPECT_EQ(channel.count("program"), c.programChanges);
        for (const auto& [index, value] : channel.values)
            EXPECT_EQ(value, values()[static_cast<size_t>(index)]) << index;
        link->detach(channel);
    }
}

} // namespace
