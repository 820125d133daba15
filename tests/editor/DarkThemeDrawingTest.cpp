// What a user sees of the dark theme's drawing, probed at known pixels of rendered snapshots.

#include "editor/DarkTheme.h"
#include "editor/ThemeDrawing.h"

#include "support/ComponentSnapshot.h"
#include "support/PixelProbes.h"
#include "support/ScopedDefaultLookAndFeel.h"
#include "support/ThemePanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{

const juce::Colour accent(0xffeeac18);

bool isAmber(juce::Colour c)
{
    // The accent itself (238, 172, 24) passes. White and light greys fail on blue, and the
    // header's yellow 0xffffde6f fails on green, which is 222.
    return c.getRed() > 170 && c.getGreen() > 110 && c.getGreen() < 200 && c.getBlue() < 90;
}

/** A point at a radius and a framework angle (clockwise from twelve o'clock) around a centre. */
juce::Point<int> onCircle(juce::Point<float> centre, float radius, float angle)
{
    // Sine goes to x and cosine is subtracted from y because angles start at twelve o'clock and y
    // grows downwards. Rounding down picks the pixel that contains the point: radius 25.2 at angle
    // 0 around (40, 40) is (40, 14.8), so pixel (40, 14).
    return {static_cast<int>(std::floor(centre.x + radius * std::sin(angle))),
            static_cast<int>(std::floor(centre.y - radius * std::cos(angle)))};
}

// The colour expected at p when a translucent colour is painted once over what the background
// shows there. Comparing with the bare colour would fail wherever the panel shines through.
juce::Colour over(const juce::Image& background, juce::Point<int> p, juce::Colour colour)
{
    return background.getPixelAt(p.x, p.y).overlaidWith(colour);
}

// One rotary slider on a themed panel, together with a picture of the same panel without it, from
// which the tests work out blended colours. The slider reference comes from panel.place() in the
// initialiser list, so panel must stay declared before slider.
class Knob
{
public:
    explicit Knob(DarkTheme& theme)
        : panel(theme, 80, 80)
        , slider(panel.place(std::make_unique<juce::Slider>(juce::Slider::RotaryHorizontalVerticalDrag,
                                                            juce::Slider::NoTextBox),
                             {10, 10, 60, 60}))
    {
        // With this range a value is also the fraction of the arc that should be lit.
        slider.setRange(0.0, 1.0);
        // The slider is hidden while the background is taken and shown again afterwards. Otherwise
        // the background would already contain the ring, and over() would blend the arc's colour a
        // second time.
        slider.setVisible(false);
        background = panel.createComponentSnapshot(panel.getLocalBounds());
        slider.setVisible(true);
    }

    juce::Image render(double value, bool enabled, const juce::String& name)
    {
        // Value and enabled state are both set on every call, so one render does not depend on the
        // one before.
        slider.setValue(value, juce::dontSendNotification);
        slider.setEnabled(enabled);
        return renderSnapshot(panel, name);
    }

    ThemePanel panel;
    juce::Slider& slider;
    juce::Image background;
    // A 60-pixel knob: ring radius 28 around (40, 40), 20 % of it thick; probes in the ring's middle.
    const juce::Point<float> centre{40.0f, 40.0f};
    // The ring is 0.2 × 28 = 5.6 thick, so its middle lies 2.8 inside the outer radius: 28 - 2.8 =
    // 25.2.
    const float ringMiddle = 25.2f;
};

} // namespace

