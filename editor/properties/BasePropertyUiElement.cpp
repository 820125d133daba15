/*
 * Gives the rows of a property page their shared parts: the label built from the representation
 * and the check that decides whether an edit is worth reporting. The value hooks are empty here,
 * so a row without a value, such as a header, needs no code for them.
 */
#include "editor/properties/BasePropertyUiElement.h"

#include "editor/properties/PropertyPageComponent.h"

#include <utility>

// The representation must not be null: the label text and the key are read from the member just
// filled from shown.
BasePropertyUiElement::BasePropertyUiElement(PropertyPageComponent& owningPage,
                                             velk::PropertyContainer* edited,
                                             std::shared_ptr<velk::BasePropertyRepresentation> shown)
    : page(owningPage)
    , container(edited)
    , representation(std::move(shown))
    , labelText(juce::String::fromUTF8(representation->label.data(),
                                       static_cast<int>(representation->label.size())))
    , propertyKey(representation->propertyKey)
{
    if (labelText.isEmpty())
        return;
    const bool header = representation->getType() == velk::PropertyRepresentationType::Header;
    label = std::make_unique<juce::Label>(labelText, header ? labelText : labelText + ":");
}

BasePropertyUiElement::~BasePropertyUiElement() = default;

juce::Component* BasePropertyUiElement::getEditorComponent()
{
    return nullptr;
}

juce::Label* BasePropertyUiElement::getLabel()
{
    return label.get();
}

void BasePropertyUiElement::applyValue() {}

void BasePropertyUiElement::refreshValue() {}

void BasePropertyUiElement::valueEdited(const std::shared_ptr<Variant::BaseVariantImpl>& newValue)
{
    if (newValue == nullptr)
        return;
    // Comparing bytes keeps the listeners quiet when a control returns to its stored value;
    // without a container or a stored value the edit is reported.
    if (container != nullptr)
        if (const auto stored = container->getProperty(propertyKey))
            if (stored->toBytes() == newValue->toBytes())
                return;
    page.notifyListeners(propertyKey, newValue);
}
