#pragma once

#include "editor/properties/BasePropertyUiElement.h"

/** A section title: a label in the bold default sans-serif font, 16 pixels high, and no control. */
class HeaderUiElement : public BasePropertyUiElement
{
public:
    HeaderUiElement(PropertyPageComponent& page, velk::PropertyContainer* container,
                    std::shared_ptr<velk::BasePropertyRepresentation> representation);
};
