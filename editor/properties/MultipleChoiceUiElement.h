#pragma once

#include "editor/properties/BasePropertyUiElement.h"
#include "editor/properties/EditorComboBox.h"
#include "editor/properties/MultipleChoiceBase.h"

#include <vector>

/** A combo box of the representation's options. The framework takes no item identifier 0, so the
    option value 0 is listed as MultipleChoiceUiElement::zeroItemId. A choice is reported to the
    page's listeners at once and stored when the page is applied; with no option selected (the
    stored value matches none) applying keeps the stored value. */
class MultipleChoiceUiElement : public BasePropertyUiElement, private juce::ComboBox::Listener
{
public:
    /** The item identifier of the option value 0. */
    static constexpr int zeroItemId = 0x7fffffff;

    MultipleChoiceUiElement(PropertyPageComponent& page, velk::PropertyContainer* container,
                            std::shared_ptr<velk::BasePropertyRepresentation> representation);
    ~MultipleChoiceUiElement() override;

    juce::Component* getEditorComponent() override;
    void applyValue() override;
    void refreshValue() override;

private:
    void comboBoxChanged(juce::ComboBox* box) override;

    /** True and the selected option's value, or false with nothing selected. */
    bool getSelectedValue(int& value) const;

    const velk::MultipleChoiceBase* choice = nullptr;
    EditorComboBox comboBox;
    std::vector<velk::MultipleChoiceOption> options;
};
