#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The value box of the editor's sliders: the framework's slider text box (wheel events go to the
    slider, hidden from accessibility clients, which read the slider), whose text field keeps the
    keyboard focus the window manager's clicks would take from it (FocusKeepingTextEditor). When the
    field closes while it holds the focus (Return, Escape, a click elsewhere in the editor, which
    closes it before the click moves the focus on, or a value set meanwhile), the box takes the focus
    (the framework would leave it with no component), so that Tab goes on from the box; the box then
    shows the editing outline without a field. The themes make it for every slider
    (BaseTheme::createSliderTextBox).

    Message thread only.
    @see FocusKeepingTextEditor */
class SliderValueBox : public juce::Label
{
public:
    SliderValueBox();

    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    /** The editor's Tab order (the framework's label has an order of its own). */
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

protected:
    /** A FocusKeepingTextEditor set up as the framework sets up a label's field: the label's font,
        its explicit colours and the colours it gives for editing. */
    juce::TextEditor* createEditorComponent() override;
    void editorAboutToBeHidden(juce::TextEditor* field) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SliderValueBox)
};
