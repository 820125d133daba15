/*
 * Tests the window that a host opens for a processor's editor: its size, theme and stored
 * settings, the rule for resizing that depends on the host, and how it closes. The tests mostly
 * open it through createEditorIfNeeded and look at the editor inside. To close it they call
 * editorBeingDeleted first and delete the window afterwards. Settings pass from one window to the
 * next through a settings file, which the fixture can also read and write itself. Two tests close
 * the window from inside a call to the host, where the editor must outlive its window until that
 * call has returned.
 */
#include "plugin/host/ProcessorEditorWrapper.h"
#include "support/WrapperTestSupport.h"

#include "editor/DarkTheme.h"
#include "plugin/host/HostHandlerGate.h"
#include "plugin/host/HostLink.h"
#include "plugin/host/SharedEditorTheme.h"
#include "plugin/settings/SettingsFile.h"
#include "support/MessageDispatch.h"
#include "support/RecordingProcessorUI.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace
{

using velk::ProcessorEditorWrapper;
using velk::audio::ProcessorUI;

/** A host's component handler that runs what the test gives it when it hears of a gesture. */
class GestureHandler : public Steinberg::Vst::IComponentHandler
{
public:
    // Answers for the two interfaces the class implements and sets the result to null for others.
    // With a single base, one address serves for both.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interfaceId, void** object) override
    {
        const bool known =
            Steinberg::FUnknownPrivate::iidEqual(interfaceId, Steinberg::FUnknown_iid) ||
            Steinberg::FUnknownPrivate::iidEqual(interfaceId, Steinberg::Vst::IComponentHandler_iid);
        *object = known ? this : nullptr;
        return known ? Steinberg::kResultOk : Steinberg::kNoInterface;
    }
    // The handler lives on a test's stack, so references are not counted and release never deletes
    // it.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    // The hook runs before this returns, so what it does happens while the caller is still inside
    // its call to the host.
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID) override
    {
        if (onBeginEdit)
            onBeginEdit();
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override
    {
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32) override { return Steinberg::kResultOk; }

    std::function<void()> onBeginEdit;
};

/** A processor whose editor is no ProcessorUI. */
class PlainEditorProduct : public PresetTestProduct
{
public:
    bool hasEditor() const override { return true; }
    // The caller owns the new component and has to delete it on finding that it is no ProcessorUI.
    juce::Component* createEditor() override { return new juce::Component("plain"); }
};

class ProcessorEditorWrapperTest : public ::testing::Test
{
protected:
    /** The editor window the host asks for; null when there is none. */
    std::unique_ptr<ProcessorEditorWrapper> open(velk::ProcessorWrapper& host)
    {
        auto* editor = host.createEditorIfNeeded();
        // The cast gives null both for no editor and for one of another type; the check below
        // reports only the second.
        auto* wrapper = dynamic_cast<ProcessorEditorWrapper*>(editor);
        EXPECT_EQ(wrapper == nullptr, editor == nullptr) << "an editor of another kind";
        return std::unique_ptr<ProcessorEditorWrapper>(wrapper);
    }

    static RecordingProcessorUI& content(ProcessorEditorWrapper& editor)
    {
        return dynamic_cast<RecordingProcessorUI&>(editor.getContent());
    }

    /** The editor settings stored in the settings file, as single-line XML. */
    juce::String storedEditorSettings() const
    {
        const velk::SettingsFile file(environment.settingsFile("TestProduct"));
        const auto xml = file.getXmlValue("Test:Product-Settings");
        return xml != nullptr ? xml->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader())
                              : "";
    }

    // Replaces the whole file with a single entry. The settings go in as attribute text, which the
    // XML writer escapes, so a test can also store a text that is not well-formed XML.
    void storeEditorSettings(const juce::String& xml) const
    {
        juce::XmlElement document("PROPERTIES");
        auto* entry = document.createNewChildElement("VALUE");
        entry->setAttribute("name", "Test:Product-Settings");
        entry->setAttribute("val", xml);
        const juce::File file = environment.settingsFile("TestProduct");
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE(document.writeTo(file));
    }

    WrapperEnvironment environment;
    std::shared_ptr<EditorTestProduct> product = std::make_shared<EditorTestProduct>();
};

