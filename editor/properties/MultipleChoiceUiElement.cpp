/*
 * Shows options in a combo box and translates between item identifiers and option values. A
 * refresh goes from the container through getSelectedIndex to an identifier; an edit or an apply
 * goes back through getSelectedValue and makeValue.
 */
#include "editor/properties/MultipleChoiceUiElement.h"

#include <utility>

MultipleChoiceUiElement::MultipleChoiceUiElement(PropertyPageComponent& owningPage,
                                                 velk::PropertyContainer* edited,
                                                 std::shared_ptr<velk::BasePropertyRepresentation> shown)
    : BasePropertyUiElement(owningPage, edited, std::move(shown))
    , choice(dynamic_cast<const velk::MultipleChoiceBase*>(representation.get()))
{
    if (choice != nullptr)
        options = choice->options;
    // An option without text is not listed, so a stored value that matches it selects nothing.
    for (const auto& option : options)
        if (!option.text.empty())
            comboBox.addItem(juce::String::fromUTF8(option.text.data(), static_cast<int>(option.text.size())),
                             option.value == 0 ? zeroItemId : option.value);
    refreshValue();
    comboBox.addListener(this);
}

MultipleChoiceUiElement::~MultipleChoiceUiElement()
{
    comboBox.removeListener(this);
}

juce::Component* MultipleChoiceUiElement::getEditorComponent()
{
    return &comboBox;
}

void MultipleChoiceUiElement::refreshValue()
{
    if (choice == nullptr || container == nullptr)
        return;
    const int value = choice->getSelectedIndex(*container);
    // The change callback comes later, from the message loop. If the container holds the value
    // shown, valueEdited finds equal bytes and tells nobody.
    comboBox.setSelectedId(value == 0 ? zeroItemId : value, juce::sendNotificationAsync);
}

void MultipleChoiceUiElement::comboBoxChanged(juce::ComboBox*)
{
    int value = 0;
    if (choice != nullptr && getSelectedValue(value))
        valueEdited(choice->makeValue(value));
}

void MultipleChoiceUiElement::applyValue()
{
    int value = 0;
    if (choice != nullptr && container != nullptr && getSelectedValue(value))
        container->setProperty(propertyKey, choice->makeValue(value), true);
}

bool MultipleChoiceUiElement::getSelectedValue(int& value) const
{
    const int id = comboBox.getSelectedId();
    if (id == 0)
        return false;
    // Undoes the mapping made when listing: 0x7fffffff becomes 0, while 3 stays 3.
    value = id == zeroItemId ? 0 : id;
    return true;
}
