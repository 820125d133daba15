#pragma once

#include "editor/properties/BasePropertyRepresentation.h"

#include <memory>
#include <string>

namespace velk
{

/** A section title on a property page; edits nothing (key -1). */
class HeaderRepresentation : public BasePropertyRepresentation
{
public:
    explicit HeaderRepresentation(const std::string& title);

    PropertyRepresentationType getType() const override;
};

/** A new header row titled title. */
std::shared_ptr<HeaderRepresentation> makeHeaderRepresentation(const std::string& title);

} // namespace velk
