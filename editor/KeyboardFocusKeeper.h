#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps the editor's keyboard focus where the user or the editor put it while the window system
    moves the input focus between windows.

    In a host that embeds the editor's window on X11, the window manager focuses the host's window
    at every click, and the editor's window takes the input focus back when the click reaches it.
    Whenever a window gets the input focus back, the framework gives the keyboard focus to the
    component that held it when the window lost it, even when the click has given it to another
    component meanwhile (a click on the background would leave a button reached with Tab focused).
    The keeper listens to every click inside the editor and, after the framework's own handling,
    makes the component that holds the focus then the one the window gives it back to. A click that
    gives no component the focus (buttons take none from a click) leaves the focus where it was: the
    framework has taken the input focus for the window at the press, and gives the keyboard focus
    back to the component that held it.

    Text fields are left alone: they would take the moves for the end of their editing, and a
    FocusKeepingTextEditor takes its focus back itself.

    Message thread only.
    @see FocusKeepingTextEditor, ModalWindowFocus, juce::ComponentPeer::handleFocusGain */
class KeyboardFocusKeeper : private juce::MouseListener
{
public:
    /** Listens to the clicks on editor and all its children. */
    explicit KeyboardFocusKeeper(juce::Component& editor);
    ~KeyboardFocusKeeper() override;

    KeyboardFocusKeeper(const KeyboardFocusKeeper&) = delete;
    KeyboardFocusKeeper& operator=(const KeyboardFocusKeeper&) = delete;

    /** Makes the component that holds the keyboard focus, when it lies in window (or is it), the one
        the window gives the focus back to when it gets the input focus back. Nothing for a text
        field or when window is not on the screen. */
    static void settle(juce::Component& window);

    /** Gives the keyboard focus to target (and its window the input focus) when target lies in
        home's window and can take it, else to home, and settles it. */
    static void restore(juce::Component* target, juce::Component& home);

    /** The component of window that holds the keyboard focus, or that window gives it back to when
        it gets the input focus back (another window, a menu for one, has taken it); null when
        neither. */
    static juce::Component* focusIn(juce::Component& window);

private:
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    juce::Component& editor;
};
