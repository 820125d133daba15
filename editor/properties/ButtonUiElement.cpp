/*
 * Puts an action behind an icon: the constructor copies it from the representation and a click
 * runs the copy.
 */
#include "editor/properties/ButtonUiElement.h"

#include "editor/properties/ButtonRepresentation.h"

#include <utility>

ButtonUiElement::ButtonUiElement(PropertyPageComponent& owningPage, velk::PropertyContainer* edited,
                                 std::shared_ptr<velk::BasePropertyRepresentation> shown)
    : BasePropertyUiElement(owningPage, edited, std::move(shown))
{
    // With a representation of another class the action stays empty and clicks do nothing.
    if (const auto* buttonRepresentation =
            dynamic_cast<const velk::ButtonRepresentation*>(representation.get()))
        action = buttonRepresentation->action;
    button.setIcon(labelText);
    button.addListener(this);
}

ButtonUiElement::~ButtonUiElement()
{
    button.removeListener(this);
}

juce::Component* ButtonUiElement::getEditorComponent()
{
    return &button;
}

// Hides the label the base class made from the glyph, so updateLayout treats the button as a row
// without a label.
juce::Label* ButtonUiElement::getLabel()
{
    return nullptr;
}

void ButtonUiElement::buttonClicked(juce::Button*)
{
    if (action)
        action();
}
