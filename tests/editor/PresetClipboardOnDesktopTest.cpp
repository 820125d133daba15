// The clipboard and the real popup menus need a display: these run under xvfb-run.

#include "editor/DarkTheme.h"
#include "editor/ProcessorUI.h"

#include "support/ComponentSnapshot.h"
#include "support/DesktopWindows.h"
#include "support/HeaderTestUI.h"
#include "support/MessageDispatch.h"
#include "support/PixelProbes.h"
#include "support/ScopedDefaultLookAndFeel.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

// Last: Xlib's macros clash with the framework's names.
#include "support/ScriptedSelectionOwner.h"
#include "support/SelectionOwner.h"

namespace
{

const std::vector<float> edited{-12.0f, 2.0f, 0.0f, 0.0f, 3.0f, 55.0f};
/** The values of a late answer and of the answer to the paste that waits meanwhile. */
const std::vector<float> stale{-3.0f, 5.0f, 0.0f, 1.0f, 7.0f, 70.0f};
const std::vector<float> fresh{-9.0f, 1.0f, 0.0f, 0.0f, 4.0f, 30.0f};

/** Whether the editor's preset menu offers pasting now. */
bool pasteEnabled(velk::audio::ProcessorUI& editor)
{
    editor.buildPresetMenu();
    for (juce::PopupMenu::MenuItemIterator item(editor.getPresetMenu()); item.next();)
        if (item.getItem().itemID == velk::audio::ProcessorUI::pastePresetItem)
            return item.getItem().isEnabled;
    return false;
}

/** Waits until a paste the editor started has its text and has applied it. */
void waitForPaste(velk::audio::ProcessorUI& editor)
{
    const Watchdog watchdog("the paste", std::chrono::seconds(60));
    while (editor.isPasting())
    {
        dispatchPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    dispatchPendingMessages();
}

/** A preset document with these values and this name, as another program would hold it. */
juce::String presetText(const std::vector<float>& values, const juce::String& name)
{
    PresetTestProduct source;
    source.setValues(values);
    return source.createPresetXml(name)->toString();
}

/** The desktop's popup menu window that is showing, or null. */
juce::Component* findMenuWindow(const juce::Component& besides)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int index = 0; index < desktop.getNumComponents(); ++index)
        if (auto* window = desktop.getComponent(index); window != &besides && window->isShowing())
            return window;
    return nullptr;
}

class PresetClipboardOnDesktop : public ::testing::Test
{
protected:
    void SetUp() override { SKIP_WITHOUT_DISPLAY(); }
    void TearDown() override { dispatchPendingMessages(); }

    DarkTheme theme;
    const ScopedDefaultLookAndFeel defaultLook{theme};
    const TemporaryPresetFolders folders;
};

TEST_F(PresetClipboardOnDesktop, CopyInOneInstancePasteInAnother)
{
    PresetTestProduct source;
    HeaderTestUI sourceEditor(source);
    source.setValues(edited);
    source.setCurrentPresetName(juce::String::fromUTF8("Sch\xc3\xb6ner Pad & <Co>"));

    PresetTestProduct target;
    HeaderTestUI targetEditor(target);
    juce::SystemClipboard::copyTextToClipboard({});
    EXPECT_FALSE(pasteEnabled(targetEditor)) << "nothing to paste";

    sourceEditor.copyPresetToClipboard();
    EXPECT_TRUE(juce::SystemClipboard::getTextFromClipboard().startsWith("<?xml"));
    EXPECT_TRUE(pasteEnabled(targetEditor));
    targetEditor.presetMenuItemChosen(velk::audio::ProcessorUI::pastePresetItem);
    waitForPaste(targetEditor);
    EXPECT_EQ(target.values(), source.values());
    EXPECT_EQ(target.getCurrentPresetName(), source.getCurrentPresetName());
    EXPECT_EQ(targetEditor.headerChild("currentPresetButton")->getButtonText(),
              source.getCurrentPresetName());

    // The paste is one undo step.
    target.undo();
    EXPECT_EQ(target.values(), target.defaults());
    EXPECT_EQ(target.getCurrentPresetName(), "Reset");
}

