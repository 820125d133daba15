/*
 * Checks a DarkTheme by asking it questions directly: colours by id, typefaces for fonts, sizes,
 * and the buttons and curve colours it makes. Each test builds its own theme, so a colour changed
 * in one does not reach another, and components such as sliders and labels are made only as
 * arguments, never put on the desktop. Most checks walk a table of inputs and expected answers,
 * printing the row in the failure message. The typeface tests also compare against EmbeddedFonts,
 * whose faces are shared rather than belonging to one theme.
 */
#include "editor/DarkTheme.h"
#include "displays/Axis.h"
#include "displays/CurveEditor.h"
#include "displays/EqualizerCurveEditor.h"
#include "displays/LevelMeter.h"
#include "editor/EmbeddedFonts.h"
#include "editor/IconButton.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// One expected colour. The value is written out as a literal rather than computed from the
// palette, so a change in either the palette or a derivation shows up as a mismatch.
struct ColourRow
{
    int id;
    // Alpha is in the top byte, then red, green and blue: 0x26eeac18 is the accent 0xeeac18 with
    // alpha 38 of 255.
    juce::uint32 argb;
    // Used only in the failure message, since a bare colour id would not tell which row failed.
    const char* name;
};

// Every colour the dark theme sets, derived ones with the values they derive to.
const ColourRow darkColours[] = {
    {BaseTheme::textColourId, 0xffc3c6cc, "text"},
    {BaseTheme::contrastColourId, 0xff000000, "contrast"},
    {BaseTheme::accentColourId, 0xffeeac18, "accent"},
    {BaseTheme::panelColourId, 0xff454954, "panel"},
    {LevelMeter::backgroundColourId, 0xff16161c, "meter background"},
    {LevelMeter::warningColourId, 0xffffde6f, "meter warning"},
    {LevelMeter::overColourId, 0xffcd5c5c, "meter over"},
    {LevelMeter::normalColourId, 0xff40d040, "meter normal"},
    {Axis::tickColourId, 0xffc3c6cc, "axis tick"},
    {Axis::textColourId, 0xffc3c6cc, "axis text"},
    {CurveEditor::backgroundColourId, 0xff232429, "curve background"},
    {CurveEditor::frameColourId, 0xff4c4c4c, "curve frame: white at brightness 0.3"},
    {CurveEditor::gridColourId, 0xff4c4c4c, "curve grid"},
    {CurveEditor::markerColourId, 0xffffffff, "curve marker"},
    {EqualizerCurveEditor::bandCurveColourId, 0xffffffff, "equaliser band curve"},
    {EqualizerCurveEditor::curveColourId, 0x26eeac18, "equaliser curve: accent at alpha 0.15"},
    {juce::Label::textColourId, 0xffffffff, "Label text"},
    {juce::Label::backgroundWhenEditingColourId, 0xffc3c6cc, "Label editing background"},
    {juce::Label::textWhenEditingColourId, 0xff000000, "Label editing text"},
    {juce::Slider::thumbColourId, 0xffc3c6cc, "Slider thumb"},
    {juce::Slider::rotarySliderFillColourId, 0xffeeac18, "Slider fill"},
    {juce::Slider::textBoxHighlightColourId, 0xffeeac18, "Slider text box highlight"},
    {juce::Slider::textBoxBackgroundColourId, 0xffc3c6cc, "Slider text box background"},
    {juce::Slider::textBoxOutlineColourId, 0x33c3c6cc, "Slider text box outline: text, alpha × 0.2"},
    {juce::TextButton::buttonColourId, 0xffc3c6cc, "TextButton"},
    {juce::TextButton::buttonOnColourId, 0xffeeac18, "TextButton on"},
    {juce::DrawableButton::backgroundColourId, 0x00000000, "DrawableButton background"},
    {juce::DrawableButton::backgroundOnColourId, 0x1affffff, "DrawableButton background on: white at 0.1"},
    {juce::DrawableButton::textColourId, 0xffffffff, "DrawableButton text"},
    {juce::DrawableButton::textColourOnId, 0xffffffff, "DrawableButton text on"},
    {juce::TextEditor::backgroundColourId, 0xffc3c6cc, "TextEditor background"},
    {juce::TextEditor::highlightColourId, 0xffeeac18, "TextEditor highlight"},
    {juce::TextEditor::focusedOutlineColourId, 0xffeeac18, "TextEditor focused outline"},
    {juce::ComboBox::buttonColourId, 0xffeeac18, "ComboBox button"},
    {juce::ComboBox::backgroundColourId, 0xffc3c6cc, "ComboBox background"},
    {juce::ListBox::backgroundColourId, 0xff16161c, "ListBox background"},
    {juce::ListBox::textColourId, 0xffffffff, "ListBox text"},
    {juce::ToggleButton::textColourId, 0xffffffff, "ToggleButton text"},
    {juce::GroupComponent::outlineColourId, 0x10ffffff, "GroupComponent outline"},
    {juce::GroupComponent::textColourId, 0xffffffff, "GroupComponent text"},
    {juce::PopupMenu::highlightedTextColourId, 0xffffffff, "PopupMenu highlighted text"},
    {juce::PopupMenu::headerTextColourId, 0xffffffff, "PopupMenu header text"},
    {juce::PopupMenu::highlightedBackgroundColourId, 0xffeeac18, "PopupMenu highlighted background"},
    {juce::PopupMenu::backgroundColourId, 0xff31343c, "PopupMenu background: panel darkened by 0.4"},
    {juce::PopupMenu::textColourId, 0xffffffff, "PopupMenu text"},
    {juce::Toolbar::backgroundColourId, 0xffc3c6cc, "Toolbar background"},
    {juce::Toolbar::buttonMouseOverBackgroundColourId, 0x99eeac18, "Toolbar hover: accent at 0.6"},
    {juce::Toolbar::buttonMouseDownBackgroundColourId, 0xffeeac18, "Toolbar down"},
    {juce::AlertWindow::backgroundColourId, 0xff454954, "AlertWindow background"},
    {juce::AlertWindow::textColourId, 0xffffffff, "AlertWindow text"},
    {juce::DocumentWindow::textColourId, 0xffffffff, "DocumentWindow text"},
    {juce::ProgressBar::backgroundColourId, 0xff454954, "ProgressBar background"},
    {juce::ProgressBar::foregroundColourId, 0xffeeac18, "ProgressBar foreground"},
    {juce::TreeView::backgroundColourId, 0xff16161c, "TreeView background"},
    {juce::TreeView::linesColourId, 0xffc3c6cc, "TreeView lines"},
    {juce::TreeView::dragAndDropIndicatorColourId, 0xffeeac18, "TreeView drop indicator"},
    {juce::TreeView::selectedItemBackgroundColourId, 0xffeeac18, "TreeView selection"},
    {juce::TabbedButtonBar::tabOutlineColourId, 0xff373a43, "tab outline: panel brightness × 0.8"},
    {juce::TabbedButtonBar::tabTextColourId, 0xffffffff, "tab text"},
    {juce::TabbedButtonBar::frontOutlineColourId, 0xffeeac18, "front tab outline"},
    {juce::TabbedButtonBar::frontTextColourId, 0xffeeac18, "front tab text"},
    {juce::PropertyComponent::backgroundColourId, 0xff454954, "PropertyComponent background"},
    {juce::PropertyComponent::labelTextColourId, 0xffffffff, "PropertyComponent label"},
    {juce::ScrollBar::backgroundColourId, 0x26ffffff, "ScrollBar background: white at 0.15"},
    {juce::ScrollBar::thumbColourId, 0xffc3c6cc, "ScrollBar thumb"},
    {juce::ResizableWindow::backgroundColourId, 0xff3e424c, "window background: panel darkened by 0.1"},
};

