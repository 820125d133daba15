/*
 * Checks that the editor theme is shared and lives exactly as long as some reference to it does.
 * Nested scopes create and drop references, and the tests look at the theme pointer, the live
 * count and JUCE's default look and feel around them.
 */
#include "plugin/host/SharedEditorTheme.h"
#include "editor/DarkTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

TEST(SharedEditorTheme, FirstReferenceCreatesTheThemeAndTheLastDeletesIt)
{
    // Needs a process with no live reference, so one left over from another test stops this one
    // here.
    ASSERT_EQ(velk::SharedEditorTheme::getLiveCount(), 0);
    EXPECT_EQ(velk::SharedEditorTheme::getTheme(), nullptr);
    {
        auto first = std::make_unique<velk::SharedEditorTheme::Reference>();
        DarkTheme* theme = velk::SharedEditorTheme::getTheme();
        ASSERT_NE(theme, nullptr);
        {
            const velk::SharedEditorTheme::Reference second;
            EXPECT_EQ(velk::SharedEditorTheme::getTheme(), theme) << "one theme for every instance";
        }
        EXPECT_EQ(velk::SharedEditorTheme::getTheme(), theme) << "kept while a reference lives";
    }
    EXPECT_EQ(velk::SharedEditorTheme::getTheme(), nullptr);
    EXPECT_EQ(velk::SharedEditorTheme::getLiveCount(), 0);
}

TEST(SharedEditorTheme, StopsBeingTheDefaultLookAndFeelBeforeItIsDeleted)
{
    // Declared first, so JUCE's GUI outlives the reference and the font lookups.
    const juce::ScopedJuceInitialiser_GUI gui;
    // Builds a new font on each call, so the name reflects the look and feel that is the default
    // at that moment.
    const auto sansSerifName = [] { return juce::Font(14.0f).getTypefacePtr()->getName(); };
    {
        const velk::SharedEditorTheme::Reference reference;
        // As the editor does when it opens.
        velk::SharedEditorTheme::makeDefault();
        ASSERT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), velk::SharedEditorTheme::getTheme());
        EXPECT_EQ(sansSerifName(), "Roboto");
    }
    EXPECT_EQ(dynamic_cast<DarkTheme*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    EXPECT_NE(sansSerifName(), "Roboto") << "fonts no longer resolve through the deleted theme";
}
