// The plug-in driven through its VST3 interfaces inside the test process, as a host drives the
// bundle: the module's factory, JUCE's VST3 wrapper, its own message thread, a host thread that calls
// the edit controller and an audio thread per instance. The host's thread is either a thread of its
// own (as while the host shows no editor of the plug-in: JUCE 7.0.5's wrapper on Linux then runs
// its own message thread) or JUCE's message thread (as while the host shows the editor, whose run
// loop the wrapper then borrows). A host that shows the editor may also close it from inside a call
// that the editor's action made to it. Runs under ThreadSanitizer as well.

#include "plugin/host/ProcessorEditorWrapper.h"
#include "plugin/host/Vst3MemoryStream.h"
#include "plugin/presets/ProcessorSettingsManager.h"

#include "support/EditorActions.h"
#include "support/RunLoopFrame.h"
#include "support/Vst3TestInstance.h"
#include "support/Watchdog.h"
#include "support/WrapperTestSupport.h"

#include <pluginterfaces/gui/iplugview.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using namespace vst3test;

/** Where the host calls the edit controller from. */
enum class HostThread
{
    own,
    framework
};

const char* describe(HostThread thread)
{
    return thread == HostThread::own ? "the host on a thread of its own (no editor shown)"
                                     : "the host on the framework's message thread (editor shown)";
}

/** Runs work on the framework's message thread and waits for it. */
void onMessageThread(const std::function<void()>& work)
{
    juce::WaitableEvent done;
    juce::MessageManager::callAsync(
        [&]
        {
            work();
            done.signal();
        });
    ASSERT_TRUE(done.wait(60000)) << "the framework's message thread did not run the work";
}

/** The module's factory as hosts get it, with what the plug-in needs around it: the product's
    factory presets installed in a temporary folder, an English locale environment. The framework
    lives as long as the plug-in's objects, as in a host: the test holds no framework objects of
    its own (its message manager refuses messages once the wrapper's message thread has stopped). */
class Vst3HostThreads : public ::testing::Test
{
protected:
    Vst3HostThreads()
        : wrapperType(juce::PluginHostType::jucePlugInClientCurrentWrapperType)
    {
        folders.installFactoryPresets();
        factory = owned(GetPluginFactory());
    }

    ~Vst3HostThreads() override
    {
        factory = nullptr;
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = wrapperType;
    }

    /** Runs a host call on the host's thread. */
    static void asHost(HostThread thread, const std::function<void()>& call)
    {
        if (thread == HostThread::own)
            call();
        else
            onMessageThread(call);
    }

    /** Runs body once with the host on a thread of its own and once on the framework's message
        thread, each time with a fresh instance that the host has connected to. */
    void withEachHostThread(const std::function<void(HostThread, Instance&)>& body)
    {
        ASSERT_NE(factory, nullptr);
        for (const HostThread thread : {HostThread::own, HostThread::framework})
        {
            SCOPED_TRACE(describe(thread));
            Instance instance(*factory);
            ASSERT_TRUE(instance.isComplete());
            asHost(thread, [&] { instance.connectHost(); });
            body(thread, instance);
        }
    }

    /** Gives the framework's message thread time to run what the plug-in posted to it. */
    static void letMessageThreadRun()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        onMessageThread([] {});
    }

    const WrapperFolders folders;
    const juce::AudioProcessor::WrapperType wrapperType;
    IPtr<IPluginFactory> factory;
};

TEST_F(Vst3HostThreads,
       AProgramTheHostChoosesReachesItOnItsThreadWithoutGesturesOrRestartsBeforeTheCallReturns)
{
    withEachHostThread(
        [&](HostThread thread, Instance& instance)
        {
            for (const int program : {instance.programs - 1, 1, 0})
            {
                SCOPED_TRACE("program " + std::to_string(program));
                instance.host.resetCounts();
                asHost(thread, [&] { instance.chooseProgram(program); });
                // Ardour 7.3 holds a lock during the call that its restartComponent takes.
                EXPECT_EQ(instance.host.restarts.load(), 0);
                EXPECT_GT(instance.host.edits.load(), 0);
                EXPECT_TRUE(instance.differences().empty());
                const int edits = instance.host.edits.load();
                // Nothing more: not on the framework's message thread, not at the host's next call.
                letMessageThreadRun();
                asHost(thread, [&] { instance.controller->getState(velk::Vst3MemoryStream::create()); });

                EXPECT_EQ(instance.host.gestures.load(), 0);
                EXPECT_EQ(instance.host.gestureEnds.load(), 0);
                EXPECT_EQ(instance.host.edits.load(), edits);
                EXPECT_EQ(instance.host.restarts.load(), 0);
                EXPECT_EQ(instance.host.offThread.load(), 0);
                EXPECT_TRUE(instance.differences().empty());
            }
        });
}