TEST(DarkThemeDrawing, KnobArcRunsFromTheStartToTheValue)
{
    DarkTheme theme;
    Knob knob(theme);
    const auto params = knob.slider.getRotaryParameters();
    // The end probes stand 0.2 radians inside the arc, about 5 pixels along the ring's middle,
    // which keeps them off its edges.
    const float nearStart = params.startAngleRadians + 0.2f;
    const float middle = 0.5f * (params.startAngleRadians + params.endAngleRadians);
    const float nearEnd = params.endAngleRadians - 0.2f;
    const auto arc = ThemeDrawing::withAlphaLevel(accent, 0.7);
    const auto rest = juce::Colour(0x20000000);

    struct Row
    {
        double value;
        juce::Colour start, middle, end;
        const char* name;
    };
    // The value 0.6 lies past the middle probe at 0.5 but short of the end probe, so two probes
    // are lit and one is not. The values 0 and 1 cover none and all of them.
    const Row rows[] = {{0.0, rest, rest, rest, "dark-knob-minimum"},
                        {0.6, arc, arc, rest, "dark-knob-middle"},
                        {1.0, arc, arc, arc, "dark-knob-maximum"}};
    for (const auto& row : rows)
    {
        const auto image = knob.render(row.value, true, row.name);
        const auto probe = [&](float angle) { return onCircle(knob.centre, knob.ringMiddle, angle); };
        for (const auto& [angle, colour] :
             {std::pair{nearStart, row.start}, std::pair{middle, row.middle}, std::pair{nearEnd, row.end}})
        {
            const auto p = probe(angle);
            // Each probe is blended with the background at its own pixel, since the panel need not
            // have the same colour everywhere.
            EXPECT_TRUE(pixelNear(image, p.x, p.y, over(knob.background, p, colour), 3))
                << row.name << " at angle " << angle;
        }
    }
}

TEST(DarkThemeDrawing, DisabledKnobHasAGreyArcAndNoPointer)
{
    DarkTheme theme;
    Knob knob(theme);
    // At the middle value the pointer stands at twelve o'clock, half the radius out: (40, 26).
    const auto enabled = knob.render(0.5, true, "dark-knob-enabled");
    // Same value as the enabled render, so the pointer would stand in the same place and only the
    // enabled state can make it vanish.
    const auto disabled = knob.render(0.5, false, "dark-knob-disabled");

    // Pixel (39, 25) spans 39 to 40 across and 25 to 26 down, so it touches the pointer's point
    // (40, 26).
    EXPECT_TRUE(pixelNear(enabled, 39, 25, juce::Colours::black, 8));
    EXPECT_GT(disabled.getPixelAt(39, 25).getBrightness(), 0.35f) << "the knob body, not a pointer";

    // 0.3 radians past the start is well before the value 0.5, so this probe lies on the value arc
    // and not on the unlit rest.
    const auto arcPoint =
        onCircle(knob.centre, knob.ringMiddle, knob.slider.getRotaryParameters().startAngleRadians + 0.3f);
    EXPECT_TRUE(pixelNear(disabled, arcPoint.x, arcPoint.y,
                          over(knob.background, arcPoint, juce::Colour(0x80808080)), 3));
}

TEST(DarkThemeDrawing, HeaderShowsTheLogoTabTitleAreaAndBottomLine)
{
    DarkTheme theme;
    const auto plain = renderDrawing(720, 40, "dark-header",
                                     [&](juce::Graphics& g)
                                     {
                                         theme.drawProcessorHeader(g, 720, 40, 520, "Velk Digital Choralis",
                                                                   {}, juce::Colours::transparentBlack);
                                     });

    const auto tab = plain.getPixelAt(40, 20);
    EXPECT_EQ(tab.getRed(), tab.getBlue());
    EXPECT_GE(tab.getRed(), 0xcc) << "the white tab behind the logo";
    // The tab is compared with its own colour at x 40 and not with a fixed one. At half height it
    // still fills x 104, while near the top the bar already shows at x 110.
    EXPECT_TRUE(pixelNear(plain, 104, 20, tab, 2)) << "the tab reaches its point at x 112";
    EXPECT_TRUE(pixelNear(plain, 110, 2, juce::Colour(0xff454954), 4)) << "header bar beside the tab's point";
    // The line is the last of the 40 rows and must match exactly. It also has to cover the tab,
    // which the next probe checks at x 40.
    EXPECT_TRUE(pixelNear(plain, 300, 39, juce::Colour(0xff3e424c), 0)) << "bottom line";
    EXPECT_TRUE(pixelNear(plain, 40, 39, juce::Colour(0xff3e424c), 0)) << "bottom line under the tab";

    // With a track name: a triangle before it, in the track's colour or in yellow without one.
    for (const auto& [trackColour, expected, name] :
         {std::tuple{juce::Colour(0xff30a0ff), juce::Colour(0xff30a0ff), "dark-header-track"},
          std::tuple{juce::Colour(0x0030a0ff), juce::Colour(0xffffde6f), "dark-header-track-no-colour"}})
    {
        // The two track colours differ only in alpha. 0x0030a0ff is fully transparent, which
        // counts as having no colour, so the triangle turns yellow instead of blue.
        const auto image =
            renderDrawing(720, 40, name,
                          [&](juce::Graphics& g) {
                              theme.drawProcessorHeader(g, 720, 40, 520, "Velk Digital Choralis",
                                                        "Lead Vocals", trackColour);
                          });
        EXPECT_TRUE(pixelNear(image, 126, 27, expected, 2)) << name;
        EXPECT_TRUE(pixelNear(image, 300, 39, juce::Colour(0xff3e424c), 0)) << name;
    }
}

