// Renders the themes' controls, windows and menus side by side, as an editor and the about box show
// them, into snapshots for review by eye (build/<type>/snapshots). The probes only make sure that
// each picture holds what it is meant to show.

#include "editor/DarkTheme.h"
#include "editor/EmbeddedFonts.h"
#include "editor/IconButton.h"
#include "editor/SteelTheme.h"

#include "support/ComponentSnapshot.h"
#include "support/PixelProbes.h"
#include "support/ScopedDefaultLookAndFeel.h"
#include "support/ThemePanel.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

std::unique_ptr<juce::Slider> makeKnob(double value, bool enabled = true)
{
    auto knob =
        std::make_unique<juce::Slider>(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    // The range has to come before the value. A new slider runs from 0 to 10, where 0.5 would turn
    // the knob 5 % of its way instead of half.
    knob->setRange(0.0, 1.0);
    knob->setValue(value, juce::dontSendNotification);
    knob->setEnabled(enabled);
    return knob;
}

std::unique_ptr<juce::Label> makeLabel(const juce::String& text)
{
    auto label = std::make_unique<juce::Label>(text, text);
    label->setJustificationType(juce::Justification::centred);
    return label;
}

// The toggle has no parent while it is set up, so switching it on cannot turn off others of its
// radio group. Callers therefore have to switch on just one toggle per group themselves.
std::unique_ptr<juce::ToggleButton> makeToggle(const juce::String& text, bool on, int radioGroup = 0,
                                               bool enabled = true)
{
    auto toggle = std::make_unique<juce::ToggleButton>(text);
    toggle->setToggleState(on, juce::dontSendNotification);
    toggle->setRadioGroupId(radioGroup);
    toggle->setEnabled(enabled);
    return toggle;
}

std::unique_ptr<IconButton> makeIconButton(const juce::String& name, juce::juce_wchar glyph, bool on = false)
{
    auto button = std::make_unique<IconButton>(name);
    // Callers pass a plain character code, and EmbeddedFonts::iconGlyph turns it into the icon to
    // show.
    button->setIcon(EmbeddedFonts::iconGlyph(glyph));
    button->setClickingTogglesState(true);
    button->setToggleState(on, juce::dontSendNotification);
    return button;
}

/** Places a knob with its caption below it. */
void placeKnob(ThemePanel& panel, int x, int y, const juce::String& caption, double value,
               bool enabled = true)
{
    panel.place(makeKnob(value, enabled), {x, y, 64, 64});
    // The caption box is 100 wide and starts 18 to the left, so its centre, x - 18 + 50, is the
    // knob's centre, x + 32. Knobs placed 80 apart have boxes that overlap by 20 pixels, so
    // captions should stay under 80 pixels wide.
    panel.place(makeLabel(caption), {x - 18, y + 64, 100, 20});
}

/** Fills the controls the dark theme draws into an editor-sized panel. */
void fillDarkGallery(ThemePanel& panel, DarkTheme& theme)
{
    // The callback keeps a reference to the theme and runs when the panel is painted, after this
    // function has returned, so the theme has to outlive the panel. The header is placed before
    // the buttons that lie within its area, so that they appear on top of it.
    panel.place(std::make_unique<PaintedComponent>(
                    [&theme](juce::Graphics& g, juce::Component& c)
                    {
                        // With a width of 720 the fourth argument is 420, just left of the first
                        // icon button at x = 430.
                        theme.drawProcessorHeader(g, c.getWidth(), c.getHeight(), c.getWidth() - 300,
                                                  "Velk Digital Choralis", {},
                                                  juce::Colours::transparentBlack);
                    }),
                {0, 0, 720, 40});
    panel.place(makeIconButton("undo", 0xf0e2), {430, 8, 24, 24});
    panel.place(makeIconButton("redo", 0xf01e), {458, 8, 24, 24});
    panel.place(makeIconButton("ab", 0xf0ec, true), {490, 8, 24, 24});
    panel.place(makeIconButton("copy", 0xf0c5), {518, 8, 24, 24});
    // Item ids start at 1 because a JUCE combo box uses 0 for "nothing selected".
    auto& presets = panel.place(std::make_unique<juce::ComboBox>("presets"), {550, 8, 130, 24});
    presets.addItem("Lush Pad", 1);
    presets.addItem("Classic Chorus", 2);
    presets.setSelectedId(1, juce::dontSendNotification);
    panel.place(makeIconButton("menu", 0xf0c9), {688, 8, 24, 24});

    // The frame spans x 16 to 346 and y 56 to 186. It goes in before the knobs, whose captions end
    // at y = 86 + 64 + 20 = 170, above its lower edge.
    auto& group =
        panel.place(std::make_unique<juce::GroupComponent>("modulation", "Modulation"), {16, 56, 330, 130});
    juce::ignoreUnused(group);
    placeKnob(panel, 36, 86, "Rate 0 %", 0.0);
    placeKnob(panel, 116, 86, "Depth 50 %", 0.5);
    placeKnob(panel, 196, 86, "Spread 100 %", 1.0);
    placeKnob(panel, 276, 86, "Disabled", 0.35, false);

    // This row has no text, the rows below do, so the bare switch is seen off, on and disabled as
    // well as next to a caption.
    panel.place(makeToggle({}, false), {366, 60, 40, 24});
    panel.place(makeToggle({}, true), {406, 60, 40, 24});
    panel.place(makeToggle({}, true, 0, false), {446, 60, 40, 24});
    panel.place(makeToggle("Equalizer", false), {366, 88, 140, 24});
    panel.place(makeToggle("Bypass dry", true), {366, 112, 140, 24});
    // The shared non-zero group id makes these two a radio pair, with one of them on as a real
    // editor would show it.
    panel.place(makeToggle("Low", true, 7), {520, 60, 90, 24});
    panel.place(makeToggle("High", false, 7), {520, 84, 90, 24});
    panel.place(makeToggle("Disabled", true, 0, false), {520, 112, 120, 24});

    panel.place(std::make_unique<juce::TextButton>("OK"), {366, 150, 80, 26});
    auto& on = panel.place(std::make_unique<juce::TextButton>("Link"), {452, 150, 80, 26});
    on.setToggleState(true, juce::dontSendNotification);
    // The two buttons touch at x = 580: A covers 540 to 580 and B starts there. The connected
    // edges tell the theme which sides meet, and have to match this layout if either button moves.
    auto& a = panel.place(std::make_unique<juce::TextButton>("A"), {540, 150, 40, 26});
    a.setConnectedEdges(juce::Button::ConnectedOnRight);
    a.setToggleState(true, juce::dontSendNotification);
    auto& b = panel.place(std::make_unique<juce::TextButton>("B"), {580, 150, 40, 26});
    b.setConnectedEdges(juce::Button::ConnectedOnLeft);
    auto& disabled = panel.place(std::make_unique<juce::TextButton>("Disabled"), {628, 150, 80, 26});
    disabled.setEnabled(false);

    auto& horizontal =
        panel.place(std::make_unique<juce::Slider>(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox),
                    {16, 200, 220, 30});
    horizontal.setRange(0.0, 10.0, 0.1);
    horizontal.setValue(6.0, juce::dontSendNotification);
    auto& vertical =
        panel.place(std::make_unique<juce::Slider>(juce::Slider::LinearVertical, juce::Slider::NoTextBox),
                    {250, 196, 30, 120});
    // No range is set here, so JUCE's default of 0 to 10 applies and the thumb stands at 30 %.
    vertical.setValue(3.0, juce::dontSendNotification);
    auto& withBox = panel.place(
        std::make_unique<juce::Slider>(juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight),
        {16, 236, 220, 26});
    // The step of 0.1 also sets how the text box prints the value: with one decimal, as 4.0.
    withBox.setRange(0.0, 10.0, 0.1);
    withBox.setValue(4.0, juce::dontSendNotification);

    auto& verticalBar = panel.place(std::make_unique<juce::ScrollBar>(true), {300, 196, 20, 140});
    // The limits come first because a scroll bar clips its current range to them. The second call
    // takes a start and a size, so the thumb covers 20 to 50 here and 50 to 90 in the horizontal
    // bar.
    verticalBar.setRangeLimits(0.0, 100.0);
    verticalBar.setCurrentRange(20.0, 30.0);
    auto& horizontalBar = panel.place(std::make_unique<juce::ScrollBar>(false), {16, 276, 220, 20});
    horizontalBar.setRangeLimits(0.0, 100.0);
    horizontalBar.setCurrentRange(50.0, 40.0);

    // A progress bar takes its value from its timer; these paint theirs directly.
    static double progressValue = 0.0;
    // The bar keeps a reference to its value and lives on in the panel after this function
    // returns, which is why the value is static. It stays hidden with empty bounds and only serves
    // as the component argument of drawProgressBar.
    auto& bar = panel.place(std::make_unique<juce::ProgressBar>(progressValue), {});
    bar.setVisible(false);
    // A progress outside 0 to 1, here -1, asks for the bar of unknown length. The values are
    // copied into the lambda under their own names because C++17 cannot capture structured
    // bindings directly, and because painting happens after the loop. The bar is captured by
    // reference, which works since the panel owns it.
    for (const auto& [progress, text, y] : {std::tuple{0.4, "40%", 196}, std::tuple{-1.0, "", 226}})
        panel.place(std::make_unique<PaintedComponent>(
                        [&theme, &bar, progress = progress, text = juce::String(text)](juce::Graphics& g,
                                                                                       juce::Component& c)
                        { theme.drawProgressBar(g, bar, c.getWidth(), c.getHeight(), progress, text); }),
                    {340, y, 200, 22});

    auto& combo = panel.place(std::make_unique<juce::ComboBox>("language"), {560, 196, 140, 26});
    combo.addItem("English (US)", 1);
    combo.setSelectedId(1, juce::dontSendNotification);
    // With no item selected the box shows its placeholder text, which a theme may draw differently
    // from a chosen item.
    auto& emptyCombo = panel.place(std::make_unique<juce::ComboBox>("empty"), {560, 230, 140, 26});
    emptyCombo.setTextWhenNothingSelected("Choose a language");

    // The column widths add up to the header's width, 160 + 120 + 80 = 360, so no empty stretch is
    // left at the right. Sorting forwards by column 1 makes the sort arrow appear.
    auto& header = panel.place(std::make_unique<juce::TableHeaderComponent>(), {340, 270, 360, 24});
    header.addColumn("Preset", 1, 160);
    header.addColumn("Folder", 2, 120);
    header.addColumn("Voices", 3, 80);
    header.setSortColumnId(1, true);

    auto& editor = panel.place(std::make_unique<juce::TextEditor>("search"), {340, 304, 200, 26});
    editor.setText("Chorus");
    panel.place(makeLabel("Pre-delay 12.0 ms"), {560, 304, 140, 26});

    auto& list = panel.place(std::make_unique<juce::Viewport>(), {16, 310, 270, 116});
    auto content = std::make_unique<juce::Label>("content", "A long list of presets scrolls here");
    // The content is larger than the 270 by 116 viewport in both directions, so both scroll bars
    // are needed and get drawn.
    content->setSize(600, 400);
    content->setJustificationType(juce::Justification::topLeft);
    // Passing true makes the viewport delete the label, so releasing it from the unique_ptr hands
    // over ownership and leaks nothing.
    list.setViewedComponent(content.release(), true);

    auto& tabs = panel.place(std::make_unique<juce::TabbedButtonBar>(juce::TabbedButtonBar::TabsAtTop),
                             {340, 344, 360, 30});
    // An index of -1 appends the tab, so the tabs keep the order of these calls and General is tab
    // 0.
    tabs.addTab("General", juce::Colour(0xff454954), -1);
    tabs.addTab("Meter", juce::Colour(0xff454954), -1);
    tabs.setCurrentTabIndex(0);
}

} // namespace

