#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A host program's window that embeds the editor, as a host on X11 embeds a plug-in's view: a window
    of another client (a connection of its own) with the editor's window as its child, the editor
    inside a component of its own on that window, as the plug-in's editor adapter holds it. A window
    manager gives the input focus to the host's window at every click into it, before the click
    reaches the editor's window (openbox does, for Ardour); takeInputFocus does that. Needs a
    display. */
class ForeignHostWindow
{
public:
    /** Shows content in the host's window, at its origin, at that size. */
    ForeignHostWindow(juce::Component& content, int width, int height);
    /** Takes content out of its window again. */
    ~ForeignHostWindow();

    ForeignHostWindow(const ForeignHostWindow&) = delete;
    ForeignHostWindow& operator=(const ForeignHostWindow&) = delete;

    /** Gives the host's own window the input focus, as the window manager does at a click, and lets
        the framework hear of the loss. */
    void takeInputFocus();

    /** Where the input focus is: in the host's own window, in the embedded editor's, or elsewhere. */
    enum class Focus
    {
        host,
        embedded,
        elsewhere
    };
    Focus inputFocus() const;

    /** The embedded window's component, which holds the content. */
    juce::Component& getWindow() { return holder; }

    /** The host's own window. */
    unsigned long getWindowId() const { return window; }

private:
    juce::Component& content;
    juce::Component holder;
    void* display = nullptr;
    unsigned long window = 0;
};
