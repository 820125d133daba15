// The plug-in in a host that hands the editor's view its run loop through the view's frame, as
// Ardour does: the host's thread attaches the view, becomes the framework's message thread and runs
// the framework's messages (the editor's events among them) from its run loop. When the host
// releases the last view, the framework's VST3 wrapper hands its messages to a message thread of its
// own. A hostile host closes its only view, or also terminates and releases the plug-in, from inside
// a call the plug-in makes to it. Runs under ThreadSanitizer as well.

#include "plugin/host/ProcessorEditorWrapper.h"
#include "plugin/host/Vst3MemoryStream.h"

#include "support/EditorActions.h"
#include "support/RunLoopFrame.h"
#include "support/Vst3TestInstance.h"
#include "support/Watchdog.h"
#include "support/WrapperTestSupport.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

using namespace vst3test;

/** What the host does from inside the plug-in's call. */
enum class Ending
{
    closeView,
    destroyPlugIn
};

/** Which of the host's handler calls it does it in. */
enum class ClosingCall
{
    beginEdit,
    performEdit
};

/** The module's factory with the product's factory presets installed, and a host on the test's own
    thread that shows the editor through a frame with its run loop. */
class Vst3HostRunLoopThreads : public ::testing::Test
{
protected:
    Vst3HostRunLoopThreads()
        : wrapperType(juce::PluginHostType::jucePlugInClientCurrentWrapperType)
    {
        folders.installFactoryPresets();
        factory = owned(GetPluginFactory());
        instance = std::make_unique<Instance>(*factory);
    }

    ~Vst3HostRunLoopThreads() override
    {
        if (view != nullptr)
            closeView();
        instance.reset();
        factory = nullptr;
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = wrapperType;
    }

    void SetUp() override
    {
        ASSERT_TRUE(instance->isComplete());
        instance->connectHost();
    }

    /** Host: makes the editor's view and attaches it to a window of its own. */
    void openView()
    {
        view = instance->controller->createView(ViewType::kEditor);
        ASSERT_NE(view, nullptr);
        view->setFrame(&frame);
        ASSERT_EQ(view->attached(reinterpret_cast<void*>(parentWindow), kPlatformTypeX11EmbedWindowID),
                  kResultOk);
        ASSERT_TRUE(frame.isUsed()) << "the framework registered nothing with the host's run loop";
    }

    /** Host: removes and releases the view. */
    void closeView()
    {
        if (view == nullptr)
            return;
        IPlugView* const closing = view;
        view = nullptr;
        closing->removed();
        closing->release();
    }

    /** The product editor in the view. */
    velk::audio::ChoralisUI& editor()
    {
        auto* wrapper =
            instance->wrapper != nullptr
                ? dynamic_cast<velk::ProcessorEditorWrapper*>(instance->wrapper->getActiveEditor())
                : nullptr;
        if (wrapper == nullptr)
            throw std::runtime_error("no editor");
        return dynamic_cast<velk::audio::ChoralisUI&>(wrapper->getContent());
    }

    /** Posts work on the editor to the framework's messages and runs the host's loop until it ran. */
    void inEditor(const std::function<void(velk::audio::ChoralisUI&)>& work)
    {
        std::atomic<bool> done{false};
        juce::MessageManager::callAsync(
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
                done = true;
            });
        ASSERT_TRUE(frame.runUntil([&] { return done.load(); }))
            << "the host's run loop did not run the work";
    }

    /** Lets the framework's own message thread, which runs the messages while no view is open, run
        what waits. */
    static void letFrameworkRun()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        juce::WaitableEvent done;
        juce::MessageManager::callAsync([&] { done.signal(); });
        ASSERT_TRUE(done.wait(60000)) << "the framework's message thread did not run";
    }

    /** What the host does from inside the plug-in's call: closes the view, or also takes the plug-in
        away (disconnects, terminates and releases it). */
    void end(Ending ending)
    {
        closeView();
        if (ending == Ending::destroyPlugIn)
            instance->destroy();
    }

    static constexpr std::uintptr_t parentWindow = 0x2a00001;
    const WrapperFolders folders;
    const juce::AudioProcessor::WrapperType wrapperType;
    IPtr<IPluginFactory> factory;
    std::unique_ptr<Instance> instance;
    RunLoopFrame frame;
    IPlugView* view = nullptr;
    const Watchdog watchdog{"a host that closes the editor from inside a call", std::chrono::seconds(240)};
};