TEST(ThemeGallery, DarkEditorControls)
{
    // The order of these declarations matters. Locals are destroyed in reverse, so the panel and
    // its controls go first, then the scope that made the theme the default, and the theme last,
    // when nothing uses it any more.
    DarkTheme theme;
    const ScopedDefaultLookAndFeel defaultLook(theme);
    ThemePanel panel(theme, 720, 440);
    fillDarkGallery(panel, theme);
    const auto image = renderSnapshot(panel, "gallery-dark");
    // The same panel at twice the scale, 1440 by 880 pixels, shows edges and thin lines more
    // clearly. It is only written out; the probes use the image at normal size.
    writeSnapshot(panel.createComponentSnapshot(panel.getLocalBounds(), true, 2.0f), "gallery-dark@2x");

    // Row 39 is the last one of the 40-pixel header.
    EXPECT_TRUE(pixelNear(image, 300, 39, juce::Colour(0xff3e424c), 0)) << "the header's bottom line";
    // The region is the square of the first knob, the one at 0 %. Brightness above 0.6 means a
    // largest channel of at least 154, so only the lighter parts of the knob count.
    EXPECT_GT(countPixels(image, {36, 86, 64, 64}, [](juce::Colour c) { return c.getBrightness() > 0.6f; }),
              100)
        << "a knob";
}