TEST_F(PresetClipboardOnDesktop, AHostilePasteChangesNothing)
{
    const juce::String ownId = PresetTestProcessor::uid().toString();
    const auto preset = [](const juce::String& attributes, const juce::String& parameters)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preset><ParameterSettings " + attributes + ">" +
               parameters + "</ParameterSettings><CustomData/></Preset>";
    };
    const juce::String level = "<Parameter id=\"0\" value=\"-6\"/>";
    juce::String deep;
    for (int i = 0; i < 100; ++i)
        deep << "<x>";
    for (int i = 0; i < 100; ++i)
        deep << "</x>";

    struct Case
    {
        const char* name;
        juce::String text;
    };
    const Case cases[] = {
        {"plain text", "Lead vocals, take 3"},
        {"another processor's preset",
         preset("processor-id=\"4e700d22-2228-41eb-aad016886af6025c\" preset-name=\"Foreign\"", level)},
        {"an unreadable identifier", preset("processor-id=\"not an id\" preset-name=\"Broken\"", level)},
        {"no ParameterSettings", "<Preset><Settings processor-id=\"" + ownId + "\"/></Preset>"},
        {"malformed XML", "<Preset><ParameterSettings processor-id=\"" + ownId + "\">" + level},
        {"an entity declaration",
         "<!DOCTYPE Preset [<!ENTITY v \"-6\">]>" +
             preset("processor-id=\"" + ownId + "\"", "<Parameter id=\"0\" value=\"&v;\"/>")},
        {"a value that is no number",
         preset("processor-id=\"" + ownId + "\"", "<Parameter id=\"0\" value=\"loud\"/>")},
        {"nesting deeper than allowed", preset("processor-id=\"" + ownId + "\"", level + deep)},
        {"text above the size limit",
         preset("processor-id=\"" + ownId + "\" preset-name=\"Huge\"",
                level + "<!--" + juce::String::repeatedString("x", 1100000) + "-->")},
    };
    PresetTestProduct product;
    HeaderTestUI editor(product);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        product.editAfterAnUndoStepOfDefaults(edited, "Edited");

        juce::SystemClipboard::copyTextToClipboard(c.text);
        editor.pastePresetFromClipboard();
        waitForPaste(editor);
        EXPECT_EQ(product.values(), edited);
        EXPECT_EQ(product.getCurrentPresetName(), "Edited");
        product.undo();
        EXPECT_EQ(product.values(), product.defaults()) << "no undo step of its own";
    }
}