TEST_F(Vst3HostThreads, AStateTheHostHandsOverReachesItsControlsBeforeTheCallsReturnWithoutARestartInThem)
{
    // As Ardour 7.3 loads a user preset from its preset bar: component state, then the edit
    // controller's copy of it and the controller's own state, all while it holds a lock that its
    // restartComponent takes.
    withEachHostThread(
        [&](HostThread thread, Instance& instance)
        {
            auto* manager =
                dynamic_cast<velk::ProcessorSettingsManager*>(instance.wrapper->getProcessor().get());
            ASSERT_NE(manager, nullptr);
            const auto preset = velk::Vst3MemoryStream::create();
            const auto controllerState = velk::Vst3MemoryStream::create();
            onMessageThread(
                [&]
                {
                    instance.wrapper->getProcessor()->setParameterValue(0, 2.0f, nullptr, true);
                    instance.wrapper->getProcessor()->setParameterValue(3, 2.5f, nullptr, true);
                    instance.wrapper->getProcessor()->setParameterValue(7, 123.0f, nullptr, true);
                });
            asHost(thread,
                   [&]
                   {
                       ASSERT_EQ(instance.component->getState(preset), kResultOk);
                       instance.controller->getState(controllerState);
                   });
            onMessageThread([&] { manager->loadPreset(0); });
            letMessageThreadRun();
            asHost(thread, [&] { instance.controller->getState(velk::Vst3MemoryStream::create()); });
            ASSERT_TRUE(instance.differences().empty());
            ASSERT_FLOAT_EQ(instance.wrapper->getProcessor()->getParameterValue(7), 0.0f);

            instance.host.resetCounts();
            asHost(thread, [&] { instance.load(preset, controllerState); });
            EXPECT_EQ(instance.host.restartsWhileLoading.load(), 0);
            EXPECT_FLOAT_EQ(instance.wrapper->getProcessor()->getParameterValue(0), 2.0f);
            EXPECT_FLOAT_EQ(instance.wrapper->getProcessor()->getParameterValue(3), 2.5f);
            EXPECT_FLOAT_EQ(instance.wrapper->getProcessor()->getParameterValue(7), 123.0f);
            EXPECT_EQ(instance.differences(), std::vector<int>{});
            EXPECT_EQ(instance.host.gestures.load(), 0);

            // What the framework asked for meanwhile reaches the host at its next call, and changes
            // nothing it shows.
            letMessageThreadRun();
            asHost(thread, [&] { instance.controller->getState(velk::Vst3MemoryStream::create()); });
            EXPECT_EQ(instance.differences(), std::vector<int>{});
            EXPECT_EQ(instance.host.gestures.load(), 0);
            EXPECT_EQ(instance.host.offThread.load(), 0);
        });
}

