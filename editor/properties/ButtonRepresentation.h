#pragma once

#include "editor/properties/BasePropertyRepresentation.h"

#include <functional>
#include <string>

namespace velk
{

/** An icon button on a property page that runs an action when clicked; its label is the button's
    icon-font glyph (UTF-8), never shown as text. It shares the line of the row before it. */
class ButtonRepresentation : public BasePropertyRepresentation
{
public:
    ButtonRepresentation(int key, const std::string& glyph, std::function<void()> actionToRun);

    PropertyRepresentationType getType() const override;

    std::function<void()> action;
};

} // namespace velk