// Text merely selected in another program is the primary selection, not the clipboard (the framework's
// clipboard read falls back to it): with nothing copied, paste offers and takes nothing, and it takes
// what was copied even while something else is selected.
TEST_F(PresetClipboardOnDesktop, PastesOnlyWhatWasCopiedNeverTheSelection)
{
    PresetTestProduct product;
    HeaderTestUI editor(product);
    const std::vector<float> copied{-3.0f, 5.0f, 0.0f, 1.0f, 7.0f, 70.0f};
    const SelectionOwner selected("PRIMARY", presetText(edited, "Selected"));

    struct Case
    {
        const char* name;
        const char* clipboard; // what another program copied; null: nothing
        bool isText;
        std::vector<float> values;
        const char* presetName;
    };
    const Case cases[] = {
        {"nothing copied", nullptr, false, product.defaults(), "Reset"},
        {"an image copied", "", false, product.defaults(), "Reset"},
        {"a preset copied", "Copied", true, copied, "Copied"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SelectionOwner::clear("CLIPBOARD");
        std::unique_ptr<SelectionOwner> clipboard;
        if (c.clipboard != nullptr)
            clipboard =
                std::make_unique<SelectionOwner>("CLIPBOARD", presetText(copied, c.clipboard), c.isText);
        if (c.clipboard == nullptr || c.isText)
        {
            EXPECT_EQ(pasteEnabled(editor), c.isText);
        }

        editor.pastePresetFromClipboard();
        waitForPaste(editor);
        EXPECT_EQ(product.values(), c.values);
        EXPECT_EQ(product.getCurrentPresetName(), c.presetName);
    }
}

// The clipboard's owner is another program, which may answer late, never, or only on the thread
// that runs the editor (a host's toolkit): the menu asks it nothing and offers the paste while it
// holds the clipboard; the paste itself waits on no one and refuses what is no preset.
TEST_F(PresetClipboardOnDesktop, TheMenuAsksTheClipboardsOwnerNothingAndThePasteTakesWhatItCan)
{
    using Owner = ScriptedSelectionOwner;
    PresetTestProduct product;
    HeaderTestUI editor(product);
    const std::vector<float> copied{-3.0f, 5.0f, 0.0f, 1.0f, 7.0f, 70.0f};
    struct Case
    {
        const char* name;
        Owner::Answer answer;
        Owner::Serving serving;
        bool applies;
    };
    const Case cases[] = {
        {"an owner that never answers",
         {presetText(copied, "Never").toStdString(), Owner::When::never},
         Owner::Serving::ownThread,
         false},
        {"an owner that answers on the editor's thread",
         {presetText(copied, "Copied").toStdString()},
         Owner::Serving::callersThread,
         true},
        {"a preset that is no UTF-8",
         {"\xff\xfe" + presetText(copied, "Broken").toStdString()},
         Owner::Serving::ownThread,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        product.editAfterAnUndoStepOfDefaults(edited, "Edited");
        Owner owner({c.answer}, c.serving);
        EXPECT_TRUE(pasteEnabled(editor));
        EXPECT_EQ(owner.requests(), 0) << "the menu asked the owner for its text";

        editor.pastePresetFromClipboard();
        {
            const Watchdog watchdog("the paste", std::chrono::seconds(60));
            while (editor.isPasting())
            {
                if (c.serving == Owner::Serving::callersThread)
                    owner.serve();
                dispatchPendingMessages();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        dispatchPendingMessages();
        EXPECT_EQ(product.values(), c.applies ? copied : edited);
        EXPECT_EQ(product.getCurrentPresetName(), c.applies ? "Copied" : "Edited");
        product.undo();
    }
}

// An owner that answers a request only after the reader stopped waiting for it, when the next paste
// has asked again, and answers that one a little later: that paste takes its own answer, not the late
// one.
TEST_F(PresetClipboardOnDesktop, APasteTakesOnlyTheAnswerToItsOwnRequest)
{
    using Owner = ScriptedSelectionOwner;
    PresetTestProduct product;
    HeaderTestUI editor(product);
    product.editAfterAnUndoStepOfDefaults(edited, "Edited");
    const Owner owner({{presetText(stale, "Stale-A").toStdString(), Owner::When::withTheNextRequest},
                       {presetText(fresh, "Fresh-B").toStdString(), Owner::When::atOnce, 300}},
                      Owner::Serving::ownThread);

    editor.pastePresetFromClipboard();
    waitForPaste(editor);
    EXPECT_EQ(product.values(), edited) << "no answer in time";
    EXPECT_EQ(owner.requests(), 1);

    editor.pastePresetFromClipboard();
    waitForPaste(editor);
    EXPECT_EQ(owner.requests(), 2);
    EXPECT_EQ(product.values(), fresh);
    EXPECT_EQ(product.getCurrentPresetName(), "Fresh-B");
}

// An owner that leaves a long run of pastes unanswered and answers the first of them only when the last
// paste has asked, a little before that paste's own answer: the late answer never passes for the
// waiting paste's, however many requests it waited behind.
TEST_F(PresetClipboardOnDesktop, ALateAnswerPassesForNoLaterPasteHoweverManyWentUnanswered)
{
    using Owner = ScriptedSelectionOwner;
    PresetTestProduct product;
    HeaderTestUI editor(product);
    product.editAfterAnUndoStepOfDefaults(edited, "Edited");
    constexpr int pastes = 33;
    std::vector<Owner::Answer> script(pastes, {"", Owner::When::never});
    script.front() = {presetText(stale, "Stale-A").toStdString(), Owner::When::withRequest, 0, pastes};
    script.back() = {presetText(fresh, "Fresh-B").toStdString(), Owner::When::atOnce, 300};
    const Owner owner(script, Owner::Serving::ownThread);

    // Each paste ends the one before it without its answer, whose request stays unanswered.
    for (int paste = 1; paste < pastes; ++paste)
    {
        editor.pastePresetFromClipboard();
        ASSERT_TRUE(editor.isPasting());
    }
    {
        const Watchdog watchdog("the unanswered requests", std::chrono::seconds(60));
        while (owner.requests() < pastes - 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(product.values(), edited);

    editor.pastePresetFromClipboard();
    waitForPaste(editor);
    EXPECT_EQ(owner.requests(), pastes);
    EXPECT_EQ(product.values(), fresh);
    EXPECT_EQ(product.getCurrentPresetName(), "Fresh-B");
}

TEST_F(PresetClipboardOnDesktop, TheMenusOpenBelowTheirButtonsAndCloseWithoutAChoice)
{
    PresetTestProduct source;
    for (const auto* name : {"Bright", "Dark", "Wide"})
        ASSERT_TRUE(source.savePresetFile(folders.userFolder().getChildFile(juce::String(name) + ".xml")));
    ASSERT_TRUE(folders.factoryFolder().getChildFile("Classics").createDirectory());
    ASSERT_TRUE(source.savePresetFile(folders.factoryFolder().getChildFile("Classics/Chorus.xml")));

    PresetTestProduct product;
    HeaderTestUI editor(product);
    editor.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    editor.setVisible(true);
    product.setValues(edited);
    product.setCurrentPresetName("Edited");

    for (const auto* button : {"currentPresetButton", "menuButton"})
    {
        SCOPED_TRACE(button);
        editor.headerChild(button)->triggerClick();
        dispatchPendingMessages();
        juce::Component* menu = findMenuWindow(editor);
        ASSERT_NE(menu, nullptr);
        const auto below = editor.headerChild(button)->getScreenBounds();
        EXPECT_GE(menu->getScreenY(), below.getBottom() - 1);
        const auto image = renderSnapshot(*menu, juce::String("header-menu-") + button);
        EXPECT_GT(countPixelsNear(image, image.getBounds(), juce::Colour(0xff31343c), 2),
                  image.getWidth() * 8)
            << "the theme's menu background";

        juce::PopupMenu::dismissAllActiveMenus();
        dispatchPendingMessages();
        EXPECT_EQ(findMenuWindow(editor), nullptr);
        EXPECT_EQ(product.values(), edited) << "dismissed: nothing chosen";
        EXPECT_EQ(product.getCurrentPresetName(), "Edited");
    }

    // A menu still open when the editor closes calls back into nothing.
    {
        auto closing = std::make_unique<HeaderTestUI>(product);
        closing->addToDesktop(0);
        closing->setVisible(true);
        closing->showPresetMenu(closing->headerChild("currentPresetButton"));
        closing.reset();
        juce::PopupMenu::dismissAllActiveMenus();
        dispatchPendingMessages();
    }
    EXPECT_EQ(product.values(), edited);
    editor.removeFromDesktop();
}

} // namespace