TEST_F(ProcessorEditorWrapperTest, OpensTheProcessorsEditorInitialisedAtItsSizeInTheSharedTheme)
{
    TestWrapper host(product);
    ASSERT_TRUE(host.hasEditor());
    auto editor = open(host);
    ASSERT_NE(editor, nullptr);

    EXPECT_EQ(&juce::Desktop::getInstance().getDefaultLookAndFeel(), velk::SharedEditorTheme::getTheme());
    EXPECT_EQ(editor->getWidth(), 720);
    EXPECT_EQ(editor->getHeight(), 440);
    RecordingProcessorUI& ui = content(*editor);
    EXPECT_EQ(ui.getParentComponent(), editor.get());
    EXPECT_EQ(ui.refreshes, 1) << "initialised once";
    EXPECT_NE(ui.getTooltipWindow(), nullptr);
    EXPECT_TRUE(editor->isResizable());
    EXPECT_EQ(editor->getConstrainer()->getMinimumWidth(), 720);
    EXPECT_EQ(editor->getConstrainer()->getMinimumHeight(), 440);
    // The processor wrapper has to forget the editor before the unique_ptr deletes it at the end
    // of the scope.
    host.editorBeingDeleted(editor.get());
}

TEST_F(ProcessorEditorWrapperTest, GivesNoEditorWhenTheProcessorMakesNoEditorBase)
{
    TestWrapper without(std::make_shared<PresetTestProduct>());
    EXPECT_FALSE(without.hasEditor());
    EXPECT_EQ(without.createEditor(), nullptr);

    // hasEditor passes on the processor's answer, so true does not promise an editor: createEditor
    // still gives null here.
    TestWrapper plain(std::make_shared<PlainEditorProduct>());
    EXPECT_TRUE(plain.hasEditor());
    EXPECT_EQ(plain.createEditor(), nullptr); // and the plain component is not leaked
}

TEST_F(ProcessorEditorWrapperTest, KeepsWindowAndEditorTheSameSizeWhicheverChanges)
{
    TestWrapper host(product);
    auto editor = open(host);
    RecordingProcessorUI& ui = content(*editor);

    ui.setSize(800, 500); // the editor's resize corner
    EXPECT_EQ(editor->getBounds().getWidth(), 800);
    EXPECT_EQ(editor->getHeight(), 500);
    editor->setSize(900, 600); // the host
    EXPECT_EQ(ui.getWidth(), 900);
    EXPECT_EQ(ui.getHeight(), 600);
    // The host asks for less than the minimum. The editor stays at 720 by 440 and the window has
    // to grow back to it, or part of the editor would be cut off.
    editor->setSize(500, 300); // below the editor's first size
    EXPECT_EQ(ui.getWidth(), 720);
    EXPECT_EQ(ui.getHeight(), 440);
    EXPECT_EQ(editor->getWidth(), 720);
    EXPECT_EQ(editor->getHeight(), 440);
    host.editorBeingDeleted(editor.get());
}

TEST_F(ProcessorEditorWrapperTest, ClosingStoresTheEditorSettingsAndTheNextEditorOpensWithThem)
{
    TestWrapper host(product);
    {
        // The inner scope deletes the first window before the stored settings are read and the
        // next one opens.
        auto editor = open(host);
        content(*editor).setSize(800, 500);
        host.editorBeingDeleted(editor.get());
    }
    EXPECT_EQ(storedEditorSettings(),
              R"(<UI-SETTINGS><Width val="800"/><Height val="500"/><EnableTooltips val="1"/></UI-SETTINGS>)");

    auto editor = open(host);
    EXPECT_EQ(editor->getWidth(), 800);
    EXPECT_EQ(editor->getHeight(), 500);
    host.editorBeingDeleted(editor.get());
}