// Calls the draw methods with each pair of highlighted and down flags instead of moving a real
// mouse, since a real button derives these flags from mouse events. The dark theme stays the
// default while the steel panel is drawn, so the steel theme reaches the drawing through the panel
// and the direct calls.
TEST(ThemeGallery, ButtonStatesOfBothThemes)
{
    // Normal, hovered and pressed, as the framework paints them while the mouse moves over a button.
    DarkTheme dark;
    const ScopedDefaultLookAndFeel defaultLook(dark);
    SteelTheme steel;
    for (auto* theme : std::initializer_list<BaseTheme*>{&dark, &steel})
    {
        const bool isDark = theme == &dark;
        ThemePanel panel(*theme, 420, 80);
        const std::pair<bool, bool> states[] = {{false, false}, {true, false}, {true, true}};
        int x = 12;
        for (const auto& [highlighted, down] : states)
        {
            // The real button stays hidden with empty bounds, because painting itself it would
            // show its own state. It only supplies text, colours and size to the draw calls made
            // by the painted component below.
            auto& button = panel.place(std::make_unique<juce::TextButton>("OK"), {});
            button.setVisible(false);
            auto& toggle = panel.place(std::make_unique<juce::ToggleButton>(), {});
            toggle.setVisible(false);
            toggle.setToggleState(true, juce::dontSendNotification);
            // Only the steel toggle gets a caption; the dark one is drawn as a bare switch.
            if (!isDark)
                toggle.setButtonText("On");
            panel.place(std::make_unique<PaintedComponent>(
                            [theme, &button, highlighted = highlighted, down = down](juce::Graphics& g,
                                                                                     juce::Component& c)
                            {
                                // The size has to be set before drawing, as drawButtonBackground
                                // is given no width or height and takes them from the button. The
                                // toggle below is handled in the same way.
                                button.setSize(c.getWidth(), c.getHeight());
                                theme->drawButtonBackground(
                                    g, button, button.findColour(juce::TextButton::buttonColourId),
                                    highlighted, down);
                                theme->drawButtonText(g, button, highlighted, down);
                            }),
                        {x, 12, 80, 26});
            panel.place(std::make_unique<PaintedComponent>(
                            [theme, &toggle, highlighted = highlighted, down = down](juce::Graphics& g,
                                                                                     juce::Component& c)
                            {
                                toggle.setSize(c.getWidth(), c.getHeight());
                                theme->drawToggleButton(g, toggle, highlighted, down);
                            }),
                        {x, 46, 80, 24});
            // The columns start at 12, 148 and 284. The last one ends at 364, inside the panel's
            // 420 pixels.
            x += 136;
        }
        renderSnapshot(panel, isDark ? "gallery-dark-button-states" : "gallery-steel-button-states");
    }
}

