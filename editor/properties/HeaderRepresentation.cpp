/*
 * Describes title rows. Their key of -1 is never written, since a header's row has no control and
 * inherits the empty applyValue.
 */
#include "editor/properties/HeaderRepresentation.h"

namespace velk
{

HeaderRepresentation::HeaderRepresentation(const std::string& title)
    : BasePropertyRepresentation(-1, title)
{
}

PropertyRepresentationType HeaderRepresentation::getType() const
{
    return PropertyRepresentationType::Header;
}

std::shared_ptr<HeaderRepresentation> makeHeaderRepresentation(const std::string& title)
{
    return std::make_shared<HeaderRepresentation>(title);
}

} // namespace velk
