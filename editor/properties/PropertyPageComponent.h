#pragma once

#include "engine/core/Variant.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A page of property rows as its rows see it: they report edits to it, and it writes them all back
    when applied. @see PropertyEditor */
class PropertyPageComponent : public juce::Component
{
public:
    /** Writes every row into the container, then tells the page's listeners. */
    virtual void applyChanges() = 0;

    /** Tells the page's listeners that a row was edited to value (nothing is stored). */
    virtual void notifyListeners(int key, const std::shared_ptr<Variant::BaseVariantImpl>& value) = 0;
};
