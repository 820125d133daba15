#pragma once

#include "editor/properties/BasePropertyRepresentation.h"
#include "engine/core/PropertyContainer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PropertyPageComponent;

/** One row of a property page: a label and the control of one representation. The row reads the
    container when shown (refreshValue) and writes it only when the page is applied (applyValue);
    edits in between go to the page's listeners (valueEdited).

    Message thread only.
    @see PropertyEditor, HeaderUiElement, ButtonUiElement, MultipleChoiceUiElement,
    TextEditorUiElement */
class BasePropertyUiElement
{
public:
    /** Makes the label (none for an empty label text): the label text itself for a header, followed
        by ":" otherwise. container may be null. */
    BasePropertyUiElement(PropertyPageComponent& page, velk::PropertyContainer* container,
                          std::shared_ptr<velk::BasePropertyRepresentation> representation);
    virtual ~BasePropertyUiElement();

    BasePropertyUiElement(const BasePropertyUiElement&) = delete;
    BasePropertyUiElement& operator=(const BasePropertyUiElement&) = delete;

    /** The row's control, or null. */
    virtual juce::Component* getEditorComponent();

    /** The row's label, or null. */
    virtual juce::Label* getLabel();

    /** Writes the control's value into the container with notification. Nothing here. */
    virtual void applyValue();

    /** Shows the container's value in the control. Nothing here. */
    virtual void refreshValue();

    int getPropertyKey() const { return propertyKey; }

protected:
    /** Tells the page's listeners of newValue unless the container holds the same bytes under the
        key. Stores nothing. */
    void valueEdited(const std::shared_ptr<Variant::BaseVariantImpl>& newValue);

    PropertyPageComponent& page;
    velk::PropertyContainer* const container;
    const std::shared_ptr<velk::BasePropertyRepresentation> representation;
    const juce::String labelText;
    std::unique_ptr<juce::Label> label;
    const int propertyKey;
};