// Builds the request that the typeface tests pass to getTypefaceForFont. The height is fixed at 14
// because those tests look only at the face that comes back, not at its size.
juce::Font fontNamed(const juce::String& name, const juce::String& style)
{
    return juce::Font(name, style, 14.0f);
}

} // namespace

// Compares with EXPECT rather than ASSERT, so one wrong colour does not hide the rows after it. A
// colour added to the theme is covered only once it has a row in darkColours.
TEST(DarkTheme, SetsThePaletteAndEveryDerivedColour)
{
    DarkTheme theme;
    for (const auto& row : darkColours)
        EXPECT_EQ(theme.findColour(row.id).getARGB(), row.argb) << row.name;
}

// Derived colours are worked out once and stored under their own ids, so setColour on the accent
// touches that single entry. After the accent turns red, the slider fill is still 0xffeeac18 and
// the equaliser curve still has the old accent at alpha 38, which is 255 × 0.15 = 38.25 rounded.
// Code that wants a new accent everywhere has to set the dependent ids too.
TEST(DarkTheme, DerivedColoursKeepTheirValuesWhenThePaletteChangesLater)
{
    DarkTheme theme;
    theme.setColour(BaseTheme::accentColourId, juce::Colours::red);
    EXPECT_EQ(theme.findColour(juce::Slider::rotarySliderFillColourId).getARGB(), 0xffeeac18u);
    EXPECT_EQ(theme.findColour(EqualizerCurveEditor::curveColourId).getARGB(), 0x26eeac18u);
}

