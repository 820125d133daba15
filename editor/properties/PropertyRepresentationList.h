#pragma once

#include <list>
#include <memory>

namespace velk
{

class BasePropertyRepresentation;

/** The rows of a property page in display order; builders append, the page copies the pointers. */
using PropertyRepresentationList = std::list<std::shared_ptr<BasePropertyRepresentation>>;

} // namespace velk
