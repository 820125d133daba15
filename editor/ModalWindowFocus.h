#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The keyboard focus around a modal window of the editor's own (an alert, the about box).

    When the window appears it takes the input focus, also where the window manager maps it without
    focusing it (as openbox does with a window opened by a key): the framework's own request at
    enterModalState comes before the window can be focused. For a second after that it takes the
    input focus back whenever another window has it (openbox now and then focuses the host's main
    window just after it mapped one opened by a mouse click). When it closes, restore gives the focus
    back to the component that held it when the window was made (a button reached with Tab), or to
    the home component (the editor), and the editor's window the input focus. Called before the
    window disappears, so that the window manager, which focuses another window when a focused one
    goes, finds the editor's window focused already and leaves it.

    Message thread only.
    @see enterOwnedModalState, KeyboardFocusKeeper */
class ModalWindowFocus : private juce::ComponentListener, private juce::Timer
{
public:
    /** home: the component, or the nearest of its parents that takes the keyboard focus, that gets
        the focus back when the component focused now cannot. */
    ModalWindowFocus(juce::Component& window, juce::Component& home);
    ~ModalWindowFocus() override;

    ModalWindowFocus(const ModalWindowFocus&) = delete;
    ModalWindowFocus& operator=(const ModalWindowFocus&) = delete;

    /** Gives the keyboard focus back (see the class comment). */
    void restore();

private:
    void componentBroughtToFront(juce::Component& component) override;
    void componentBeingDeleted(juce::Component& component) override;
    void timerCallback() override;
    /** Gives the window the input focus, and the keyboard focus to it, while it is modal on the screen;
        false when it is not. */
    bool takeInputFocus();

    juce::Component::SafePointer<juce::Component> window;
    juce::Component::SafePointer<juce::Component> home;
    juce::Component::SafePointer<juce::Component> focusBefore;
    int checksLeft = 0;
};