TEST(DarkThemeDrawing, TextlessToggleShowsThePowerGlyphAndNoTickBox)
{
    DarkTheme theme;
    ThemePanel panel(theme, 160, 24);
    auto& toggle = panel.place(std::make_unique<juce::ToggleButton>(), {0, 0, 40, 24});
    // Hidden for one snapshot, so that later pictures can be compared with the bare panel pixel by
    // pixel.
    toggle.setVisible(false);
    const auto background = renderSnapshot(panel, "dark-toggle-background");
    toggle.setVisible(true);

    // Box of side 1.2 × 14 at (4, 3.6); the glyph's ring leaves the box's corners empty.
    const juce::Rectangle<int> box(4, 3, 18, 18);
    // The box spans 4 to 20.8 across and 3.6 to 20.4 down, so the 18-pixel rectangle above
    // encloses it whole. This helper compares a colour with the background at the same point.
    const auto backgroundNear = [&](juce::Colour c, juce::Point<int> p)
    { return coloursNear(c, background.getPixelAt(p.x, p.y), 4); };

    const auto off = renderSnapshot(panel, "dark-toggle-switch-off");
    EXPECT_EQ(countPixels(off, box, isAmber), 0);
    // The predicate gets a colour but no position, so the pixel at (0, 12), left of the box,
    // stands for the background of the whole box. The wider tolerance of 16 absorbs small
    // differences across it.
    EXPECT_GT(countPixels(off, box,
                          [&](juce::Colour c) { return !coloursNear(c, background.getPixelAt(0, 12), 16); }),
              20)
        << "a grey glyph";
    EXPECT_TRUE(backgroundNear(off.getPixelAt(5, 5), {5, 5})) << "no tick box";

    toggle.setToggleState(true, juce::dontSendNotification);
    const auto on = renderSnapshot(panel, "dark-toggle-switch-on");
    EXPECT_GT(countPixels(on, box, isAmber), 20) << "an amber glyph";
    EXPECT_TRUE(backgroundNear(on.getPixelAt(5, 5), {5, 5})) << "no tick box";

    // With a text the toggle shows a tick box, which darkens its corner, and an amber tick.
    toggle.setButtonText("Equalizer");
    // Widened to make room for the text. The earlier background still applies, because it shows
    // the whole 160-pixel panel and the box stays at the left.
    toggle.setBounds(0, 0, 160, 24);
    const auto withText = renderSnapshot(panel, "dark-toggle-text-on");
    EXPECT_FALSE(backgroundNear(withText.getPixelAt(5, 5), {5, 5}));
    // The middle of the box is at (12.4, 12), so this pixel lies next to it.
    EXPECT_TRUE(isAmber(withText.getPixelAt(11, 12))) << "the tick fills the middle of the box";
}