/** An editor action, the handler call the host ends it in and what it does there. */
using ClosingCase = std::tuple<EditorAction, ClosingCall, Ending>;

class Vst3HostRunLoopThreadsClosingTheEditor : public Vst3HostRunLoopThreads,
                                               public ::testing::WithParamInterface<ClosingCase>
{
};

TEST_P(Vst3HostRunLoopThreadsClosingTheEditor, TheActionEndsSafelyAndWhatIsLeftGoesOn)
{
    const auto& [action, closingCall, ending] = GetParam();
    openView();
    if (action.prepare)
        inEditor(action.prepare);
    frame.runFor(std::chrono::milliseconds(100));

    juce::Component::SafePointer<velk::audio::ChoralisUI> ui;
    inEditor([&](velk::audio::ChoralisUI& shown) { ui = &shown; });
    instance->host.resetCounts();
    bool ended = false;
    const auto endHere = [&, ending = ending]
    {
        if (ended)
            return;
        ended = true;
        end(ending);
    };
    if (closingCall == ClosingCall::beginEdit)
        instance->host.whenGestureBegins = endHere;
    else
        instance->host.whenEdited = endHere;

    inEditor(action.act);
    // Undo, redo and A/B reach the host on a later message.
    frame.runUntil([&] { return ended; }, std::chrono::seconds(3));
    ASSERT_TRUE(ended) << "the action sent the host no "
                       << (closingCall == ClosingCall::beginEdit ? "gesture" : "value edit");
    instance->host.whenGestureBegins = nullptr;
    instance->host.whenEdited = nullptr;

    EXPECT_EQ(ui, nullptr) << "the editor outlived the host's call";
    // With the plug-in gone, so is the framework.
    if (ending == Ending::destroyPlugIn)
        return;
    // The view was the only one: the framework's own message thread runs the messages now.
    letFrameworkRun();

    // Every gesture the host heard of has ended, the host shows the plug-in's values, and an editor
    // opened again works.
    instance->controller->getState(velk::Vst3MemoryStream::create());
    EXPECT_EQ(instance->host.gestureEnds.load(), instance->host.gestures.load());
    EXPECT_EQ(instance->differences(), std::vector<int>{});
    EXPECT_EQ(instance->host.offThread.load(), 0);
    openView();
    const int gestures = instance->host.gestures.load();
    inEditor([](velk::audio::ChoralisUI& shown) { clickOn(named<juce::Button>(shown, "nextPresetButton")); });
    EXPECT_GT(instance->host.gestures.load(), gestures);
    closeView();
    letFrameworkRun();
}

/** Each editor action that reaches the host, ended in each handler call it makes: the actions that
    make every call before they return in both, undo, redo and A/B, which reach the host on a later
    message (the host refresh) as value edits alone, in those. */
std::vector<ClosingCase> closingCases()
{
    const auto click = [](const char* name)
    { return [name](velk::audio::ChoralisUI& ui) { clickOn(named<juce::Button>(ui, name)); }; };
    const EditorAction refreshed[] = {
        {"UndoClicked", click("nextPresetButton"), click("undoButton")},
        {"RedoClicked",
         [click](velk::audio::ChoralisUI& ui)
         {
             click("nextPresetButton")(ui);
             click("undoButton")(ui);
         },
         click("redoButton")},
        {"OtherSideOfTheComparisonClicked",
         [click](velk::audio::ChoralisUI& ui)
         {
             click("nextPresetButton")(ui);
             click("copyButton")(ui);
             click("nextPresetButton")(ui);
         },
         click("bSettingsButton")},
    };
    std::vector<ClosingCase> cases;
    for (const Ending ending : {Ending::closeView, Ending::destroyPlugIn})
    {
        for (const EditorAction& action : editorActions)
            for (const ClosingCall call : {ClosingCall::beginEdit, ClosingCall::performEdit})
                cases.emplace_back(action, call, ending);
        for (const EditorAction& action : refreshed)
            cases.emplace_back(action, ClosingCall::performEdit, ending);
    }
    return cases;
}

