/*
 * Builds the about dialog in memory and checks it in two ways: by walking its child components for
 * text, bounds, fonts and colours, and by rendering it to an image and counting pixels in chosen
 * areas. The fixture makes the dark theme the default look before its tests run, so a steel look
 * can only come from the dialog itself. Labels are found by their position in the child list,
 * which makes the order of the children part of what is tested.
 */
#include "editor/AboutDialog.h"
#include "editor/DarkTheme.h"
#include "editor/SteelTheme.h"

#include "support/ComponentSnapshot.h"
#include "support/PixelProbes.h"
#include "support/ScopedDefaultLookAndFeel.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

/** The dialog's labels in the order they were added. */
std::vector<juce::Label*> labelsOf(AboutDialog& dialog)
{
    std::vector<juce::Label*> labels;
    // The cast gives null for a child that is not a label, so the OK button, the first child, is
    // skipped and index 0 is the version label.
    for (auto* child : dialog.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            labels.push_back(label);
    return labels;
}

bool isDark(juce::Colour c)
{
    // Brightness is the largest of red, green and blue, so a pixel counts as dark when all three
    // are at most 76 of 255. Alpha is ignored.
    return c.getBrightness() < 0.3f;
}

class AboutDialogTest : public ::testing::Test
{
protected:
    // In a host the editor's dark theme is the default look and serves the fonts.
    DarkTheme editorTheme;
    // Must stay below editorTheme: members are destroyed in reverse order, so the default look is
    // released while the theme still exists.
    const ScopedDefaultLookAndFeel defaultLook{editorTheme};
};

TEST_F(AboutDialogTest, ShowsNameVersionMakerAndCopyrightInItsFixedLayout)
{
    AboutDialog dialog;
    dialog.setProductName("Choralis");
    EXPECT_EQ(dialog.getBounds(), juce::Rectangle<int>(0, 0, 400, 240));
    EXPECT_NE(dynamic_cast<SteelTheme*>(&dialog.getLookAndFeel()), nullptr) << "its own steel theme";

    struct Row
    {
        const char* name;
        juce::String text;
        juce::Rectangle<int> bounds;
        int justification;
        const char* typeface; // null: the default sans-serif
        const char* style;
        float height;
    };
    const juce::String year = AboutDialog::yearOfBuildDate(__DATE__);
    // Row n is compared with label n, so the rows must keep the dialog's child order. Two rows
    // share the name "velkLabel" and only their position tells them apart.
    const Row rows[] = {
        {"versionLabel",
         "Version 1.3.1",
         {16, 112, 368, 24},
         juce::Justification::centredLeft,
         nullptr,
         "Regular",
         15.0f},
        {"copyrightLabel",
         juce::String::fromUTF8("Copyright \xc2\xa9 ") + year + " Velk Digital.\nAll rights reserved.",
         {16, 192, 256, 40},
         juce::Justification::topLeft,
         nullptr,
         "Regular",
         14.0f},
        {"velkLabel",
         "Velk Digital",
         {16, 32, 368, 32},
         juce::Justification::bottomLeft,
         "Segoe UI",
         "Bold",
         26.0f},
        {"velkLabel",
         "Choralis",
         {13, 64, 371, 48},
         juce::Justification::centredLeft,
         "Segoe UI",
         "Regular",
         48.0f},
    };
    const auto labels = labelsOf(dialog);
    // Stops the test on a mismatch, because the loop indexes rows by the number of labels and
    // would read past the end if there were more.
    ASSERT_EQ(labels.size(), std::size(rows));
    for (size_t index = 0; index < labels.size(); ++index)
    {
        const Row& row = rows[index];
        const juce::Label& label = *labels[index];
        SCOPED_TRACE(row.text);
        EXPECT_EQ(label.getName(), row.name);
        EXPECT_EQ(label.getText(), row.text);
        EXPECT_EQ(label.getBounds(), row.bounds);
        EXPECT_EQ(label.getJustificationType().getFlags(), row.justification);
        EXPECT_EQ(label.getFont().getTypefaceName(),
                  row.typeface != nullptr ? row.typeface : juce::Font::getDefaultSansSerifFontName());
        EXPECT_EQ(label.getFont().getTypefaceStyle(), row.style);
        EXPECT_FLOAT_EQ(label.getFont().getHeight(), row.height);
        EXPECT_FALSE(label.isEditableOnSingleClick() || label.isEditableOnDoubleClick());
    }

    auto* ok = dynamic_cast<juce::TextButton*>(dialog.getChildren().getFirst());
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->getName(), "okButton");
    EXPECT_EQ(ok->getButtonText(), "OK");
    EXPECT_EQ(ok->getBounds(), juce::Rectangle<int>(288, 200, 94, 24));
    EXPECT_EQ(ok->findColour(juce::TextButton::buttonColourId), juce::Colour(0xffffda73));
    EXPECT_EQ(ok->findColour(juce::TextButton::buttonOnColourId), juce::Colour(0xffffda73));
}