TEST(DarkThemeDrawing, TickBoxIsRoundInARadioGroupAndSquareOtherwise)
{
    DarkTheme theme;
    // Group 0 means that the button belongs to no radio group. Panel and toggle are built anew for
    // each pass, so nothing carries over.
    for (const int group : {0, 1})
    {
        ThemePanel panel(theme, 120, 24);
        auto& toggle = panel.place(std::make_unique<juce::ToggleButton>("High"), {0, 0, 120, 24});
        toggle.setRadioGroupId(group);
        toggle.setVisible(false);
        const auto background = panel.createComponentSnapshot(panel.getLocalBounds());
        toggle.setVisible(true);
        const auto image = renderSnapshot(panel, group == 0 ? "dark-tickbox-square" : "dark-tickbox-round");
        // The box's top-left corner: inside a square, outside a circle.
        const bool cornerDrawn = !coloursNear(image.getPixelAt(5, 5), background.getPixelAt(5, 5), 4);
        EXPECT_EQ(cornerDrawn, group == 0) << "radio group " << group;
    }
}

TEST(DarkThemeDrawing, ButtonSquaresOnlyTheCornersOfItsConnectedSides)
{
    DarkTheme theme;
    struct Row
    {
        int flags;
        bool leftCornerSquare, rightCornerSquare;
    };
    const Row rows[] = {{0, false, false},
                        {juce::Button::ConnectedOnLeft, true, false},
                        {juce::Button::ConnectedOnRight, false, true},
                        {juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight, true, true}};
    for (const auto& row : rows)
    {
        // The button is rendered without a parent, so the alpha of a corner pixel tells how much
        // of it the button covers.
        juce::TextButton button("A");
        button.setLookAndFeel(&theme);
        button.setConnectedEdges(row.flags);
        button.setSize(60, 24);
        const auto image = renderSnapshot(button, "dark-button-connected-" + juce::String(row.flags));
        button.setLookAndFeel(nullptr);
        // A square corner covers most of the corner pixel (the top edge is inset by 0.35), a
        // rounded one (corner size 3) next to nothing.
        const auto corner = [&](int x) { return image.getPixelAt(x, 0).getAlpha(); };
        // An inset of 0.35 leaves 0.65 of the pixel covered, an alpha of about 166 for an opaque
        // body. The cast to int makes the message show a number, as an 8-bit value would print as
        // a character.
        EXPECT_EQ(corner(0) > 100, row.leftCornerSquare) << row.flags << ": alpha " << int(corner(0));
        EXPECT_EQ(corner(59) > 100, row.rightCornerSquare) << row.flags << ": alpha " << int(corner(59));
        // Alphas from 40 to 100 fail here, so a corner that is neither clearly square nor clearly
        // round cannot pass by landing just on the right side of 100.
        EXPECT_TRUE(corner(0) > 100 || corner(0) < 40);
        EXPECT_TRUE(corner(59) > 100 || corner(59) < 40);
        EXPECT_GT(image.getPixelAt(30, 12).getAlpha(), 250) << "the body is opaque";
    }
}

TEST(DarkThemeDrawing, ScrollBarThumbIsNeverThinnerThanTwoPixels)
{
    DarkTheme theme;
    juce::ScrollBar bar(true);
    bar.setLookAndFeel(&theme);
    // The thumb is passed with start 30 and size 0. Rows 34 and 35 must still show its colour, and
    // row 36 the translucent track again.
    const auto image = renderDrawing(
        20, 100, "dark-scrollbar-thin-thumb",
        [&](juce::Graphics& g) { theme.drawScrollbar(g, bar, 0, 0, 20, 100, true, 30, 0, false, false); });
    bar.setLookAndFeel(nullptr);
    EXPECT_TRUE(pixelNear(image, 8, 34, juce::Colour(0xffc3c6cc)));
    EXPECT_TRUE(pixelNear(image, 8, 35, juce::Colour(0xffc3c6cc)));
    EXPECT_TRUE(pixelNear(image, 8, 36, juce::Colour(0x26ffffff)));
}