TEST_F(Vst3HostThreads, AHostThatCallsBackFromAValueEditHearsOfNoRestartInsideALoad)
{
    // A host hands over two states or programs in a row, as it steps through presets: the restart the
    // framework asks for in the first waits for the host's next call. The values the second changes
    // reach the host as value edits inside the load; a host that calls the plug-in back from there
    // must not be told of the waiting restart before the load has returned.
    withEachHostThread(
        [&](HostThread thread, Instance& instance)
        {
            auto* manager =
                dynamic_cast<velk::ProcessorSettingsManager*>(instance.wrapper->getProcessor().get());
            ASSERT_NE(manager, nullptr);
            const IPtr<IUnitInfo> units = instance.units();
            ASSERT_NE(units, nullptr);
            const auto defaults = velk::Vst3MemoryStream::create();
            const auto another = velk::Vst3MemoryStream::create();
            asHost(thread, [&] { ASSERT_EQ(instance.component->getState(defaults), kResultOk); });
            onMessageThread([&] { manager->loadPreset(5); });
            letMessageThreadRun();
            asHost(thread, [&] { ASSERT_EQ(instance.component->getState(another), kResultOk); });

            struct Callback
            {
                const char* name;
                std::function<void()> call;
            };
            const Callback callbacks[] = {
                {"reads the state back",
                 [&] { instance.controller->getState(velk::Vst3MemoryStream::create()); }},
                {"selects a unit", [&] { units->selectUnit(kRootUnitId); }},
            };
            struct Load
            {
                const char* name;
                std::function<void()> load;
            };
            int nextProgram = 2;
            const Load loads[] = {
                {"a saved state", [&] { instance.load(defaults, nullptr); }},
                {"a program", [&] { instance.chooseProgram(nextProgram++); }},
            };
            for (const Callback& callback : callbacks)
                for (const Load& load : loads)
                {
                    SCOPED_TRACE(std::string(load.name) + " after a state, a host that " + callback.name);
                    asHost(thread, [&] { instance.controller->getState(velk::Vst3MemoryStream::create()); });
                    instance.host.resetCounts();
                    asHost(thread, [&] { instance.load(another, nullptr); });
                    ASSERT_EQ(instance.host.restartsWhileLoading.load(), 0);
                    // A program the host chooses right after a state load is ignored.
                    std::this_thread::sleep_for(std::chrono::milliseconds(250));

                    int callbacksMade = 0;
                    instance.host.whenEdited = [&]
                    {
                        ++callbacksMade;
                        callback.call();
                    };
                    asHost(thread, load.load);
                    instance.host.whenEdited = nullptr;
                    EXPECT_GT(callbacksMade, 0);
                    EXPECT_EQ(instance.host.restartsWhileLoading.load(), 0);

                    // What waits reaches the host at its next call.
                    asHost(thread, [&] { instance.controller->getState(velk::Vst3MemoryStream::create()); });
                    EXPECT_GT(instance.host.restarts.load(), 0);
                    EXPECT_EQ(instance.host.restartsWhileLoading.load(), 0);
                    EXPECT_EQ(instance.differences(), std::vector<int>{});
                    EXPECT_EQ(instance.host.offThread.load(), 0);
                }
        });
}

TEST_F(Vst3HostThreads, AStateLoadAfterAProgramChangeTheHostMadeTooSoonTellsItOfTheProgramWithoutAGesture)
{
    // A program the host chooses right after a state load is ignored; the host's program parameter
    // then stands for a program the plug-in does not hold. The next state load must tell the host of
    // the plug-in's program as a value edit, not as a gesture of a user, inside the loading call.
    struct Case
    {
        const char* name;
        uint32_t programChangeAfter;
        bool loads;
    };
    const Case cases[] = {
        {"a program change 100 ms after a state load", 100, false},
        {"a program change 260 ms after a state load", 260, true},
    };
    for (const Case& c : cases)
        withEachHostThread(
            [&](HostThread thread, Instance& instance)
            {
                SCOPED_TRACE(c.name);
                // The plug-in's clock, which times program changes after a state load.
                const auto now = std::make_shared<std::atomic<uint32_t>>(10000u);
                instance.wrapper->setMillisecondClock([now] { return now->load(); });
                const auto saved = velk::Vst3MemoryStream::create();
                onMessageThread(
                    [&] { instance.wrapper->getProcessor()->setParameterValue(7, 123.0f, nullptr, true); });
                asHost(thread, [&] { ASSERT_EQ(instance.component->getState(saved), kResultOk); });

                for (int round = 0; round < 3; ++round)
                {
                    SCOPED_TRACE("round " + std::to_string(round));
                    const int program = 2 + round;
                    const int before = instance.wrapper->getCurrentProgram();
                    asHost(thread, [&] { instance.load(saved, nullptr); });
                    *now += c.programChangeAfter;
                    asHost(thread, [&] { instance.chooseProgram(program); });
                    // An ignored program change loads no preset.
                    EXPECT_EQ(instance.wrapper->getCurrentProgram(), c.loads ? program : before);
                    EXPECT_EQ(instance.wrapper->getProcessor()->getParameterValue(7) == 123.0f, !c.loads);
                    *now += 1000;

                    instance.host.resetCounts();
                    asHost(thread, [&] { instance.load(saved, nullptr); });
                    EXPECT_EQ(instance.host.gesturesWhileLoading.load(), 0);
                    EXPECT_EQ(instance.host.restartsWhileLoading.load(), 0);
                    EXPECT_EQ(instance.programShown(), instance.wrapper->getCurrentProgram());
                    EXPECT_FLOAT_EQ(instance.wrapper->getProcessor()->getParameterValue(7), 123.0f);

                    // Nothing more at the host's next call or on the framework's message thread.
                    letMessageThreadRun();
                    asHost(thread, [&] { instance.controller->getState(velk::Vst3MemoryStream::create()); });
                    EXPECT_EQ(instance.host.gestures.load(), 0);
                    EXPECT_EQ(instance.host.gestureEnds.load(), 0);
                    EXPECT_EQ(instance.host.offThread.load(), 0);
                    EXPECT_EQ(instance.programShown(), instance.wrapper->getCurrentProgram());
                    EXPECT_EQ(instance.differences(), std::vector<int>{});
                    *now += 1000;
                }
            });
}