TEST_F(ProcessorEditorWrapperTest, RestoresTheStoredSettingsItRecognisesAndKeepsTheRest)
{
    struct Case
    {
        const char* description;
        const char* xml;
        int width, height;
        bool tooltips;
    };
    // Elements are found by name, so the root's name and the order of the children do not matter.
    // 99999999999 does not fit in a 32-bit int and leaves the width at 720, while 2000000000 fits
    // and is cut to maximumSize. 0x400 is not read as 1024, and an entity from a document type
    // does not become a width of 800.
    const Case cases[] = {
        {"another order, an unknown child",
         R"(<X><EnableTooltips val="0"/><Zoom val="2"/><Height val="450"/><Width val="1000"/></X>)", 1000,
         450, false},
        {"texts that are no numbers",
         R"(<UI-SETTINGS><Width val="wide"/><Height/><EnableTooltips val="yes"/></UI-SETTINGS>)", 720, 440,
         true},
        {"sizes beyond the limits",
         R"(<UI-SETTINGS><Width val="99999999999"/><Height val="2000000000"/></UI-SETTINGS>)", 720,
         ProcessorUI::maximumSize, true},
        {"below the first size", R"(<UI-SETTINGS><Width val="-800"/><Height val="12"/></UI-SETTINGS>)", 720,
         440, true},
        {"negative and zero", R"(<UI-SETTINGS><Width val="-5"/><Height val="-100000"/></UI-SETTINGS>)", 720,
         440, true},
        {"zero and a hexadecimal text", R"(<UI-SETTINGS><Width val="0"/><Height val="0x400"/></UI-SETTINGS>)",
         720, 440, true},
        {"not XML", R"(<UI-SETTINGS><Width val="800"></UI-SETTINGS>)", 720, 440, true},
        {"a document type", R"(<!DOCTYPE X [<!ENTITY w "800">]><X><Width val="&w;"/></X>)", 720, 440, true},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.description);
        // Written before the wrapper is made, so it replaces what closing the previous case has
        // stored.
        storeEditorSettings(row.xml);
        TestWrapper host(product);
        auto editor = open(host);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->getWidth(), row.width);
        EXPECT_EQ(editor->getHeight(), row.height);
        EXPECT_EQ(content(*editor).getTooltipWindow() != nullptr, row.tooltips);
        host.editorBeingDeleted(editor.get());
        editor.reset();
        // Closing stores the size in use, not a refused one.
        EXPECT_TRUE(storedEditorSettings().startsWith("<UI-SETTINGS><Width val=\"" + juce::String(row.width) +
                                                      "\"/><Height val=\"" + juce::String(row.height) +
                                                      "\"/>"))
            << storedEditorSettings();
    }
}

TEST_F(ProcessorEditorWrapperTest, AppliesTheHostRuleForResizing)
{
    struct Case
    {
        const char* hostPath;
        bool resizable;
    };
    // The first two paths differ in letter case and folder style, yet both give a fixed size. The
    // resizable cases come last: closing stores their width of 900, and the next editor opens with
    // it.
    const Case cases[] = {
        {"C:/Program Files/Grass Valley/EDIUS X/EDIUS.exe", false},
        {"/opt/edius/edius", false},
        {"/opt/resolve/bin/resolve", true},
        {"/usr/bin/reaper", true},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.hostPath);
        TestWrapper host(product);
        host.setHostPath(row.hostPath);
        auto editor = open(host);
        ProcessorUI& ui = editor->getContent();
        EXPECT_EQ(ui.isResizable(), row.resizable);
        EXPECT_EQ(editor->isResizable(), row.resizable);
        EXPECT_TRUE(editor->getTransform().isIdentity()) << "the framework scales the editor";
        // A fixed editor stays at 720 even when the new width comes through its settings and not
        // from dragging.
        ui.setInt(ProcessorUI::widthKey, 900, true);
        EXPECT_EQ(editor->getWidth(), row.resizable ? 900 : 720);
        host.editorBeingDeleted(editor.get());
    }
}

