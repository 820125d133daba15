#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A text field that takes back the keyboard focus the framework moved away from it without telling
    it. In a plug-in window embedded in a host's window on X11, a window manager that focuses the
    host's window on each click makes the editor's native window lose and regain the input focus
    around the click. When the framework sees the input focus come back, it makes the component that
    held the focus before the loss current again, even when the click has given the focus to a text
    field meanwhile; the field then shows its caret and selection but no key reaches it any more.

    The field notes when it gains and loses the focus. When the framework reports a focus change
    while the field still holds the focus by its own account but is not the focused component, it
    grabs the focus again, provided it is showing and its window has the input focus (so that it
    never takes the keyboard from another program). Every other focus change tells the field of the
    loss first and leaves it alone.

    Message thread only.
    @see SliderValueBox, juce::ComponentPeer::handleFocusGain */
class FocusKeepingTextEditor : public juce::TextEditor, private juce::FocusChangeListener
{
public:
    explicit FocusKeepingTextEditor(const juce::String& name = {});
    ~FocusKeepingTextEditor() override;

    /** Whether the field holds the keyboard focus by its own account. */
    bool holdsFocus() const { return holding; }

    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;

private:
    void globalFocusChanged(juce::Component* focusedComponent) override;
    void setHolding(bool shouldHold);

    bool holding = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FocusKeepingTextEditor)
};