TEST_F(AboutDialogTest, TranslatesItsTextsAndShowsThePlaceholderWithoutAName)
{
    juce::LocalisedStrings::setCurrentMappings(new juce::LocalisedStrings(
        "language: German\n\"#NAME\" = \"(Produkt)\"\n\"Version\" = \"Fassung\"\n"
        "\"All rights reserved.\" = \"Alle Rechte vorbehalten.\"\n\"OK\" = \"Gut\"\n",
        false));
    AboutDialog dialog;
    // The mappings are process-wide, so they are reset before the second dialog is built. The
    // texts below are read after the reset and must therefore have been translated during
    // construction.
    juce::LocalisedStrings::setCurrentMappings(nullptr);

    const auto labels = labelsOf(dialog);
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0]->getText(), "Fassung 1.3.1");
    EXPECT_TRUE(labels[1]->getText().endsWith("Velk Digital.\nAlle Rechte vorbehalten."));
    EXPECT_EQ(labels[3]->getText(), "(Produkt)");
    EXPECT_EQ(dynamic_cast<juce::Button*>(dialog.getChildren().getFirst())->getButtonText(), "Gut");

    AboutDialog untranslated;
    EXPECT_EQ(labelsOf(untranslated)[3]->getText(), "#NAME");
}

TEST(AboutDialog, TakesTheYearFromTheEndOfTheBuildDate)
{
    // The last four characters are taken, whatever they are: "12345" gives "2345", and a shorter
    // text such as "" comes back whole.
    const std::pair<const char*, const char*> cases[] = {
        {"Jun 21 2021", "2021"}, {"Jan  1 2030", "2030"}, {"2024", "2024"}, {"", ""}, {"12345", "2345"},
    };
    for (const auto& [date, year] : cases)
        EXPECT_EQ(AboutDialog::yearOfBuildDate(date), year) << date;
    EXPECT_EQ(AboutDialog::yearOfBuildDate(__DATE__).length(), 4);
    EXPECT_TRUE(AboutDialog::yearOfBuildDate(__DATE__).containsOnly("0123456789"));
}

TEST_F(AboutDialogTest, DrawsTheWavesAndTheTextsOnWhite)
{
    AboutDialog dialog;
    dialog.setProductName("Choralis");
    const auto image = renderSnapshot(dialog, "about-dialog");

    EXPECT_TRUE(pixelNear(image, 4, 4, juce::Colours::white, 0)) << "white outside the waves";
    EXPECT_TRUE(pixelNear(image, 396, 236, juce::Colours::white, 0));
    const juce::Rectangle<int> waves(48, 20, 352, 100);
    EXPECT_GT(countPixelsNear(image, waves, juce::Colour(0xffcde7c8), 6) +
                  countPixelsNear(image, waves, juce::Colour(0xffe0f1e5), 6),
              5000)
        << "the logo's two waves";
    // Both wave colours meet this test, with green 26 and 17 above red. White has no difference,
    // and the yellow button has less green than red, so neither is counted.
    EXPECT_EQ(countPixels(image, {0, 120, 400, 120},
                          [](juce::Colour c) { return c.getGreen() > c.getRed() + 8 && c.getGreen() > 200; }),
              0)
        << "the waves stay in their rectangle";

    EXPECT_GT(countPixels(image, {16, 64, 200, 48}, isDark), 400) << "the product's name, large";
    EXPECT_GT(countPixels(image, {16, 32, 200, 32}, isDark), 200) << "the maker's name, bold";
    EXPECT_GT(countPixels(image, {16, 112, 150, 24}, isDark), 60) << "the version";
    EXPECT_GT(countPixels(image, {16, 192, 256, 40}, isDark), 100) << "the copyright's two lines";
    // The label covers rows 192 to 231. Two lines of 14 pixels end near 220, which leaves its last
    // ten rows without dark pixels.
    EXPECT_EQ(countPixels(image, {16, 222, 256, 10}, isDark), 0) << "both lines fit above the bottom";
    EXPECT_GT(countPixelsNear(image, {290, 202, 90, 20}, juce::Colour(0xffffda73), 60), 600)
        << "the OK button";
    EXPECT_GT(countPixels(image, {320, 204, 30, 16}, isDark), 10) << "its text";
}

} // namespace
