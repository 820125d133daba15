// Keys that reach no text field of the product editor, in a real window: these run under xvfb-run.
// Clicks and keys go through the window's peer, as the framework delivers them from the display, so
// that the keyboard focus moves as it does in a host.

#include "displays/EqualizerCurveEditor.h"
#include "editor/ProcessorHeaderComponent.h"

#include "support/ChoralisEditorFixture.h"
#include "support/DesktopWindows.h"
#include "support/MessageDispatch.h"

#include <gtest/gtest.h>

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

    /** Clicks the middle of a control of the editor or its header. */
    void clickOn(const juce::String& name)
    {
        juce::Component& header = fixture.child("header");
        for (auto* child : header.getChildren())
            if (child->getName() == name)
                return clickAt(child->getBounds().getCentre() + header.getPosition());
        clickAt(fixture.child(name).getBounds().getCentre());
    }

    void type(const juce::String& text)
    {
        for (const juce::juce_wchar character : text)
            window->getPeer()->handleKeyPress(juce::KeyPress(static_cast<int>(character), {}, character));
        dispatchPendingMessages();
    }

    void press(int keyCode)
    {
        window->getPeer()->handleKeyPress(juce::KeyPress(keyCode));
        dispatchPendingMessages();
    }

    std::vector<float> parameters() const
    {
        std::vector<float> values;
        for (int index = 0; index < fixture.processor.getNumParameters(); ++index)
            values.push_back(fixture.processor.getParameterValue(index));
        return values;
    }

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
        {"Return after choosing a search result",
         [&]
         {
             clickOn("searchPresetButton");
             type("lush");
             auto* header = dynamic_cast<ProcessorHeaderComponent*>(&fixture.child("header"));
             ASSERT_NE(header->getSearchResultsList(), nullptr);
             ASSERT_EQ(header->getSearchResults().size(), 1u);
             clickAt(header->getSearchResultsList()->getBounds().getTopLeft() + juce::Point<int>(20, 8));
             ASSERT_FALSE(header->isSearching());
             ASSERT_EQ(fixture.processor.getCurrentPresetName(), "Lush Pad");
         },
         ""},
        {"digits and Return after a click on the equaliser display",
         [&] { clickAt(display.getTopLeft() + juce::Point<int>(12, 12)); }, "55"},
        {"digits and Return after a click on the editor's background",
         [&] {
             clickAt({700, 300});
         },
         "55"},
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

TEST_F(ChoralisUIKeysOnDesktop, NoButtonOfTheEditorTakesTheKeyboardAndTheDisplayStillHearsAlt)
{
    std::vector<juce::String> focusable;
    std::function<void(juce::Component&)> visit = [&](juce::Component& component)
    {
        if (dynamic_cast<juce::Button*>(&component) != nullptr && component.getWantsKeyboardFocus())
            focusable.push_back(component.getName());
        for (auto* child : component.getChildren())
            visit(*child);
    };
    visit(fixture.editor());
    EXPECT_EQ(focusable, std::vector<juce::String>{});

    // After a click on the display the editor holds the focus in a window that keeps the input
    // focus, so modifier keys still reach the display under the mouse (here its Alt readout).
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
