// The alert about a preset that could not be loaded is a real window: these run under xvfb-run.

#include "editor/DarkTheme.h"
#include "editor/PresetFileDialog.h"

#include "support/ComponentSnapshot.h"
#include "support/DesktopWindows.h"
#include "support/HeaderTestUI.h"
#include "support/MessageDispatch.h"
#include "support/ScopedDefaultLookAndFeel.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{

using velk::audio::ProcessorUI;

// One value for each parameter of the test product. A preset that was loaded after all would
// overwrite them and so be noticed.
const std::vector<float> edited{-12.0f, 2.0f, 0.0f, 0.0f, 3.0f, 55.0f};

int modalCount()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}

// The product is constructed before SetUp writes the files, so its preset list has to be rebuilt
// there. The file garbage is made from the folders and must be declared after them.
class PresetAlertsOnDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        PresetTestProduct source;
        source.setParameterValue(PresetTestProcessor::level, -1.0f, nullptr, false);
        // A valid preset beside the broken file, so that the list has a loadable row 1 ahead of
        // garbage in row 2.
        ASSERT_TRUE(source.savePresetFile(folders.userFolder().getChildFile("a.xml")));
        TemporaryPresetFolders::write(garbage, "<html>not a preset</html>");
        product.rebuildPresetTree(nullptr);
    }

    void TearDown() override
    {
        // The mappings are global to the process. Without this reset the German texts would stay
        // in force for the tests that follow.
        juce::LocalisedStrings::setCurrentMappings(nullptr);
        dispatchPendingMessages();
    }

    /** An editor in a window of its own, as a host shows it. */
    std::unique_ptr<HeaderTestUI> openEditor() { return HeaderTestUI::openInWindow(product); }

    DarkTheme theme;
    const ScopedDefaultLookAndFeel defaultLook{theme};
    const TemporaryPresetFolders folders;
    const juce::File garbage = folders.userFolder().getChildFile("garbage.xml");
    PresetTestProduct product;
};

// The lists show the files of the preset folders by name, without reading them: a file that is no
// preset is listed, and choosing it anywhere says so and changes nothing.
TEST_F(PresetAlertsOnDesktop, AFileThatIsNoPresetIsNamedInAnAlertAndChangesNothing)
{
    // The choices below rely on garbage being row 2, so this is settled before any of them runs.
    ASSERT_EQ(product.getPresetName(2), "garbage");
    const auto editor = openEditor();
    const SyntheticMouse mouse(editor->header.getSearchField());

    struct Choice
    {
        const char* name;
        int currentRow; // before the choice
        std::function<void()> choose;
    };
    // Each way must end at row 2 from its own starting row: next goes from 1 to 2, and previous
    // goes from 0 round to the last row, which is 2. The menu adds the row to its first preset
    // item.
    const Choice choices[] = {
        {"the preset menu", 1, [&] { editor->presetMenuItemChosen(ProcessorUI::firstPresetItem + 2); }},
        {"the next button", 1,
         [&] { editor->header.buttonClicked(editor->headerChild("nextPresetButton")); }},
        {"the previous button", 0,
         [&] { editor->header.buttonClicked(editor->headerChild("previousPresetButton")); }},
        {"the search", 0,
         [&]
         {
             editor->header.buttonClicked(editor->headerChild("searchPresetButton"));
             editor->header.getSearchField().setText("garb", true);
             dispatchPendingMessages();
             // The typed text must leave only garbage in the list, since the click that follows
             // takes row 0 of the filtered rows, not of all presets.
             ASSERT_EQ(editor->header.getNumRows(), 1);
             editor->header.listBoxItemClicked(0, mouse.eventAt({10.0f, 10.0f}));
         }},
        {"the file dialog", 0,
         [&]
         {
             editor->importPreset({});
             ASSERT_NE(editor->getPresetFileDialog(), nullptr);
             // The entry is checked before it is chosen, because choosing a loadable file would
             // raise no alert and hide the real cause.
             ASSERT_EQ(editor->getPresetFileDialog()->getEntry(1), garbage);
             editor->getPresetFileDialog()->chooseEntry(1);
         }},
    };
    for (const Choice& c : choices)
    {
        SCOPED_TRACE(c.name);
        // Loading sets the current program, and the edit after it gives values and a name that
        // differ from every file. The undo depth is read last, so that it counts these
        // preparations and any later step stands out.
        ASSERT_TRUE(product.loadPreset(c.currentRow));
        product.editAfterAnUndoStepOfDefaults(edited, "Edited");
        const size_t undoSteps = product.getUndoDepth();

        c.choose();
        dispatchPendingMessages();
        juce::AlertWindow* alert = editor->getPresetAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_TRUE(alert->isCurrentlyModal());
        EXPECT_EQ(alert->getDescription(), "Preset not loaded. \"garbage\" is not a Test:Product preset. The "
                                           "settings have not been changed.");
        EXPECT_EQ(product.values(), edited);
        EXPECT_EQ(product.getCurrentPresetName(), "Edited");
        // For the next button the index must stay 1: a preset that fails to load does not become
        // the current one.
        EXPECT_EQ(product.getCurrentPresetIndex(), c.currentRow) << "the host's current program";
        EXPECT_EQ(product.getUndoDepth(), undoSteps);

        alert->exitModalState(1); // its OK button
        dispatchPendingMessages();
        EXPECT_EQ(editor->getPresetAlert(), nullptr);
        EXPECT_EQ(modalCount(), 0);
    }
}

TEST_F(PresetAlertsOnDesktop, TheAlertSpeaksTheInterfaceLanguageAndClosesWithTheEditor)
{
    const juce::File german =
        juce::File(CHORALIS_SOURCE_DIR).getChildFile("resources/localization/Choralis_de.loc");
    // English comes first because the German mappings, once set, stay until TearDown.
    for (const char* language : {"en", "de"})
    {
        SCOPED_TRACE(language);
        // setCurrentMappings takes ownership of the new object, so it is not deleted here. It is
        // set before the editor is created and the alert composes its text.
        if (juce::String(language) == "de")
            juce::LocalisedStrings::setCurrentMappings(
                new juce::LocalisedStrings(german.loadFileAsString(), false));
        auto editor = openEditor();
        editor->presetMenuItemChosen(ProcessorUI::firstPresetItem + 2);
        juce::Component::SafePointer<juce::Component> alert(editor->getPresetAlert());
        ASSERT_NE(alert, nullptr);
        renderSnapshot(*alert, juce::String("preset-alert-") + language);
        // The English wording is compared in the test above; here that round only takes a picture
        // and checks the closing.
        if (juce::String(language) == "de")
        {
            // The text holds characters beyond ASCII, written as UTF-8 bytes. fromUTF8 is needed
            // because a juce::String made directly from a char pointer expects plain ASCII.
            EXPECT_EQ(alert->getDescription(),
                      juce::String::fromUTF8(
                          "Preset nicht geladen. \xe2\x80\x9egarbage\xe2\x80\x9c ist kein "
                          "Test:Product-Preset. Die Einstellungen wurden nicht ge\xc3\xa4ndert."));
        }

        editor.reset();
        // Null before any message is dispatched: the alert is deleted with its editor and not left
        // to the queue.
        EXPECT_EQ(alert, nullptr);
        dispatchPendingMessages(); // the alert's callback runs for an editor that is gone
        EXPECT_EQ(modalCount(), 0);
    }
}

} // namespace