TEST_F(ProcessorEditorWrapperTest, AnswersTheHostsControlQuestionsThroughTheEditor)
{
    TestWrapper host(product);
    auto editor = open(host);
    // The component name ties this slider to its parameter; the component without a name below
    // gives -1.
    juce::Slider rate("Rate");
    juce::Component unnamed;
    editor->getContent().addAndMakeVisible(rate);

    EXPECT_EQ(editor->getControlParameterIndex(rate), 4);
    EXPECT_EQ(editor->getControlParameterIndex(unnamed), -1);
    const juce::Colour red(0xffff0000);
    editor->setControlHighlight({4, true, red});
    EXPECT_EQ(rate.findColour(juce::Slider::rotarySliderFillColourId), red);
    // With the flag off the given colour does not matter: the slider goes back to the theme's
    // colour.
    editor->setControlHighlight({4, false, red});
    EXPECT_EQ(rate.findColour(juce::Slider::rotarySliderFillColourId),
              velk::SharedEditorTheme::getTheme()->findColour(juce::Slider::rotarySliderFillColourId));

    // The slider is a local of the test and not owned by the editor, so it is taken out before the
    // editor closes.
    editor->getContent().removeChildComponent(&rate);
    host.editorBeingDeleted(editor.get());
}

TEST_F(ProcessorEditorWrapperTest, AnEditorTheHostClosesInsideACallToItGoesOnceNoCallToTheHostRuns)
{
    struct Case
    {
        const char* description;
        bool messagesInsideTheCall; // the host runs the plug-in's messages before it returns
        bool wrapperGoesFirst;      // before any message runs
    };
    // The cases differ in what happens between the closing of the window and the deletion of the
    // editor. In all three the editor must survive until beginEdit returns and be gone at the end.
    const Case cases[] = {
        {"on the next message", false, false},
        {"on a message after the call, not on those the host runs inside it", true, false},
        {"with the processor wrapper when that goes first", false, true},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.description);
        auto host = std::make_unique<TestWrapper>(product);
        auto editor = open(*host);
        ASSERT_NE(editor, nullptr);
        // Turns null when the component is deleted, so the test can watch the editor after its
        // window has gone.
        const juce::Component::SafePointer<ProcessorUI> ui(&editor->getContent());
        GestureHandler handler;
        handler.onBeginEdit = [&]
        {
            host->editorBeingDeleted(editor.get());
            editor.reset();
            if (row.messagesInsideTheCall)
            {
                // Four rounds of 40 ms give a delayed deletion time to fire, so an editor that
                // merely waited for the next message would be gone by the check below.
                for (int wait = 0; wait < 4; ++wait)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(40));
                    dispatchPendingMessages();
                }
                EXPECT_NE(ui, nullptr) << "deleted inside the host's call";
            }
        };
        // The call is made through the gate, which passes it on to the handler, because the
        // editor's deletion has to wait for calls made this way.
        const auto gate = velk::HostHandlerGate::wrap(&handler);
        ASSERT_NE(gate, nullptr);
        gate->setHostThread(velk::HostLink::callingThread());

        gate->beginEdit(0);
        ASSERT_EQ(editor, nullptr);
        ASSERT_NE(ui, nullptr) << "deleted while the call that the editor made was running";
        EXPECT_EQ(ui->getParentComponent(), nullptr) << "still in the closed window";
        if (row.wrapperGoesFirst)
        {
            // The waiting editor goes with the wrapper, although no message has run since the
            // window closed.
            host.reset();
        }
        else if (!row.messagesInsideTheCall)
        {
            dispatchPendingMessages();
        }
        else
        {
            // It looks again a little later.
            for (int wait = 0; wait < 100 && ui != nullptr; ++wait)
            {
                // Waits for about a second at most and stops as soon as the editor is gone.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                dispatchPendingMessages();
            }
        }
        EXPECT_EQ(ui, nullptr);
        // A message meant for the editor may still be queued after the wrapper went first; it must
        // cope with the editor being gone.
        dispatchPendingMessages();
    }
}