TEST_F(Vst3HostThreads, AProgramTheHostsOwnCallsMadeCurrentReachesItWithoutAGesture)
{
    // A state the host hands over leaves another program current than the host's selector shows. The
    // refresh that moves the selector may run inside the host's calls or on a message of the
    // framework's between them (a host that hands over the component's state, returns to its loop and
    // hands the edit controller its copy later); and a host may choose a program from inside its
    // restartComponent handler, which the plug-in calls at the host's next call after a load, sooner
    // or later after it. No user chose any of these programs: the host hears of none by a gesture.
    struct Case
    {
        const char* name;
        bool controllerCopyLater;
        bool programFromRestartHandler;
    };
    const Case cases[] = {
        {"the controller's copy on a later message", true, false},
        {"a program from the restart handler", false, true},
        {"both", true, true},
    };
    for (const Case& c : cases)
        withEachHostThread(
            [&](HostThread thread, Instance& instance)
            {
                SCOPED_TRACE(c.name);
                const auto now = std::make_shared<std::atomic<uint32_t>>(10000u);
                instance.wrapper->setMillisecondClock([now] { return now->load(); });
                const auto saved = velk::Vst3MemoryStream::create();
                onMessageThread(
                    [&] { instance.wrapper->getProcessor()->setParameterValue(7, 123.0f, nullptr, true); });
                asHost(thread, [&] { ASSERT_EQ(instance.component->getState(saved), kResultOk); });

                int program = 1;
                bool changeProgram = false;
                instance.host.whenRestarted = [&]
                {
                    if (!std::exchange(changeProgram, false))
                        return;
                    program = 1 + program % (instance.programs - 1);
                    instance.chooseProgram(program);
                };
                for (int round = 0; round < 6; ++round)
                {
                    SCOPED_TRACE("round " + std::to_string(round));
                    instance.host.resetCounts();
                    {
                        const Loading loading(instance.host);
                        saved->seek(0, IBStream::kIBSeekSet, nullptr);
                        asHost(thread, [&] { instance.component->setState(saved); });
                        if (c.controllerCopyLater)
                            letMessageThreadRun();
                        saved->seek(0, IBStream::kIBSeekSet, nullptr);
                        asHost(thread, [&] { instance.controller->setComponentState(saved); });
                    }
                    *now += static_cast<uint32_t>(round * 130 % 300);
                    changeProgram = c.programFromRestartHandler;
                    asHost(thread, [&] { instance.controller->getState(velk::Vst3MemoryStream::create()); });
                    letMessageThreadRun();
                    asHost(thread, [&] { instance.controller->getState(velk::Vst3MemoryStream::create()); });
                    EXPECT_EQ(instance.host.gestures.load(), 0);
                    EXPECT_EQ(instance.host.gestureEnds.load(), 0);
                    EXPECT_EQ(instance.host.offThread.load(), 0);
                    EXPECT_EQ(instance.host.restartsWhileLoading.load(), 0);
                    *now += 1000;
                }
                instance.host.whenRestarted = nullptr;
            });
}

