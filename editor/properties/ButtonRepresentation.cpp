/*
 * Pairs a glyph, kept as the inherited label, with an action that ButtonUiElement copies and runs
 * on a click.
 */
#include "editor/properties/ButtonRepresentation.h"

#include <utility>

namespace velk
{

ButtonRepresentation::ButtonRepresentation(int key, const std::string& glyph,
                                           std::function<void()> actionToRun)
    : BasePropertyRepresentation(key, glyph)
    , action(std::move(actionToRun))
{
}

PropertyRepresentationType ButtonRepresentation::getType() const
{
    return PropertyRepresentationType::Button;
}

} // namespace velk
