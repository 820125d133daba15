#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A display's colour by one of its own colour identifiers: the component's own colour or its
    look-and-feel's where one is set, else the fallback, so that a display also draws under a
    look-and-feel that is no theme (which would report the missing colour as an error). */
inline juce::Colour findDisplayColour(const juce::Component& component, int colourId, juce::Colour fallback)
{
    if (component.isColourSpecified(colourId) || component.getLookAndFeel().isColourSpecified(colourId))
        return component.findColour(colourId);
    return fallback;
}
