#pragma once

#include "support/MessageDispatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Clicks and keys for a window on the screen, sent through its peer as the framework delivers them
    from the display, so that the keyboard focus moves as it does in a host; the messages they post
    run before each call returns. A click presses and releases the left button at once (a value box
    opens for editing), each far enough in time from the last that none makes a double click; before
    the press the window is brought to the front and takes the input focus, and the held button shows
    in the current modifiers until the release, as the framework does at each press it reads from the
    display. Positions are the window's own. */
class PeerInput
{
public:
    explicit PeerInput(juce::Component& windowToDrive)
        : window(windowToDrive)
    {
    }

    void clickAt(juce::Point<int> position)
    {
        juce::ComponentPeer* const peer = window.getPeer();
        const juce::Point<float> at = position.toFloat();
        const auto send = [&](juce::ModifierKeys mods, int milliseconds)
        {
            time += milliseconds;
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                   juce::MouseInputSource::defaultPressure, 0.0f, time);
        };
        send({}, 1000);
        peer->toFront(true);
        juce::ModifierKeys::currentModifiers =
            juce::ModifierKeys::currentModifiers.withFlags(juce::ModifierKeys::leftButtonModifier);
        send(juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 10);
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
        send({}, 30);
        dispatchPendingMessages();
    }

    void type(const juce::String& text)
    {
        for (const juce::juce_wchar character : text)
            window.getPeer()->handleKeyPress(juce::KeyPress(static_cast<int>(character), {}, character));
        dispatchPendingMessages();
    }

    void press(int keyCode, juce::ModifierKeys modifiers = {})
    {
        window.getPeer()->handleKeyPress(juce::KeyPress(keyCode, modifiers, 0));
        dispatchPendingMessages();
    }

private:
    juce::Component& window;
    juce::int64 time = juce::Time::currentTimeMillis();
};