TEST(ThemeGallery, DarkMenus)
{
    DarkTheme theme;
    const ScopedDefaultLookAndFeel defaultLook(theme);
    const int itemHeight = 24;
    // The menu is 8 * 24 + 12 = 204 pixels high. Drawing starts at y = 6; the section header, six
    // items and the 8-pixel separator then end at 6 + 7 * 24 + 8 = 182, so the rows fit with some
    // room below.
    const auto image =
        renderDrawing(240, 8 * itemHeight + 12, "gallery-dark-menu",
                      [&](juce::Graphics& g)
                      {
                          theme.drawPopupMenuBackground(g, 240, 8 * itemHeight + 12);
                          int y = 6;
                          // Draws one row and moves y down by its height, so the order of the
                          // calls is the order on screen. The flags are not in the order of
                          // drawPopupMenuItem: here active comes last, there it comes right after
                          // the separator flag.
                          const auto item = [&](const juce::String& text, bool highlighted, bool ticked,
                                                bool subMenu, bool active, const juce::String& shortcut = {})
                          {
                              theme.drawPopupMenuItem(g, {0, y, 240, itemHeight}, false, active, highlighted,
                                                      ticked, subMenu, text, shortcut, nullptr, nullptr);
                              y += itemHeight;
                          };
                          theme.drawPopupMenuSectionHeader(g, {0, y, 240, itemHeight}, "Factory presets");
                          y += itemHeight;
                          item("Classic Chorus", false, true, false, true);
                          item("Lush Pad", true, false, false, true);
                          item("Doubling", false, false, true, true);
                          // The first flag makes this a separator. It is 8 pixels high instead of
                          // a full row, so it bypasses the helper and moves y itself.
                          theme.drawPopupMenuItem(g, {0, y, 240, 8}, true, true, false, false, false, {}, {},
                                                  nullptr, nullptr);
                          y += 8;
                          item("Copy settings", false, false, false, true, "Ctrl+C");
                          // The only inactive row, to show how a command that cannot be used
                          // looks, shortcut included.
                          item("Paste settings", false, false, false, false, "Ctrl+V");
                          item("About Choralis", false, false, false, true);
                      });
    // This point lies in the 6-pixel strip above the first row, where only the menu's background
    // is painted.
    EXPECT_TRUE(pixelNear(image, 2, 2, juce::Colour(0xff31343c), 0));
    // Two rows, the section header and the ticked item, come before the highlighted one, so it
    // starts at 6 + 2 * 24 = 54. At least 1001 of its 5760 pixels have to be near the accent
    // colour, which leaves room for the text and any margins. Adding a row above it means changing
    // this region.
    EXPECT_GT(countPixelsNear(image, {0, 6 + 2 * itemHeight, 240, itemHeight}, juce::Colour(0xffeeac18), 4),
              1000)
        << "the highlighted row";

    // The bar has no menu model and is never shown; the draw methods just need a component to be
    // called with.
    juce::MenuBarComponent menuBar;
    menuBar.setLookAndFeel(&theme);
    renderDrawing(240, 24, "gallery-dark-menubar",
                  [&](juce::Graphics& g)
                  {
                      theme.drawMenuBarBackground(g, 240, 24, false, menuBar);
                      theme.drawMenuBarItem(g, 60, 24, 0, "File", true, false, true, menuBar);
                      // An item is drawn from its own origin, so the origin moves by the width of
                      // the first item to put the second one beside it.
                      g.setOrigin(60, 0);
                      theme.drawMenuBarItem(g, 60, 24, 1, "Edit", false, false, true, menuBar);
                  });
    menuBar.setLookAndFeel(nullptr);
}

