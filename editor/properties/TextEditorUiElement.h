#pragma once

#include "editor/properties/BasePropertyUiElement.h"
#include "editor/properties/EditorComboBox.h"

#include <memory>

/** A text field, or an editable combo box of the representation's suggestions. The value is shown
    and read back by the type stored under the key (bool, double, float, int, juce::String,
    std::string); for a missing key or another type the row shows nothing and stores nothing. The
    page hears the control's keys first, so Return and Escape act on the page. */
class TextEditorUiElement : public BasePropertyUiElement
{
public:
    TextEditorUiElement(PropertyPageComponent& page, velk::PropertyContainer* container,
                        std::shared_ptr<velk::BasePropertyRepresentation> representation);
    ~TextEditorUiElement() override;

    juce::Component* getEditorComponent() override;
    void applyValue() override;
    void refreshValue() override;

    /** The stored value as text: "On" or "Off" (translated) for bool, the framework's number text,
        the text of strings; empty for anything else. */
    juce::String formatValue() const;

    /** A new value of the stored value's type read from text, or null for a missing key, a type
        without a text form or a number that is not finite. bool: the translated "On" in any case;
        int: the leading decimal integer (0 without one), limited to the int range. */
    std::shared_ptr<Variant::BaseVariantImpl> parseValue(const juce::String& text) const;

private:
    std::unique_ptr<EditorComboBox> comboBox;
    std::unique_ptr<juce::TextEditor> textEditor;
};
