#pragma once

#include "engine/core/PropertyContainer.h"

#include <string>

namespace velk
{

/** Keys of the application settings. */
enum ApplicationSettingsKey
{
    /** The temporary-files folder (std::string, with its trailing "/"). */
    temporaryFolderKey = 0,
    /** The interface language (velk::editing::UILanguage). */
    interfaceLanguageKey = 4
};

/** The process-wide application settings, built on first use with the temporary-files folder under
    temporaryFolderKey. Never null. Used on the message thread (the container takes no lock). */
PropertyContainer* getApplicationSettings();

/** The system temporary-files folder in UTF-8 with a trailing "/": $TMPDIR when it is an absolute
    path, else /tmp. */
std::string getTempDirectoryPath();

} // namespace velk
