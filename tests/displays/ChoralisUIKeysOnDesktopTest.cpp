// Keys that reach no text field of the product editor, in a real window: these run under xvfb-run.
// Clicks and keys go through the window's peer, as the framework delivers them from the display, so
// that the keyboard focus moves as it does in a host.

#include "displays/EqualizerCurveEditor.h"
#include "editor/ProcessorHeaderComponent.h"

#include "support/ChoralisEditorFixture.h"
#include "support/ComponentSnapshot.h"
#include "support/DesktopWindows.h"
#include "support/MessageDispatch.h"
#include "support/PixelProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{

/** A host's window around the editor, as the plug-in's editor wrapper holds it. */
struct HostWindow : juce::Component
{
    explicit HostWindow(juce::Component& editor)
    {
        addAndMakeVisible(editor);
        editor.setBounds(0, 0, 720, 440);
        setSize(720, 440);
        addToDesktop(0);
        setTopLeftPosition(40, 40);
        setVisible(true);
    }
    ~HostWindow() override { removeAllChildren(); }
};

class ChoralisUIKeysOnDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        juce::File(CHORALIS_SOURCE_DIR)
            .getChildFile("resources/presets")
            .copyDirectoryTo(fixture.folders.factoryFolder());
        fixture.processor.rebuildPresetTree(nullptr);
        window = std::make_unique<HostWindow>(fixture.editor());
        window->toFront(true);
        dispatchPendingMessages();
        ASSERT_TRUE(window->getPeer()->isFocused()) << "the window has the input focus";
    }

    void TearDown() override
    {
        window.reset();
        dispatchPendingMessages();
    }

    /** A press and release of the left button at a point of the editor, each click far enough in
        time from the last that none makes a double click. */
    void clickAt(juce::Point<int> position)
    {
        juce::ComponentPeer* const peer = window->getPeer();
        const juce::Point<float> at = position.toFloat();
        const auto send = [&](juce::ModifierKeys mods)
        {
            clickTime += 1000;
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                   juce::MouseInputSource::defaultPressure, 0.0f, clickTime);
        };
        send({});
        send(juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));
        send({});
        dispatchPendingMessages();
    }

    /** The header's control of that name, or null. */
    juce::Component* headerChild(const juce::String& name) const
    {
        for (auto* child : fixture.child("header").getChildren())
            if (child->getName() == name)
                return child;
        return nullptr;
    }

    /** Clicks the middle of a control of the editor or its header. */
    void clickOn(const juce::String& name)
    {
        if (juce::Component* const control = headerChild(name))
            return clickAt(control->getBounds().getCentre() + fixture.child("header").getPosition());
        clickAt(fixture.child(name).getBounds().getCentre());
    }

    void type(const juce::String& text)
    {
        for (const juce::juce_wchar character : text)
            window->getPeer()->handleKeyPress(juce::KeyPress(static_cast<int>(character), {}, character));
        dispatchPendingMessages();
    }

    void press(int keyCode, juce::ModifierKeys modifiers = {})
    {
        window->getPeer()->handleKeyPress(juce::KeyPress(keyCode, modifiers, 0));
        dispatchPendingMessages();
    }

    /** The name of the component that holds the keyboard focus, "editor" for the editor itself. */
    juce::String focusedName() const
    {
        juce::Component* const focused = juce::Component::getCurrentlyFocusedComponent();
        if (focused == &fixture.editor())
            return "editor";
        return focused != nullptr ? focused->getName() : "(none)";
    }

    /** Chooses the preset search's only result for "lush", as a user does with the mouse. */
    void chooseLushPadInTheSearch()
    {
        clickOn("searchPresetButton");
        type("lush");
        auto* header = dynamic_cast<ProcessorHeaderComponent*>(&fixture.child("header"));
        ASSERT_NE(header->getSearchResultsList(), nullptr);
        ASSERT_EQ(header->getSearchResults().size(), 1u);
        clickAt(header->getSearchResultsList()->getBounds().getTopLeft() + juce::Point<int>(20, 8));
        ASSERT_FALSE(header->isSearching());
        ASSERT_EQ(fixture.processor.getCurrentPresetName(), "Lush Pad");
    }

    std::vector<float> parameters() const
    {
        std::vector<float> values;
        for (int index = 0; index < fixture.processor.getNumParameters(); ++index)
            values.push_back(fixture.processor.getParameterValue(index));
        return values;
    }

    /** A point of the editor's background, which takes no focus of its own. */
    const juce::Point<int> background{700, 300};

    ChoralisEditorFixture fixture;
    std::unique_ptr<HostWindow> window;
    juce::int64 clickTime = juce::Time::currentTimeMillis();
};

