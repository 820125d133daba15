#pragma once

#include <list>
#include <string>
#include <utility>

namespace velk
{

/** The settings a component keeps in the per-user settings file: pairs of the setting's name in the
    file and the key of the property that holds its value. */
using SettingsKeyList = std::list<std::pair<std::string, int>>;

} // namespace velk