TEST(ThemeGallery, DarkDocumentWindow)
{
    DarkTheme theme;
    const ScopedDefaultLookAndFeel defaultLook(theme);
    // The last argument keeps the window off the desktop, so no native window is made and it can
    // be painted like any other component, even without a display.
    juce::DocumentWindow window("Preferences", theme.findColour(juce::ResizableWindow::backgroundColourId),
                                juce::DocumentWindow::allButtons, false);
    window.setLookAndFeel(&theme);
    window.setSize(420, 160);
    const auto image = renderSnapshot(window, "gallery-dark-window");
    // The window lets go of the theme while both still exist; the image is already taken, so the
    // probe below is not affected.
    window.setLookAndFeel(nullptr);
    EXPECT_TRUE(pixelNear(image, 60, 2, juce::Colour(0xff3e424c), 0)) << "a flat title bar";
}

TEST(ThemeGallery, DarkAlertBox)
{
    // An alert window is a desktop window, which a headless test cannot make; this stands in for its
    // content: the theme's alert colours and fonts and its buttons.
    DarkTheme theme;
    const ScopedDefaultLookAndFeel defaultLook(theme);
    ThemePanel panel(theme, 380, 150);
    panel.place(std::make_unique<PaintedComponent>(
                    [&theme](juce::Graphics& g, juce::Component& c)
                    {
                        // Fills the whole component first, since the text and the probe at the
                        // left margin rely on the alert's background colour being there.
                        g.fillAll(theme.findColour(juce::AlertWindow::backgroundColourId));
                        g.setColour(theme.findColour(juce::AlertWindow::textColourId));
                        g.setFont(theme.getAlertWindowTitleFont());
                        g.drawText("Delete preset", 20, 16, c.getWidth() - 40, 24,
                                   juce::Justification::centred);
                        g.setFont(theme.getAlertWindowMessageFont());
                        // The message may wrap onto two lines within 340 by 40 pixels; beyond that
                        // JUCE squeezes the text and finally shortens it.
                        g.drawFittedText("Do you want to delete the preset \"Lush Pad\"?", 20, 48,
                                         c.getWidth() - 40, 40, juce::Justification::centred, 2);
                    }),
                {0, 0, 380, 150});
    // The pair is centred in the box: the buttons span 100 to 280, whose middle is 190, half of
    // 380.
    panel.place(std::make_unique<juce::TextButton>("Delete"), {100, 104, 80, 28});
    panel.place(std::make_unique<juce::TextButton>("Cancel"), {200, 104, 80, 28});
    const auto image = renderSnapshot(panel, "gallery-dark-alert");
    // The text starts at x = 20 and the buttons at x = 100, so this point at the left shows
    // nothing but the background.
    EXPECT_TRUE(pixelNear(image, 4, 75, juce::Colour(0xff454954), 0));
}