// The editor's windows close as the editor leaves its window, also when the host closes the window from
// inside a call the editor made to it and the editor goes only later.
TEST_F(ProcessorEditorWrapperTest, AnEditorThatLeavesItsWindowClosesItsOwnWindowsAtOnce)
{
    TestWrapper host(product);
    auto editor = open(host);
    ASSERT_NE(editor, nullptr);
    const juce::Component::SafePointer<ProcessorUI> ui(&editor->getContent());
    ui->showPreferences();
    ui->presetMenuItemChosen(ProcessorUI::exportPresetItem);
    ASSERT_NE(ui->getPresetFileDialog(), nullptr);
    GestureHandler handler;
    handler.onBeginEdit = [&]
    {
        host.editorBeingDeleted(editor.get());
        editor.reset();
    };
    const auto gate = velk::HostHandlerGate::wrap(&handler);
    ASSERT_NE(gate, nullptr);
    gate->setHostThread(velk::HostLink::callingThread());

    gate->beginEdit(0);
    ASSERT_NE(ui, nullptr) << "kept while the call that the editor made runs";
    // The editor still exists here, so leaving the window has closed the dialog and the page, not
    // the editor's destructor.
    EXPECT_EQ(ui->getPresetFileDialog(), nullptr);
    EXPECT_FALSE(ui->getPreferencesPage()->isVisible());
    dispatchPendingMessages();
    EXPECT_EQ(ui, nullptr);
}

TEST_F(ProcessorEditorWrapperTest, OpensAndClosesSafelyWhileAnotherThreadAutomatesParameters)
{
    TestWrapper host(product);
    std::atomic<bool> running{true};
    std::atomic<int> changes{0};
    std::thread automation(
        [&]
        {
            float value = 0.0f;
            while (running.load())
            {
                // Climbs by 0.5 to 10.5 and starts again at -40, which keeps Level in its range
                // and Rate between 0.6 and about 1.1 Hz.
                value = value > 10.0f ? -40.0f : value + 0.5f;
                product->setParameterValue(PresetTestProcessor::level, value, nullptr, true);
                product->setParameterValue(PresetTestProcessor::rate, 1.0f + value / 100.0f, nullptr, true);
                // fetch_add gives the count before the addition, so a loaded state is announced on
                // the first pass and then on every 64th.
                if (changes.fetch_add(1) % 64 == 0)
                    product->notifyStateLoaded();
            }
        });

    int delivered = 0;
    for (int i = 0; i < 100; ++i)
    {
        auto editor = open(host);
        ASSERT_NE(editor, nullptr);
        dispatchPendingMessages();
        auto& ui = content(*editor);
        // How many changes arrive depends on timing, but each editor is refreshed at least once as
        // it opens; the final limit of 100 rests on that.
        delivered += static_cast<int>(ui.changes.size()) + ui.refreshes;
        // The changes start on the automation thread and have to be handed to the message thread
        // before they touch the editor.
        EXPECT_FALSE(ui.offMessageThread);
        std::this_thread::yield();
        host.editorBeingDeleted(editor.get());
        editor.reset();
        dispatchPendingMessages(); // nothing reaches the deleted editor
    }
    // The thread uses the test's locals by reference, so it is joined before they go out of scope.
    running.store(false);
    automation.join();
    EXPECT_GT(changes.load(), 0);
    EXPECT_GE(delivered, 100) << "each editor was initialised";
}

} // namespace
