#include "plugin/settings/ApplicationSettings.h"

#include <cstdlib>

namespace velk
{

PropertyContainer* getApplicationSettings()
{
    // Built on the first call, so no other static object's initialisation order matters.
    static PropertyContainer* const settings = []
    {
        static PropertyContainer container;
        container.setString(temporaryFolderKey, getTempDirectoryPath());
        return &container;
    }();
    return settings;
}

std::string getTempDirectoryPath()
{
    std::string path = "/tmp";
    if (const char* folder = std::getenv("TMPDIR"); folder != nullptr && folder[0] == '/')
        path = folder;
    if (path.back() != '/')
        path += '/';
    return path;
}

} // namespace velk
