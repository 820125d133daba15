#include "editor/DarkTheme.h"
#include "editor/ProcessorUI.h"
#include "plugin/settings/ApplicationSettings.h"

#include "support/ComponentSnapshot.h"
#include "support/DesktopWindows.h"
#include "support/MessageDispatch.h"
#include "support/RecordingProcessorUI.h"
#include "support/ScopedDefaultLookAndFeel.h"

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
        velk::getApplicationSettings()->setUILanguage(velk::interfaceLanguageKey, UILanguage::English);
        dispatchPendingMessages();
    }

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
    EXPECT_EQ(juce::translate("Cancel"), "Cancel") << "the running translation stays";

    alert->exitModalState(1); // its OK button
    dispatchPendingMessages();
    EXPECT_EQ(editor.getLanguageAlert(), nullptr) << "deleted once dismissed";
}

TEST_F(ProcessorUIOnDesktop, AnOpenAlertClosesWithTheEditor)
{
    auto editor = std::make_unique<RecordingProcessorUI>(product);
    editor->setUILanguage(ProcessorUI::languageKey, UILanguage::German);
    juce::Component::SafePointer<juce::Component> alert(editor->getLanguageAlert());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

    editor.reset();
    dispatchPendingMessages(); // the alert's callback runs for a deleted editor
    EXPECT_EQ(alert, nullptr);
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

} // namespace