TEST(DarkThemeDrawing, ProgressBarFillsToItsValueAndStripesWhenUnknown)
{
    DarkTheme theme;
    // The progress bar keeps a reference to this variable, so it must be declared before the bar.
    // The drawing calls below get their value as an argument instead.
    double progress = 0.0;
    juce::ProgressBar bar(progress);
    bar.setLookAndFeel(&theme);
    const juce::Colour panel(0xff454954);

    const auto half =
        renderDrawing(200, 20, "dark-progress-half",
                      [&](juce::Graphics& g) { theme.drawProgressBar(g, bar, 200, 20, 0.5, {}); });
    // Inside the one-pixel border the bar is 198 wide, so half of it ends at 1 + 99 = 100. The
    // probes at 98 and 101 stand on either side of that edge.
    EXPECT_TRUE(pixelNear(half, 50, 10, accent));
    EXPECT_TRUE(pixelNear(half, 98, 10, accent));
    EXPECT_TRUE(pixelNear(half, 101, 10, panel));
    EXPECT_TRUE(pixelNear(half, 50, 0, panel)) << "a one-pixel border";

    // A value of 1.0 is striped just like a negative one. Both colours must appear in the right
    // half, which rules out a plain full bar as well as an empty one.
    for (const double unknown : {1.0, -1.0})
    {
        const auto striped =
            renderDrawing(200, 20, "dark-progress-unknown",
                          [&](juce::Graphics& g) { theme.drawProgressBar(g, bar, 200, 20, unknown, {}); });
        const juce::Rectangle<int> rightHalf(100, 0, 100, 20);
        EXPECT_GT(countPixelsNear(striped, rightHalf, accent), 200) << unknown;
        EXPECT_GT(countPixelsNear(striped, rightHalf, panel), 200) << unknown;
    }
    bar.setLookAndFeel(nullptr);
}

TEST(DarkThemeDrawing, GroupIsATabAndABodyFilledOnce)
{
    DarkTheme theme;
    const ScopedDefaultLookAndFeel defaultLook(theme);
    juce::GroupComponent group("group", {});
    group.setLookAndFeel(&theme);
    group.setSize(200, 100);
    const auto image = renderSnapshot(group, "dark-group-untitled");
    group.setLookAndFeel(nullptr);

    const auto veil = juce::Colour(0x10ffffff);
    // An empty title still has a tab 24 pixels wide and 14 + 12 high; the body starts at 20.
    EXPECT_TRUE(pixelNear(image, 12, 5, veil, 1));
    // Right of the 24-pixel tab and above the body, so nothing may be drawn here.
    EXPECT_EQ(image.getPixelAt(40, 5).getAlpha(), 0);
    // The tab reaches down to 26 and the body starts at 20, so row 23 lies in both. Filling them
    // one after the other would raise the alpha from 16 to about 31, far outside the tolerance of
    // 1.
    EXPECT_TRUE(pixelNear(image, 10, 23, veil, 1)) << "tab and body overlap without doubling the veil";
    EXPECT_TRUE(pixelNear(image, 150, 60, veil, 1));
    EXPECT_EQ(image.getPixelAt(150, 97).getAlpha(), 0) << "the body ends 6 pixels above the bottom";
}

TEST(DarkThemeDrawing, TableHeaderHasAPanelABottomLineAndColumnSeparators)
{
    DarkTheme theme;
    juce::TableHeaderComponent header;
    header.setLookAndFeel(&theme);
    header.setSize(200, 24);
    const auto empty = renderDrawing(200, 24, "dark-table-header-empty",
                                     [&](juce::Graphics& g) { theme.drawTableHeaderBackground(g, header); });
    EXPECT_TRUE(pixelNear(empty, 100, 10, juce::Colour(0xff454954), 0));
    // The last row keeps an alpha of 0x80, so the opaque panel must end above it and not lie under
    // the line.
    EXPECT_TRUE(pixelNear(empty, 100, 23, juce::Colour(0x80000000), 1));

    header.addColumn("Name", 1, 80);
    const auto withColumn =
        renderDrawing(200, 24, "dark-table-header-column",
                      [&](juce::Graphics& g) { theme.drawTableHeaderBackground(g, header); });
    // The column is 80 wide and starts at 0, so its separator is in its last pixel column, 79.
    EXPECT_TRUE(pixelNear(withColumn, 79, 10, juce::Colour(0xff454954).darker(0.2f), 0));
    header.setLookAndFeel(nullptr);
}

