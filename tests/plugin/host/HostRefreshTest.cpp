// What the host hears after loads: the refresh on the message thread and the wrapper's use of it.

#include "plugin/host/HostRefresh.h"
#include "support/WrapperTestSupport.h"

#include "plugin/product/ChoralisWrapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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

class WrapperHostRefresh : public ::testing::Test
{
public:
    WrapperHostRefresh() { environment.installFactoryPresets(); }

    void makeWrapper()
    {
        if (wrapper != nullptr)
            wrapper->removeListener(&host);
        wrapper = std::make_unique<ChoralisWrapper>(std::make_shared<velk::audio::ChoralisProcessor>());
        processor = std::dynamic_pointer_cast<velk::audio::ChoralisProcessor>(wrapper->getProcessor());
        wrapper->addListener(&host);
        host = HostRecorder();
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

    WrapperEnvironment environment;
    HostRecorder host;
    std::unique_ptr<ChoralisWrapper> wrapper;
    std::shared_ptr<velk::audio::ChoralisProcessor> processor;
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

TEST_F(WrapperHostRefresh, AProgramChosenBeforeAStateRestoreSendsNothingAfterIt)
{
    // The state: a program, then edits.
    makeWrapper();
    wrapper->setCurrentProgram(2);
    wrapper->getParameters()[0]->setValue(0.2f);
    wrapper->getParameters()[7]->setValue(0.246f);
    juce::MemoryBlock state;
    wrapper->getStateInformation(state);
    const std::vector<float> saved = values();

    // Reopening: the host chooses the stored program, then restores the state (Ardour does both
    // on its own thread). The host reads the restored values from the edit controller; anything
    // the plug-in sent it afterwards would be the program's.
    for (const bool elsewhere : {false, true})
    {
        SCOPED_TRACE(elsewhere ? "on another thread" : "on the message thread");
        makeWrapper();
        const auto reopen = [&]
        {
            wrapper->setCurrentProgram(2);
            host = HostRecorder();
            wrapper->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        };
        if (elsewhere)
            onAnotherThread(reopen);
        else
            reopen();
        dispatchPendingMessages();

        EXPECT_EQ(values(), saved);
        EXPECT_TRUE(host.values.empty());
        EXPECT_EQ(processor->getCurrentPresetName(), "Slapback Double");
    }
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

} // namespace