TEST(ThemeGallery, SteelAboutBoxControls)
{
    DarkTheme dark;
    // The dark theme is the default here, as it is for the rest of an editor, so a control that
    // fell back to the default instead of the panel's theme would stand out in the snapshot.
    const ScopedDefaultLookAndFeel defaultLook(dark);
    SteelTheme theme;
    ThemePanel panel(theme, 400, 300);
    panel.place(std::make_unique<PaintedComponent>(
                    [&theme](juce::Graphics& g, juce::Component& c)
                    { theme.drawProcessorHeader(g, c.getWidth(), c.getHeight(), 0, "Choralis", {}, {}); }),
                {0, 0, 400, 40});
    auto& maker = panel.place(std::make_unique<juce::Label>("velkLabel", "Velk Digital"), {16, 52, 368, 32});
    maker.setFont(juce::Font("Segoe UI", "Bold", 26.0f));
    // Both labels end at x = 384, since 16 + 368 and 13 + 371 are equal; the larger text merely
    // starts 3 pixels further left.
    auto& product = panel.place(std::make_unique<juce::Label>("velkLabel", "Choralis"), {13, 84, 371, 48});
    product.setFont(juce::Font("Segoe UI", "Regular", 48.0f));
    panel.place(std::make_unique<juce::Label>("version", "Version 1.3.1"), {16, 132, 200, 20});

    panel.place(makeToggle("Show tooltips", true), {16, 160, 150, 24});
    panel.place(makeToggle("Disabled", false, 0, false), {16, 184, 150, 24});
    panel.place(makeToggle("Left", true, 3), {180, 160, 90, 24});
    panel.place(makeToggle("Right", false, 3), {180, 184, 90, 24});
    placeKnob(panel, 300, 150, "Knob", 0.7);
    auto& slider =
        panel.place(std::make_unique<juce::Slider>(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox),
                    {16, 220, 200, 24});
    // Within the default range of 0 to 10 this is 70 %, the same share as the knob above at 0.7 of
    // its 0 to 1.
    slider.setValue(7.0, juce::dontSendNotification);
    auto& ok = panel.place(std::make_unique<juce::TextButton>("OK"), {304, 258, 80, 28});
    juce::ignoreUnused(ok);
    auto& pressed = panel.place(std::make_unique<juce::TextButton>("On"), {216, 258, 80, 28});
    // This sets the lasting on state, not the look while the mouse holds the button down, which
    // the button states test draws.
    pressed.setToggleState(true, juce::dontSendNotification);
    panel.place(std::make_unique<juce::GroupComponent>("group", "Group"), {16, 250, 180, 46});

    const auto image = renderSnapshot(panel, "gallery-steel");
    writeSnapshot(panel.createComponentSnapshot(panel.getLocalBounds(), true, 2.0f), "gallery-steel@2x");
    // The point lies near the header's top left corner. An exact match shows that the bar is plain
    // white there and not the panel's background.
    EXPECT_TRUE(pixelNear(image, 5, 5, juce::Colours::white, 0)) << "the white header bar";
}
