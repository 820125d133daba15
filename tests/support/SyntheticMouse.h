#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

/** Drives a component's mouse handlers with made-up events, as the framework would deliver them to
    it, without a display: a press at a point, drags and the release measured from that press,
    moves, double clicks, wheel movements. Coordinates are the component's own; modifier keys are given per
   event (the left button is added while it is held). */
class SyntheticMouse
{
public:
    explicit SyntheticMouse(juce::Component& targetComponent)
        : target(targetComponent)
    {
    }

    void move(juce::Point<float> position, juce::ModifierKeys mods = {})
    {
        target.mouseMove(makeEvent(position, mods, position, 0, false));
    }

    void down(juce::Point<float> position, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        downPosition = position;
        dragged = false;
        target.mouseDown(makeEvent(position, withButton(mods), position, clicks, false));
    }

    void drag(juce::Point<float> position, juce::ModifierKeys mods = {})
    {
        dragged = true;
        target.mouseDrag(makeEvent(position, withButton(mods), downPosition, 1, true));
    }

    void up(juce::Point<float> position, juce::ModifierKeys mods = {})
    {
        target.mouseUp(makeEvent(position, mods, downPosition, 1, dragged));
    }

    /** A press and release at one point. */
    void click(juce::Point<float> position, juce::ModifierKeys mods = {})
    {
        down(position, mods);
        up(position, mods);
    }

    /** The double-click event that follows a press; clicks counts the presses (3: a triple click). */
    void doubleClick(juce::Point<float> position, int clicks = 2, juce::ModifierKeys mods = {})
    {
        target.mouseDoubleClick(makeEvent(position, withButton(mods), position, clicks, false));
    }

    void exit(juce::Point<float> position) { target.mouseExit(makeEvent(position, {}, position, 0, false)); }

    /** A wheel movement over a point (no button held). */
    void wheel(juce::Point<float> position, float deltaX, float deltaY, juce::ModifierKeys mods = {})
    {
        juce::MouseWheelDetails details{};
        details.deltaX = deltaX;
        details.deltaY = deltaY;
        wheel(position, details, mods);
    }

    /** A wheel movement with all its details (reversed, inertial, ...). */
    void wheel(juce::Point<float> position, const juce::MouseWheelDetails& details,
               juce::ModifierKeys mods = {})
    {
        target.mouseWheelMove(makeEvent(position, mods, position, 0, false), details);
    }

    /** A plain event at a point, for callbacks that take one (a list's row click). */
    juce::MouseEvent eventAt(juce::Point<float> position) const
    {
        return makeEvent(position, {}, position, 1, false);
    }

    static juce::ModifierKeys alt() { return juce::ModifierKeys(juce::ModifierKeys::altModifier); }
    static juce::ModifierKeys shift() { return juce::ModifierKeys(juce::ModifierKeys::shiftModifier); }
    static juce::ModifierKeys ctrl() { return juce::ModifierKeys(juce::ModifierKeys::ctrlModifier); }
    /** Presses with the right button instead of the left one. */
    static juce::ModifierKeys rightButton()
    {
        return juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier);
    }
    static juce::ModifierKeys altShift()
    {
        return juce::ModifierKeys(juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier);
    }

private:
    /** The left button unless the modifiers name a button already. */
    static juce::ModifierKeys withButton(juce::ModifierKeys mods)
    {
        return mods.isAnyMouseButtonDown() ? mods : mods.withFlags(juce::ModifierKeys::leftButtonModifier);
    }

    juce::MouseEvent makeEvent(juce::Point<float> position, juce::ModifierKeys mods,
                               juce::Point<float> pressedAt, int clicks, bool wasDragged) const
    {
        // Every event has its own time, later than the one before (the framework drops a wheel
        // event with the time of the one before it).
        lastEventTime = std::max(juce::Time::currentTimeMillis(), lastEventTime + 1);
        const juce::Time now(lastEventTime);
        return juce::MouseEvent(
            juce::Desktop::getInstance().getMainMouseSource(), position, mods,
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY, &target, &target, now, pressedAt, now, clicks, wasDragged);
    }

    juce::Component& target;
    juce::Point<float> downPosition;
    bool dragged = false;
    mutable juce::int64 lastEventTime = 0;
};