TEST(DarkTheme, ServesTheDefaultSansSerifFontAndSegoeUiFromTheEmbeddedRobotoFaces)
{
    DarkTheme theme;
    // The framework's placeholder name for the default sans-serif font, not the name of an
    // installed family; fonts created without a name carry it.
    const auto sans = juce::Font::getDefaultSansSerifFontName();
    struct Row
    {
        juce::String name;
        juce::String style;
        juce::String expectedStyle;
    };
    // Only a regular and a bold face are embedded, so slant is dropped and weight decides: "Bold
    // Italic" gets the bold face and "Italic" the regular one. "Segoe UI" follows the same rule as
    // the default name.
    const Row rows[] = {
        {sans, "Regular", "Regular"},      {sans, "Bold", "Bold"},       {sans, "Bold Italic", "Bold"},
        {sans, "Italic", "Regular"},       {"Segoe UI", "Bold", "Bold"}, {"Segoe UI", "Regular", "Regular"},
        {"Segoe UI", "Italic", "Regular"},
    };
    for (const auto& row : rows)
    {
        const auto typeface = theme.getTypefaceForFont(fontNamed(row.name, row.style));
        // Stops the test here on null, because the next lines dereference the typeface.
        ASSERT_NE(typeface, nullptr) << row.name << " " << row.style;
        EXPECT_EQ(typeface->getName(), "Roboto") << row.name << " " << row.style;
        EXPECT_EQ(typeface->getStyle(), row.expectedStyle) << row.name << " " << row.style;
    }

    // The faces are made once and shared by every lookup.
    EXPECT_EQ(theme.getTypefaceForFont(fontNamed(sans, "Bold")), EmbeddedFonts::robotoBold());
    // These pointers compare by address, so equality means the very same object, not merely
    // another face called Roboto.
    EXPECT_EQ(theme.getTypefaceForFont(fontNamed("Segoe UI", "Regular")), EmbeddedFonts::robotoRegular());
}

// Any face except the embedded ones is accepted. The test does not ask for the name "DejaVu Sans",
// so it also passes on a machine without that font, where the framework substitutes another, as
// long as the substitute is not called Roboto.
TEST(DarkTheme, LeavesOtherNamedFontsToTheFramework)
{
    DarkTheme theme;
    const auto typeface = theme.getTypefaceForFont(fontNamed("DejaVu Sans", "Bold"));
    ASSERT_NE(typeface, nullptr);
    EXPECT_NE(typeface, EmbeddedFonts::robotoBold());
    EXPECT_NE(typeface->getName(), "Roboto");
}

TEST(DarkTheme, ChoosesFontHeights)
{
    DarkTheme theme;
    juce::TextButton button("b");
    // The button font follows the button's height only up to a point: 20 pixels give 12, but 40
    // give 15 rather than the 24 that the same proportion would yield. 15 is also the height of
    // the popup menu and menu bar fonts.
    EXPECT_FLOAT_EQ(theme.getTextButtonFont(button, 20).getHeight(), 12.0f);
    EXPECT_FLOAT_EQ(theme.getTextButtonFont(button, 40).getHeight(), 15.0f);
    EXPECT_FLOAT_EQ(theme.getPopupMenuFont().getHeight(), 15.0f);
    juce::MenuBarComponent menuBar;
    EXPECT_FLOAT_EQ(theme.getMenuBarFont(menuBar, 0, "File").getHeight(), 15.0f);

    juce::Label label;
    // 19 and bold differ from every other height checked here (12, 14, 15 and 24), so a theme that
    // answered with a fixed font instead of the label's own would be caught.
    label.setFont(juce::Font(19.0f, juce::Font::bold));
    const auto labelFont = theme.getLabelFont(label);
    EXPECT_FLOAT_EQ(labelFont.getHeight(), 19.0f);
    EXPECT_TRUE(labelFont.isBold());

    EXPECT_FLOAT_EQ(theme.getTitleFont().getHeight(), 24.0f);
    EXPECT_TRUE(theme.getTitleFont().isBold());
    EXPECT_FLOAT_EQ(theme.getDefaultFontHeight(), 14.0f);
    EXPECT_FLOAT_EQ(theme.getFontScale(), 1.0f);
}

