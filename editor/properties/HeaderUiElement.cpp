/*
 * Enlarges the label made by the base class; an empty title leaves no label, and the row takes no
 * room.
 */
#include "editor/properties/HeaderUiElement.h"

#include <utility>

HeaderUiElement::HeaderUiElement(PropertyPageComponent& owningPage, velk::PropertyContainer* edited,
                                 std::shared_ptr<velk::BasePropertyRepresentation> shown)
    : BasePropertyUiElement(owningPage, edited, std::move(shown))
{
    if (label != nullptr)
        label->setFont(juce::Font(16.0f, juce::Font::bold));
}
