// The keyboard focus lives in real windows: these run under xvfb-run.

#include "editor/DarkTheme.h"
#include "editor/FocusKeepingTextEditor.h"
#include "editor/ProcessorParameterSlider.h"

#include "support/DesktopWindows.h"
#include "support/MessageDispatch.h"
#include "support/PresetTestProduct.h"
#include "support/ScopedDefaultLookAndFeel.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

/** A window as a host shows an editor: a knob with its value box, a plain editable label, and a
    button that takes the focus when clicked. */
struct FocusWindow : juce::Component
{
    explicit FocusWindow(PresetTestProcessor& processor)
        : knob("Rate")
    {
        knob.setSliderStyle(juce::Slider::RotaryVerticalDrag);
        knob.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 60, 20);
        knob.attachToParameter(processor, PresetTestProcessor::rate);
        plainLabel.setEditable(true);
        plainLabel.setText("1.00", juce::dontSendNotification);
        for (juce::Component* child :
             {static_cast<juce::Component*>(&knob), static_cast<juce::Component*>(&button),
              static_cast<juce::Component*>(&plainLabel)})
            addAndMakeVisible(*child);
        knob.setBounds(10, 10, 80, 100);
        button.setBounds(100, 10, 80, 24);
        plainLabel.setBounds(100, 50, 80, 20);
        setSize(200, 120);
        addToDesktop(0);
        setTopLeftPosition(60, 60);
        setVisible(true);
    }

    ProcessorParameterSlider knob;
    juce::TextButton button{"other"};
    juce::Label plainLabel;
};

/** What the framework does on X11 when the window manager focuses the host's window at a click
    that gives the focus to a text field: the window loses the input focus with the button focused,
    the click opens the field (which takes the focus back for the window), and when the window sees
    the input focus return, the framework focuses what had the focus before the loss. */
void clickOpensAFieldAroundAFocusBounce(FocusWindow& window, const std::function<void()>& openField)
{
    window.button.grabKeyboardFocus();
    ASSERT_TRUE(window.button.hasKeyboardFocus(false));
    juce::ComponentPeer* const peer = window.getPeer();
    peer->handleFocusLoss();
    openField();
    peer->handleFocusGain();
    dispatchPendingMessages();
}

class FocusKeepingTextEditorOnDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        window = std::make_unique<FocusWindow>(processor);
        window->toFront(true);
        dispatchPendingMessages();
        ASSERT_TRUE(window->getPeer()->isFocused()) << "the window has the input focus";
    }

    void TearDown() override
    {
        window.reset();
        dispatchPendingMessages();
    }

    void type(const juce::String& text)
    {
        for (const juce::juce_wchar character : text)
            window->getPeer()->handleKeyPress(juce::KeyPress(static_cast<int>(character), {}, character));
        window->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
        dispatchPendingMessages();
    }

    DarkTheme theme;
    const ScopedDefaultLookAndFeel defaultLook{theme};
    PresetTestProcessor processor;
    std::unique_ptr<FocusWindow> window;
};

TEST_F(FocusKeepingTextEditorOnDesktop, AValueBoxOpenedAroundAFocusBounceKeepsTheFocusAndTakesTypedValues)
{
    // The framework's own field loses the focus to the button, so the fixture shows the fault.
    clickOpensAFieldAroundAFocusBounce(*window, [this] { window->plainLabel.showEditor(); });
    ASSERT_NE(window->plainLabel.getCurrentTextEditor(), nullptr);
    EXPECT_FALSE(window->plainLabel.getCurrentTextEditor()->hasKeyboardFocus(false));
    EXPECT_TRUE(window->button.hasKeyboardFocus(false));
    window->plainLabel.hideEditor(true);

    clickOpensAFieldAroundAFocusBounce(*window, [this] { window->knob.showTextBox(); });
    auto* const field =
        dynamic_cast<FocusKeepingTextEditor*>(juce::Component::getCurrentlyFocusedComponent());
    ASSERT_NE(field, nullptr) << "the value box's field has the focus again";
    EXPECT_TRUE(field->holdsFocus());
    type("2.5");
    EXPECT_FLOAT_EQ(processor.getParameterValue(PresetTestProcessor::rate), 2.5f);
}

TEST_F(FocusKeepingTextEditorOnDesktop, AFieldGivesUpTheFocusItLosesAndNeverTakesItFromAnotherWindow)
{
    FocusKeepingTextEditor field("field");
    window->addAndMakeVisible(field);
    field.setBounds(100, 80, 80, 20);

    // A click elsewhere in the window moves the focus on; the field lets it go.
    field.grabKeyboardFocus();
    ASSERT_TRUE(field.holdsFocus());
    window->button.grabKeyboardFocus();
    dispatchPendingMessages();
    EXPECT_FALSE(field.holdsFocus());
    EXPECT_TRUE(window->button.hasKeyboardFocus(false));

    // Another window takes the input focus while the framework gives the focus back to the button:
    // the field does not take the input focus from that window.
    juce::Component other;
    other.setSize(100, 40);
    other.addToDesktop(0);
    other.setVisible(true);
    juce::ComponentPeer* const peer = window->getPeer();
    peer->handleFocusLoss();
    field.grabKeyboardFocus();
    ASSERT_TRUE(field.holdsFocus());
    other.toFront(true);
    peer->handleFocusGain();
    dispatchPendingMessages();
    EXPECT_FALSE(field.holdsFocus());
    EXPECT_TRUE(other.getPeer()->isFocused());
    EXPECT_FALSE(peer->isFocused());
    window->removeChildComponent(&field);
}

} // namespace