TEST(DarkTheme, AnswersTheCurveAndTitleQuestions)
{
    DarkTheme theme;
    EXPECT_EQ(theme.getInnerShadowColour().getARGB(), 0x32000000u);
    EXPECT_FLOAT_EQ(theme.getCurveLineThickness(), 1.5f);
    // An empty title takes no width at all, with no padding added; the exact width of a real title
    // depends on the font, so only its sign is checked below.
    EXPECT_FLOAT_EQ(theme.getTitleWidth({}), 0.0f);
    EXPECT_GT(theme.getTitleWidth("Choralis"), 0.0f);

    struct Row
    {
        juce::uint32 curve;
        juce::uint32 line;
        juce::uint32 fill;
    };
    // Alpha × 0.5 and × 0.2, to the nearest integer with ties to even: 255 → 128 and 51; 153 → 76
    // (76.5) and 31 (30.6).
    const Row rows[] = {{0xff3080c0, 0x803080c0, 0x333080c0},
                        {0x003080c0, 0x003080c0, 0x003080c0},
                        {0x99ffffff, 0x4cffffff, 0x1fffffff}};
    for (const auto& row : rows)
    {
        // Declared inside the loop so that each row starts from transparent black, 0x00000000.
        // Even the fully transparent row expects 0x003080c0, with the colour channels kept, so an
        // output that getCurveFillColours left unwritten would fail.
        juce::Colour line;
        juce::Colour fill;
        theme.getCurveFillColours(juce::Colour(row.curve), line, fill);
        EXPECT_EQ(line.getARGB(), row.line) << std::hex << row.curve;
        EXPECT_EQ(fill.getARGB(), row.fill) << std::hex << row.curve;
    }
}

TEST(DarkTheme, MakesIconButtonsForTheThreeWindowButtonsOnly)
{
    DarkTheme theme;
    struct Row
    {
        int type;
        const char* name;
        juce::juce_wchar glyph;
    };
    // The framework's button types are bit flags: minimise is 1, maximise 2 and close 4. So 3 and
    // 7 are combinations, which name no single button and must give null. A null name in a row
    // marks that expectation.
    const Row rows[] = {{juce::DocumentWindow::closeButton, "close", 0xf00d},
                        {juce::DocumentWindow::minimiseButton, "minimize", 0xf068},
                        {juce::DocumentWindow::maximiseButton, "maximize", 0xf096},
                        {3, nullptr, 0},
                        {7, nullptr, 0}};
    for (const auto& row : rows)
    {
        // The factory returns a raw pointer that the caller owns; the unique_ptr frees the button
        // at the end of each turn, including the early continue.
        std::unique_ptr<juce::Button> button(theme.createDocumentWindowButton(row.type));
        if (row.name == nullptr)
        {
            EXPECT_EQ(button, nullptr) << row.type;
            continue;
        }
        // Borrowed from the unique_ptr above and valid only for this turn. The cast is needed for
        // the members that juce::Button lacks, and it gives null if the theme made another kind of
        // button.
        auto* iconButton = dynamic_cast<IconButton*>(button.get());
        ASSERT_NE(iconButton, nullptr) << row.type;
        EXPECT_EQ(iconButton->getName(), row.name);
        EXPECT_EQ(iconButton->styleFlags, IconButton::noBackgroundStyle);
        EXPECT_GT(iconButton->getIdealWidth(12), 0) << "a glyph of the icon font: " << row.name;
        // The same values as the "text" and "accent" rows of darkColours: text colour while off,
        // accent while on.
        EXPECT_EQ(iconButton->findColour(juce::TextButton::textColourOffId).getARGB(), 0xffc3c6ccu);
        EXPECT_EQ(iconButton->findColour(juce::TextButton::textColourOnId).getARGB(), 0xffeeac18u);
    }
}

TEST(DarkTheme, ShowsScrollBarButtonsAndKeepsMenuBarsAndScrollBarsAtTheirSizes)
{
    DarkTheme theme;
    EXPECT_TRUE(theme.areScrollbarButtonsVisible());
    EXPECT_EQ(theme.getDefaultScrollbarWidth(), 20);
    EXPECT_EQ(theme.getDefaultMenuBarHeight(), 24);

    juce::Slider slider;
    // The expected radii fit half the shorter side, rounded down and limited to 12, plus 2. A 200
    // × 40 slider gives 20, limited to 12, so 14; 200 × 10 gives 5 + 2 = 7; 9 × 200 gives 4 + 2 =
    // 6; and an empty slider still gets 2.
    const std::pair<juce::Rectangle<int>, int> rows[] = {
        {{0, 0, 200, 40}, 14}, {{0, 0, 200, 10}, 7}, {{0, 0, 9, 200}, 6}, {{0, 0, 0, 0}, 2}};
    for (const auto& [bounds, radius] : rows)
    {
        // Only the bounds change between rows; the slider keeps its default horizontal style, so
        // the tall 9 × 200 row shows that the width counts even then.
        slider.setBounds(bounds);
        EXPECT_EQ(theme.getSliderThumbRadius(slider), radius) << bounds.toString();
    }
}
