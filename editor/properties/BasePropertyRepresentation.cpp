/*
 * Keeps only the key and the label, which is moved in; the row type comes from derived classes.
 */
#include "editor/properties/BasePropertyRepresentation.h"

#include <utility>

namespace velk
{

BasePropertyRepresentation::BasePropertyRepresentation(int key, std::string labelText)
    : propertyKey(key)
    , label(std::move(labelText))
{
}

BasePropertyRepresentation::~BasePropertyRepresentation() = default;

} // namespace velk
