#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

namespace velk
{

/** The per-user settings file of a product: a juce::PropertiesFile stored as XML at
    <per-user data root>/Velk Digital/<application name>.prop, shared by every instance of the
    product's plug-ins on the machine.

    The file may have been edited by hand, so it is read only when UntrustedXmlReader accepts it as
    a "PROPERTIES" document; a file that is refused is neither read nor written (the instance works
    with defaults and leaves the file for the user to mend). Changes are written at once, each
    after reading the file again, so instances that live at the same time keep each other's
    entries. Message thread. */
class SettingsFile
{
public:
    SettingsFile() = delete;

    static constexpr const char* makerFolderName = "Velk Digital";

    /** The application name of a plug-in: the plug-in name, with the major version appended when
        its last character is no letter or digit, then without blanks and ":". */
    static juce::String makeApplicationName(const juce::String& pluginName, int majorVersion);

    /** The options of the settings file (suffix "prop", folder "Velk Digital", per user, keys that
        respect case, saving 3000 ms after a change, XML, no inter-process lock). */
    static juce::PropertiesFile::Options makeOptions(const juce::String& applicationName);

    /** Where the settings file of an application name lies. */
    static juce::File getFile(const juce::String& applicationName);

    /** Opens the settings file of an application name, reading it when it is safe to read; over a
        refused file the object reads and writes nothing. */
    static std::unique_ptr<juce::PropertiesFile> open(const juce::String& applicationName);

    /** True for a missing or empty file and for a regular file that UntrustedXmlReader accepts
        with the document element "PROPERTIES". */
    static bool isSafeToRead(const juce::File& file);

    /** Reads the file again (when it is still safe to read), lets change set entries and writes
        the file. Returns false and changes nothing when the file is refused or cannot be written.
        */
    static bool update(juce::PropertiesFile& settings,
                       const std::function<void(juce::PropertiesFile&)>& change);
};

} // namespace velk
