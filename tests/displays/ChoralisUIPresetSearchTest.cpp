// The preset search of the product editor as a user sees it: the list hanging over the editor, its
// rows drawn, in the interface language.

#include "editor/BaseTheme.h"
#include "editor/ProcessorHeaderComponent.h"

#include "support/ChoralisEditorFixture.h"
#include "support/ComponentSnapshot.h"
#include "support/MessageDispatch.h"
#include "support/PixelProbes.h"

#include <gtest/gtest.h>

namespace
{

/** The product's German texts as the framework's mappings while it lives. */
struct ScopedGermanTexts
{
    ScopedGermanTexts()
    {
        const juce::File file =
            juce::File(CHORALIS_SOURCE_DIR).getChildFile("resources/localization/Choralis_de.loc");
        juce::LocalisedStrings::setCurrentMappings(
            new juce::LocalisedStrings(file.loadFileAsString(), false));
    }
    ~ScopedGermanTexts() { juce::LocalisedStrings::setCurrentMappings(nullptr); }
    ScopedGermanTexts(const ScopedGermanTexts&) = delete;
    ScopedGermanTexts& operator=(const ScopedGermanTexts&) = delete;
};

TEST(ChoralisUIPresetSearch, FindsAFactoryPresetByItsShownOrItsFileNameAndDrawsItOverTheEditor)
{
    const ScopedGermanTexts german;
    ChoralisEditorFixture fixture;
    juce::File(CHORALIS_SOURCE_DIR)
        .getChildFile("resources/presets")
        .copyDirectoryTo(fixture.folders.factoryFolder());
    fixture.processor.rebuildPresetTree(nullptr);
    auto& editor = fixture.editor();
    editor.setSize(720, 440);
    auto& header = fixture.child<ProcessorHeaderComponent>("header");

    for (auto* child : header.getChildren())
        if (child->getName() == "searchPresetButton")
            dynamic_cast<juce::Button&>(*child).triggerClick();
    dispatchPendingMessages();
    ASSERT_TRUE(header.isSearching());
    juce::ListBox* const list = header.getSearchResultsList();
    ASSERT_NE(list, nullptr);

    // "Lush Pad" is shown as "Üppige Fläche": found by either name, listed under the shown one.
    for (const char* text : {"Pad", "lush", "Fläche"})
    {
        header.getSearchField().setText(juce::String::fromUTF8(text), true);
        dispatchPendingMessages();
        ASSERT_EQ(header.getSearchResults().size(), 1u) << text;
        EXPECT_EQ(header.getSearchResults()[0].name, juce::String::fromUTF8("Üppige Fläche")) << text;
        EXPECT_TRUE(header.getSearchResults()[0].path.endsWith("Lush Pad.xml")) << text;
        EXPECT_EQ(list->getModel()->getNumRows(), 1) << text;
    }

    // The list hangs over the equaliser display with its row drawn: light text on the first row,
    // the panel colour below it.
    const juce::Image image = renderSnapshot(editor, "choralis-search-de-pad");
    const juce::Rectangle<int> listArea = list->getBounds();
    const juce::Rectangle<int> firstRow = listArea.withHeight(list->getRowHeight());
    const int lightPixels =
        countPixels(image, firstRow, [](juce::Colour c) { return c.getBrightness() > 0.8f; });
    EXPECT_GT(lightPixels, 30) << "the row's text";
    const juce::Colour panel = fixture.theme.findColour(BaseTheme::panelColourId);
    const juce::Rectangle<int> belowRows = listArea.withTrimmedTop(3 * list->getRowHeight()).reduced(2);
    EXPECT_EQ(countPixelsNear(image, belowRows, panel, 3), belowRows.getWidth() * belowRows.getHeight())
        << "the list covers the editor below its rows";
}

} // namespace