TEST_F(Vst3HostThreads, APresetSavedAfterTheHostReadTheProgramsLoadsAsChosen)
{
    // The host's program parameter holds the programs there were when the instance was made; a user
    // preset saved later lies beyond it. Choosing that preset in the editor must load it, not the
    // program the parameter's last step stands for.
    withEachHostThread(
        [&](HostThread thread, Instance& instance)
        {
            auto* manager =
                dynamic_cast<velk::ProcessorSettingsManager*>(instance.wrapper->getProcessor().get());
            ASSERT_NE(manager, nullptr);

            onMessageThread(
                [&]
                {
                    instance.wrapper->getProcessor()->setParameterValue(7, 123.0f, nullptr, true);
                    const juce::File file =
                        folders.userRoot().getChildFile("Velk Digital/Choralis/Presets/Saved Later.xml");
                    ASSERT_TRUE(manager->savePresetFile(file));
                    manager->rebuildPresetTree(nullptr);
                    ASSERT_EQ(manager->getNumPresets(), instance.programs + 1);
                    instance.wrapper->getProcessor()->setParameterValue(7, 0.0f, nullptr, true);
                    manager->loadPreset(instance.programs); // as the preset menu does
                });
            letMessageThreadRun();
            asHost(thread, [&] { instance.controller->getState(velk::Vst3MemoryStream::create()); });
            letMessageThreadRun();

            EXPECT_EQ(manager->getCurrentPresetName(), "Saved Later");
            EXPECT_EQ(manager->getCurrentPresetIndex(), instance.programs);
            EXPECT_FLOAT_EQ(instance.wrapper->getProcessor()->getParameterValue(7), 123.0f);
            EXPECT_TRUE(instance.differences().empty());
            folders.userRoot().getChildFile("Velk Digital/Choralis/Presets/Saved Later.xml").deleteFile();
        });
}

TEST_F(Vst3HostThreads, InstancesWithAutomationProgramChangesEditorsAndRescansTalkToTheHostOnItsThreadOnly)
{
    ASSERT_NE(factory, nullptr);
    const Watchdog watchdog("the VST3 host threads test", std::chrono::seconds(280));
    for (const HostThread thread : {HostThread::own, HostThread::framework})
    {
        SCOPED_TRACE(describe(thread));
        std::vector<std::unique_ptr<Instance>> instances;
        for (int i = 0; i < 3; ++i)
        {
            instances.push_back(std::make_unique<Instance>(*factory));
            ASSERT_TRUE(instances.back()->isComplete());
            asHost(thread, [&] { instances.back()->connectHost(); });
            instances.back()->startAudio();
        }

        for (int round = 0; round < 12; ++round)
        {
            // What the editor does on the framework's message thread meanwhile: opens and closes,
            // rescans the presets when its menu opens, loads and undoes, and moves a knob.
            Instance& edited = *instances[static_cast<size_t>(round) % instances.size()];
            juce::WaitableEvent editorDone;
            juce::MessageManager::callAsync(
                [&edited, &editorDone, round]
                {
                    auto* manager =
                        dynamic_cast<velk::ProcessorSettingsManager*>(edited.wrapper->getProcessor().get());
                    if (round % 4 == 0)
                    {
                        std::unique_ptr<juce::AudioProcessorEditor> editor(
                            edited.wrapper->createEditorIfNeeded());
                        if (editor != nullptr)
                            edited.wrapper->editorBeingDeleted(editor.get());
                    }
                    manager->rebuildPresetTree(nullptr);
                    manager->loadPreset(1 + round % (manager->getNumPresets() - 1));
                    if (round % 3 == 0)
                        manager->undo();
                    edited.wrapper->getProcessor()->setParameterValueWithGesture(
                        7, 10.0f * static_cast<float>(round));
                    editorDone.signal();
                });

            // The host: program changes, value reads and reopening.
            for (auto& instance : instances)
                asHost(thread,
                       [&]
                       {
                           instance->chooseProgram(1 + (round * 5 + 3) % (instance->programs - 1));
                           for (const ParamID id : instance->ids)
                               (void)instance->controller->getParamNormalized(id);
                           if (round % 3 == 1)
                               instance->reopen();
                       });
            ASSERT_TRUE(editorDone.wait(60000));
        }

        for (auto& instance : instances)
            instance->stopAudio();
        letMessageThreadRun();
        for (auto& instance : instances)
        {
            asHost(thread, [&] { instance->controller->getState(velk::Vst3MemoryStream::create()); });
            EXPECT_EQ(instance->host.offThread.load(), 0);
            EXPECT_EQ(instance->host.restartsWhileLoading.load(), 0);
            EXPECT_EQ(instance->differences(), std::vector<int>{});
        }
        instances.clear();
    }
}

/** Which of the host's handler calls closes the editor. */
enum class ClosingCall
{
    beginEdit,
    performEdit
};

