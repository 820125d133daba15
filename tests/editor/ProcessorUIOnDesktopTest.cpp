/*
 * Exercises the choice of interface language with real windows: the alert it raises, that alert's
 * lifetime, and the stored setting. The first two tests use a bare editor, the third goes through
 * plugin wrappers and reads the settings file back. Modal dismissal is completed by the message
 * loop, so pending messages are dispatched before checking that an alert has gone. The application
 * settings outlive a single test and are put back to English after each one.
 */
#include "editor/DarkTheme.h"
#include "editor/ProcessorUI.h"
#include "plugin/host/ProcessorEditorWrapper.h"
#include "plugin/settings/ApplicationSettings.h"
#include "plugin/settings/SettingsFile.h"

#include "support/ComponentSnapshot.h"
#include "support/DesktopWindows.h"
#include "support/MessageDispatch.h"
#include "support/RecordingProcessorUI.h"
#include "support/ScopedDefaultLookAndFeel.h"
#include "support/WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using velk::audio::ProcessorUI;
using velk::editing::UILanguage;

class ProcessorUIOnDesktop : public ::testing::Test
{
protected:
    void SetUp() override { SKIP_WITHOUT_DISPLAY(); }

    void TearDown() override
    {
        // The tests store German in settings that later tests read as well. GoogleTest runs
        // TearDown after a skipped SetUp too, so this must work without a display.
        velk::getApplicationSettings()->setUILanguage(velk::interfaceLanguageKey, UILanguage::English);
        dispatchPendingMessages();
    }

    // Editors are given this product, and as a fixture member it outlives those created inside a
    // test body.
    EditorTestProduct product;
};

TEST_F(ProcessorUIOnDesktop, AnotherLanguageShowsOneAlertAndIsStoredForTheNextStart)
{
    DarkTheme theme;
    const ScopedDefaultLookAndFeel defaultLook(theme);
    RecordingProcessorUI editor(product);
    editor.setUILanguage(ProcessorUI::languageKey, UILanguage::German);

    juce::AlertWindow* alert = editor.getLanguageAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isCurrentlyModal());
    EXPECT_EQ(alert->getName(), "Language changed");
    writeSnapshot(alert->createComponentSnapshot(alert->getLocalBounds()), "language-alert");
    EXPECT_EQ(velk::getApplicationSettings()->getUILanguage(velk::interfaceLanguageKey), UILanguage::German);
    // Looking up "Cancel" still returns the English text although German is already stored: the
    // choice takes effect at the next start, not in the running editor.
    EXPECT_EQ(juce::translate("Cancel"), "Cancel") << "the running translation stays";

    alert->exitModalState(1); // its OK button
    // exitModalState only schedules the modal callback and the deletion; until messages are
    // dispatched the alert still exists.
    dispatchPendingMessages();
    EXPECT_EQ(editor.getLanguageAlert(), nullptr) << "deleted once dismissed";
}

TEST_F(ProcessorUIOnDesktop, AnOpenAlertClosesWithTheEditor)
{
    auto editor = std::make_unique<RecordingProcessorUI>(product);
    editor->setUILanguage(ProcessorUI::languageKey, UILanguage::German);
    // A SafePointer becomes null when its component is deleted, so it can be checked after the
    // editor that opened the alert has gone.
    juce::Component::SafePointer<juce::Component> alert(editor->getLanguageAlert());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

    editor.reset();
    dispatchPendingMessages(); // the alert's callback runs for a deleted editor
    EXPECT_EQ(alert, nullptr);
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

// Follows the setting through three overlapping plugin instances. An instance that kept an older
// language and wrote it back on closing would show up as a changed code at the end.
TEST_F(ProcessorUIOnDesktop, AChosenLanguageIsStoredAtOnceAndSurvivesInstancesMadeAfterwards)
{
    struct Case
    {
        const char* description;
        const char* stored; // "UI-Language" before, or null
        UILanguage chosen;
        const char* code;
    };
    const Case cases[] = {
        {"English to German", nullptr, UILanguage::German, "de"},
        {"German to English", "de", UILanguage::English, "en"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        // Created anew for each case, so the language stored by one case does not reach the next.
        WrapperEnvironment environment;
        const juce::File settingsFile = environment.settingsFile("TestProduct");
        // Opens the file again on each call, so the checks see what is on disk and not a value
        // held in memory.
        const auto storedCode = [&settingsFile]
        { return velk::SettingsFile(settingsFile).getValue("UI-Language"); };
        if (c.stored != nullptr)
            velk::SettingsFile(settingsFile)
                .update([&c](velk::SettingsFile::Entries& entries) { entries.set("UI-Language", c.stored); });

        auto first = std::make_unique<TestWrapper>(std::make_shared<EditorTestProduct>());
        // createEditorIfNeeded hands ownership to the caller, so the editor has to be deleted
        // here, before its processor.
        std::unique_ptr<juce::AudioProcessorEditor> editor(first->createEditorIfNeeded());
        auto* window = dynamic_cast<velk::ProcessorEditorWrapper*>(editor.get());
        ASSERT_NE(window, nullptr);
        // The preferences page writes the choice into the editor's settings.
        window->getContent().setUILanguage(ProcessorUI::languageKey, c.chosen);
        EXPECT_EQ(storedCode(), c.code) << "stored when chosen";

        // An instance made before the first closes finds the choice; closing any instance keeps it.
        auto second = std::make_unique<TestWrapper>(std::make_shared<EditorTestProduct>());
        // JUCE expects the processor to be told before its editor is deleted, and the editor to be
        // gone before the processor. The second instance stays open meanwhile, and the third
        // starts after the first has closed.
        first->editorBeingDeleted(editor.get());
        editor.reset();
        first.reset();
        auto third = std::make_unique<TestWrapper>(std::make_shared<EditorTestProduct>());
        second.reset();
        third.reset();
        dispatchPendingMessages();
        EXPECT_EQ(storedCode(), c.code);
        EXPECT_EQ(velk::getApplicationSettings()->getUILanguage(velk::interfaceLanguageKey), c.chosen);
    }
}

} // namespace