std::string closingCaseName(const ::testing::TestParamInfo<ClosingCase>& test)
{
    const auto& [action, call, ending] = test.param;
    return std::string(action.name) + (call == ClosingCall::beginEdit ? "_InBeginEdit" : "_InPerformEdit") +
           (ending == Ending::closeView ? "_ViewClosed" : "_PlugInDestroyed");
}

INSTANTIATE_TEST_SUITE_P(EditorActions, Vst3HostRunLoopThreadsClosingTheEditor,
                         ::testing::ValuesIn(closingCases()), closingCaseName);

TEST_F(Vst3HostRunLoopThreads, AProgramTheHostChoosesSurvivesAHostThatEndsItInsideTheValueEdits)
{
    for (const auto& [ending, program] : {std::pair{Ending::closeView, 3}, {Ending::destroyPlugIn, 5}})
    {
        SCOPED_TRACE(ending == Ending::closeView ? "view closed" : "plug-in destroyed");
        openView();
        juce::Component::SafePointer<velk::audio::ChoralisUI> ui;
        inEditor([&](velk::audio::ChoralisUI& shown) { ui = &shown; });
        bool ended = false;
        instance->host.whenEdited = [&]
        {
            if (!ended)
            {
                ended = true;
                end(ending);
            }
        };
        instance->chooseProgram(program);
        ASSERT_TRUE(ended) << "the program reached the host without a value edit";
        instance->host.whenEdited = nullptr;
        EXPECT_EQ(ui, nullptr);
        if (ending == Ending::closeView)
            letFrameworkRun();
    }
}

TEST_F(Vst3HostRunLoopThreads, AViewClosedWhileItAsksToBeResizedGoesSafely)
{
    struct Source
    {
        const char* name;
        /** Attaches the view itself, when the request comes from there. */
        bool fromAttached;
        std::function<void()> resize;
    };
    const Source sources[] = {
        {"attached", true, nullptr},
        {"content scale factor", false,
         [this]
         {
             void* found = nullptr;
             ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport_iid, &found), kResultOk);
             auto* scale = static_cast<IPlugViewContentScaleSupport*>(found);
             scale->setContentScaleFactor(1.5f);
             scale->release();
         }},
        {"the editor's resize corner", false,
         [this]
         {
             inEditor(
                 [](velk::audio::ChoralisUI& ui)
                 {
                     auto& corner = named<juce::ResizableCornerComponent>(ui, "");
                     SyntheticMouse mouse(corner);
                     const juce::Point<float> centre = corner.getLocalBounds().getCentre().toFloat();
                     mouse.down(centre);
                     mouse.drag(centre + juce::Point<float>(60.0f, 40.0f));
                     mouse.up(centre + juce::Point<float>(60.0f, 40.0f));
                 });
         }},
    };
    for (const Source& source : sources)
    {
        SCOPED_TRACE(source.name);
        bool closed = false;
        if (source.fromAttached)
        {
            view = instance->controller->createView(ViewType::kEditor);
            ASSERT_NE(view, nullptr);
            view->setFrame(&frame);
            frame.whenResized = [&]
            {
                closed = true;
                closeView();
            };
            view->attached(reinterpret_cast<void*>(parentWindow), kPlatformTypeX11EmbedWindowID);
        }
        else
        {
            openView();
            frame.runFor(std::chrono::milliseconds(50));
            frame.whenResized = [&]
            {
                if (!closed)
                {
                    closed = true;
                    closeView();
                }
            };
            source.resize();
        }
        frame.whenResized = nullptr;
        EXPECT_TRUE(closed) << "the view asked for no resize";
        EXPECT_EQ(view, nullptr);
        letFrameworkRun();
        EXPECT_EQ(instance->wrapper->getActiveEditor(), nullptr);
    }
}

} // namespace