TEST_F(ChoralisUIKeysOnDesktop, KeysNoTextFieldTakesChangeNothingAfterASearchOrAClickElsewhere)
{
    auto& editor = fixture.editor();
    const juce::Rectangle<int> display = fixture.child("equalizerEditor").getBounds();
    struct Case
    {
        const char* name;
        std::function<void()> before;
        const char* stray; // typed, then Return
    };
    const Case cases[] = {
        {"Return after choosing a search result", [&] { chooseLushPadInTheSearch(); }, ""},
        {"Return after the magnifier closed the search",
         [&]
         {
             clickOn("searchPresetButton");
             type("pad");
             clickOn("searchPresetButton");
         },
         ""},
        {"digits and Return after a click on the equaliser display",
         [&] { clickAt(display.getTopLeft() + juce::Point<int>(12, 12)); }, "55"},
        {"digits and Return after a click on the editor's background", [&] { clickAt(background); }, "55"},
        {"space and Return after a click on the next preset button", [&] { clickOn("nextPresetButton"); },
         " "},
        {"Return after a click on the equaliser switch", [&] { clickOn("EqualizerEnabled"); }, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.before();
        const std::vector<float> values = parameters();
        const juce::String presetName = fixture.processor.getCurrentPresetName();
        const int presetIndex = fixture.processor.getCurrentPresetIndex();

        type(c.stray);
        press(juce::KeyPress::returnKey);
        EXPECT_EQ(parameters(), values);
        EXPECT_EQ(fixture.processor.getCurrentPresetName(), presetName);
        EXPECT_EQ(fixture.processor.getCurrentPresetIndex(), presetIndex);
        juce::Component* const focused = juce::Component::getCurrentlyFocusedComponent();
        EXPECT_EQ(dynamic_cast<juce::Button*>(focused), nullptr) << "no button holds the keyboard";
        EXPECT_TRUE(focused == nullptr || editor.isParentOf(focused) || focused == &editor);
    }
}

// Keyboard users reach every button but the logo with Tab and Shift+Tab, in the framework's order; a
// click gives none of them the focus.
TEST_F(ChoralisUIKeysOnDesktop, TabAndShiftTabReachEveryButtonButTheLogoAndNoClickGivesOneTheFocus)
{
    std::vector<juce::String> buttons;
    std::function<void(juce::Component&)> visit = [&](juce::Component& component)
    {
        if (auto* button = dynamic_cast<juce::Button*>(&component); button != nullptr && button->isShowing())
        {
            EXPECT_FALSE(button->getMouseClickGrabsKeyboardFocus()) << button->getName();
            if (button->getWantsKeyboardFocus())
                buttons.push_back(button->getName());
            else
                EXPECT_EQ(button->getTooltip(), "Velk Digital") << "only the logo takes no focus";
        }
        for (auto* child : component.getChildren())
            visit(*child);
    };
    visit(fixture.editor());
    ASSERT_EQ(buttons.size(), 19u) << "ten of the header, nine of the product editor";

    clickAt(background);
    ASSERT_EQ(focusedName(), "editor");
    std::vector<juce::String> forwards;
    for (int step = 0; step < 40; ++step)
    {
        press(juce::KeyPress::tabKey);
        forwards.push_back(focusedName());
    }
    for (const juce::String& name : buttons)
        EXPECT_NE(std::find(forwards.begin(), forwards.end(), name), forwards.end()) << name;
    EXPECT_EQ(forwards.front(), "previousPresetButton") << "the first of the header's buttons";

    std::vector<juce::String> backwards{forwards.back()};
    for (size_t step = 1; step < forwards.size(); ++step)
    {
        press(juce::KeyPress::tabKey, juce::ModifierKeys(juce::ModifierKeys::shiftModifier));
        backwards.push_back(focusedName());
    }
    EXPECT_EQ(std::vector<juce::String>(backwards.rbegin(), backwards.rend()), forwards);
}

// A button the user reached with Tab shows it and takes Return and space; the focus the framework
// passes on by itself never lands on a button.
TEST_F(ChoralisUIKeysOnDesktop, KeysOnAButtonReachedWithTabAndTabAfterTheFocusWasPassedOn)
{
    auto& header = fixture.child("header");
    const auto tabTo = [&](const juce::String& name)
    {
        clickAt(background);
        for (int step = 0; step < 12 && focusedName() != name; ++step)
            press(juce::KeyPress::tabKey);
        ASSERT_EQ(focusedName(), name);
    };
    /** Pixels of the theme's amber focus ring (and of nothing else the header draws there). */
    const auto ringPixels = [&](const juce::String& name, const juce::String& snapshot)
    {
        const juce::Image image = renderSnapshot(header, snapshot);
        return countPixels(image, headerChild(name)->getBounds(),
                           [](juce::Colour c)
                           { return c.getRed() > 160 && c.getGreen() > 100 && c.getBlue() < 90; });
    };

    struct Case
    {
        const char* name;
        std::function<void()> steps;
    };
    const Case cases[] = {
        {"Tab from the background reaches the first header button, with its focus ring",
         [&]
         {
             clickAt(background);
             const int before = ringPixels("previousPresetButton", "keys-header-before-tab");
             press(juce::KeyPress::tabKey);
             EXPECT_EQ(focusedName(), "previousPresetButton");
             EXPECT_GT(ringPixels("previousPresetButton", "keys-header-tab-focus-ring"), before + 30);
         }},
        {"Return on the current-preset button reached with Tab opens the preset menu",
         [&]
         {
             tabTo("currentPresetButton");
             ASSERT_FALSE(juce::PopupMenu::dismissAllActiveMenus());
             press(juce::KeyPress::returnKey);
             EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus()) << "a menu was open";
             dispatchPendingMessages();
             EXPECT_EQ(focusedName(), "currentPresetButton") << "back where it was";
         }},
        {"space and Return on the next-preset button reached with Tab load the next presets",
         [&]
         {
             tabTo("nextPresetButton");
             const int index = fixture.processor.getCurrentPresetIndex();
             type(" ");
             EXPECT_EQ(fixture.processor.getCurrentPresetIndex(), index + 1);
             press(juce::KeyPress::returnKey);
             EXPECT_EQ(fixture.processor.getCurrentPresetIndex(), index + 2);
             EXPECT_EQ(focusedName(), "nextPresetButton");
         }},
        {"Tab after the search closes with a choice starts from the editor",
         [&]
         {
             chooseLushPadInTheSearch();
             EXPECT_EQ(focusedName(), "editor");
             press(juce::KeyPress::tabKey);
             EXPECT_EQ(focusedName(), "previousPresetButton");
         }},
        {"Tab after the magnifier closes the search starts from the editor",
         [&]
         {
             clickOn("searchPresetButton");
             ASSERT_EQ(focusedName(), "presetSearchField");
             clickOn("searchPresetButton");
             EXPECT_EQ(focusedName(), "editor");
             press(juce::KeyPress::tabKey);
             EXPECT_EQ(focusedName(), "previousPresetButton");
         }},
        {"a click on the display takes the focus from a button reached with Tab to the editor",
         [&]
         {
             tabTo("searchPresetButton");
             clickAt(fixture.child("equalizerEditor").getBounds().getTopLeft() + juce::Point<int>(12, 12));
             EXPECT_EQ(focusedName(), "editor");
         }},
        {"a click on another button leaves the focus on the button reached with Tab",
         [&]
         {
             tabTo("redoButton");
             clickOn("EqualizerEnabled");
             EXPECT_EQ(focusedName(), "redoButton");
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.steps();
    }
}

// After a click on the display the editor holds the focus in a window that keeps the input focus, so
// modifier keys still reach the display under the mouse (here its Alt readout).
TEST_F(ChoralisUIKeysOnDesktop, TheDisplayStillHearsAltAfterAClickOnIt)
{
    auto& display = dynamic_cast<EqualizerCurveEditor&>(fixture.child("equalizerEditor"));
    display.setReadoutEnabled(true);
    clickAt(display.getBounds().getCentre() + juce::Point<int>(0, 20));
    EXPECT_TRUE(window->getPeer()->isFocused());
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), &fixture.editor());
    ASSERT_TRUE(display.getReadout().isEmpty());
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::altModifier);
    window->getPeer()->handleModifierKeysChange();
    dispatchPendingMessages();
    EXPECT_TRUE(display.getReadout().isNotEmpty()) << "the Alt readout";
    juce::ModifierKeys::currentModifiers = {};
    window->getPeer()->handleModifierKeysChange();
    dispatchPendingMessages();
}

} // namespace