// Calls the theme's drawing methods with empty and tiny sizes. No pixel is examined: the test
// passes if every call returns.
TEST(DarkThemeDrawing, ZeroSizesDrawNothingAndDoNotCrash)
{
    DarkTheme theme;
    juce::Image canvas(juce::Image::ARGB, 4, 4, true);
    juce::Graphics g(canvas);

    juce::Slider knob(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    juce::Slider linear(juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    juce::TextButton button("b");
    juce::ToggleButton toggle;
    juce::ComboBox box;
    juce::ScrollBar bar(true);
    double progress = 0.5;
    juce::ProgressBar progressBar(progress);
    juce::GroupComponent group;
    juce::TableHeaderComponent header;
    juce::Toolbar toolbar;
    juce::MenuBarComponent menuBar;
    // The last argument keeps the window off the desktop, so nothing opens while the test runs.
    juce::DocumentWindow window("Preferences", juce::Colours::black, juce::DocumentWindow::allButtons, false);
    const juce::Image noIcon;

    // Covers both sides zero, each side zero alone, and 3 × 3, which is too small for borders and
    // insets of a few pixels.
    for (const auto& [w, h] : {std::pair{0, 0}, std::pair{0, 30}, std::pair{30, 0}, std::pair{3, 3}})
    {
        // The components get the same size as the arguments, for drawing code that reads the size
        // from the component instead.
        for (auto* component : std::initializer_list<juce::Component*>{
                 &knob, &linear, &button, &toggle, &box, &bar, &progressBar, &group, &header, &toolbar})
            component->setSize(w, h);
        theme.drawBackground(g, w, h);
        // The fourth argument becomes negative in every pass, for example -100 at width 0 and -70
        // at width 30.
        theme.drawProcessorHeader(g, w, h, w - 100, "title", "track", juce::Colours::red);
        theme.drawRotarySlider(g, 0, 0, w, h, 0.5f, 0.0f, 4.0f, knob);
        theme.drawLinearSlider(g, 0, 0, w, h, 1.0f, 0.0f, 2.0f, juce::Slider::LinearVertical, linear);
        theme.drawButtonBackground(g, button, juce::Colours::grey, true, true);
        theme.drawToggleButton(g, toggle, false, false);
        theme.drawComboBox(g, w, h, false, 0, 0, w, h, box);
        // Both thumb values are 0 here, so a thumb without length meets a track that may have none
        // either.
        theme.drawScrollbar(g, bar, 0, 0, w, h, true, 0, 0, false, false);
        theme.drawScrollbarButton(g, bar, w, h, 0, true, false, false);
        theme.drawProgressBar(g, progressBar, w, h, 0.5, "50%");
        theme.drawProgressBar(g, progressBar, w, h, -1.0, {});
        theme.drawGroupComponentOutline(g, w, h, {}, juce::Justification::left, group);
        theme.drawTableHeaderColumn(g, header, "Name", 1, w, h, true, false,
                                    juce::TableHeaderComponent::sortedForwards);
        theme.paintToolbarBackground(g, w, h, toolbar);
        theme.drawMenuBarItem(g, w, h, 0, "File", true, false, true, menuBar);
        // The icon pointer is not null, but the image behind it is, so a check of the pointer
        // alone would not catch this case.
        theme.drawDocumentWindowTitleBar(window, g, w, h, 0, w, &noIcon, false);
    }
    SUCCEED();
}