void PrintTo(ClosingCall call, std::ostream* out)
{
    *out << (call == ClosingCall::beginEdit ? "beginEdit" : "performEdit");
}

/** A host that closes the editor (IPlugView::removed, then release) from inside the first gesture
    begin or value edit an editor action sends it. VST3 does not forbid that. */
class Vst3HostThreadsClosingTheEditor
    : public Vst3HostThreads,
      public ::testing::WithParamInterface<std::tuple<EditorAction, ClosingCall>>
{
};

TEST_P(Vst3HostThreadsClosingTheEditor, TheActionEndsSafelyAndThePlugInGoesOn)
{
    const auto& [action, closingCall] = GetParam();
    ASSERT_NE(factory, nullptr);
    Instance instance(*factory);
    ASSERT_TRUE(instance.isComplete());
    // The host shows the editor: its thread is the framework's message thread.
    asHost(HostThread::framework, [&] { instance.connectHost(); });

    RunLoopFrame frame;
    IPlugView* view = nullptr;
    const auto open = [&]
    {
        view = instance.controller->createView(ViewType::kEditor);
        if (view != nullptr)
            view->setFrame(&frame);
    };
    const auto editor = [&]() -> velk::audio::ChoralisUI&
    {
        auto* wrapper = dynamic_cast<velk::ProcessorEditorWrapper*>(instance.wrapper->getActiveEditor());
        if (wrapper == nullptr)
            throw std::runtime_error("no editor");
        return dynamic_cast<velk::audio::ChoralisUI&>(wrapper->getContent());
    };
    const auto run = [&](const std::function<void(velk::audio::ChoralisUI&)>& work)
    {
        onMessageThread(
            [&]
            {
                try
                {
                    work(editor());
                }
                catch (const std::exception& failure)
                {
                    ADD_FAILURE() << failure.what();
                }
            });
        letMessageThreadRun();
    };
    asHost(HostThread::framework, open);
    ASSERT_NE(view, nullptr);
    if (action.prepare)
        run(action.prepare);

    const auto close = [&]
    {
        if (view == nullptr)
            return;
        view->removed();
        view->release();
        view = nullptr;
    };
    asHost(HostThread::framework,
           [&]
           {
               instance.host.resetCounts();
               if (closingCall == ClosingCall::beginEdit)
                   instance.host.whenGestureBegins = close;
               else
                   // A value edit inside a gesture, not one of a host refresh on a later message.
                   instance.host.whenEdited = [&]
                   {
                       if (instance.host.gestures.load() > instance.host.gestureEnds.load())
                           close();
                   };
           });
    run(action.act);
    bool closedByTheAction = false;
    asHost(HostThread::framework,
           [&]
           {
               instance.host.whenGestureBegins = nullptr;
               instance.host.whenEdited = nullptr;
               closedByTheAction = view == nullptr;
               close();
           });
    ASSERT_TRUE(closedByTheAction) << "the action sent the host no "
                                   << (closingCall == ClosingCall::beginEdit ? "gesture"
                                                                             : "value edit in a gesture");

    // Every gesture the host heard of has ended, the host shows the plug-in's values, and an editor
    // opened again works.
    asHost(HostThread::framework, [&] { instance.controller->getState(velk::Vst3MemoryStream::create()); });
    EXPECT_EQ(instance.host.gestureEnds.load(), instance.host.gestures.load());
    EXPECT_EQ(instance.differences(), std::vector<int>{});
    EXPECT_EQ(instance.host.offThread.load(), 0);
    asHost(HostThread::framework, open);
    ASSERT_NE(view, nullptr);
    const int gestures = instance.host.gestures.load();
    run([](velk::audio::ChoralisUI& ui) { clickOn(named<juce::Button>(ui, "nextPresetButton")); });
    EXPECT_GT(instance.host.gestures.load(), gestures);
    asHost(HostThread::framework, close);
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<EditorAction, ClosingCall>>& test)
{
    return std::string(std::get<0>(test.param).name) +
           (std::get<1>(test.param) == ClosingCall::beginEdit ? "_InBeginEdit" : "_InPerformEdit");
}

INSTANTIATE_TEST_SUITE_P(EditorActions, Vst3HostThreadsClosingTheEditor,
                         ::testing::Combine(::testing::ValuesIn(editorActions),
                                            ::testing::Values(ClosingCall::beginEdit,
                                                              ClosingCall::performEdit)),
                         caseName);

} // namespace
