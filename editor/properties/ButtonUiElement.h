#pragma once

#include "editor/IconButton.h"
#include "editor/properties/BasePropertyUiElement.h"

#include <functional>

/** An icon button that runs the representation's action; the representation's label is its glyph,
    so the row shows no label. */
class ButtonUiElement : public BasePropertyUiElement, private juce::Button::Listener
{
public:
    ButtonUiElement(PropertyPageComponent& page, velk::PropertyContainer* container,
                    std::shared_ptr<velk::BasePropertyRepresentation> representation);
    ~ButtonUiElement() override;

    juce::Component* getEditorComponent() override;
    juce::Label* getLabel() override;

private:
    void buttonClicked(juce::Button* button) override;

    std::function<void()> action;
    IconButton button{{}};
};
