#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

namespace velk
{

/** The per-user settings file of a product, at <per-user data root>/Velk Digital/<application
    name>.prop, shared by every instance of the product's plug-ins on the machine: the framework's
    properties-file XML (a "PROPERTIES" element with one "VALUE" element per entry, its key in
    "name" and its value in "val" or, for a value that is XML, as its child element).

    The file may have been edited by hand or be something else altogether, so it is read the way
    UntrustedXmlReader reads files: only a regular file, once, at most UntrustedXmlReader::
    maximumBytes, and only when it is a "PROPERTIES" document of at most maximumEntries entries. A
    file that is refused is neither read nor written: the instance works with defaults and leaves
    the file for the user to mend. A missing or empty file holds no entries. Changes are written at
    once, each after reading the file again, so instances that live at the same time keep each
    other's entries. (The framework's own properties file is not used: it reads its file itself,
    with its own XML parser, from any kind of file, and parses values again when it saves.)

    Threads: message thread. Allocates; reads and writes the disk where said. */
class SettingsFile
{
public:
    static constexpr const char* makerFolderName = "Velk Digital";

    /** A file with more entries is refused (the product writes a handful). */
    static constexpr int maximumEntries = 256;

    /** The entries of a settings file, by key (keys respect case). */
    using Entries = juce::StringPairArray;

    /** The application name of a plug-in: the plug-in name, with the major version appended when
        its last character is no letter or digit, then without blanks and ":". */
    static juce::String makeApplicationName(const juce::String& pluginName, int majorVersion);

    /** Where the settings file of an application name lies. */
    static juce::File getFile(const juce::String& applicationName);

    /** The settings file of an application name, read once. */
    static std::unique_ptr<SettingsFile> open(const juce::String& applicationName);

    /** The settings file at file, read once. */
    explicit SettingsFile(const juce::File& file);

    const juce::File& getFile() const { return file; }

    juce::String getValue(const juce::String& key, const juce::String& defaultValue = {}) const;
    bool containsKey(const juce::String& key) const;

    /** The value of key read as XML by UntrustedXmlReader; null when there is none or it is
        refused. */
    std::unique_ptr<juce::XmlElement> getXmlValue(const juce::String& key) const;

    /** Stores value as the text of key through update. */
    bool setXmlValue(const juce::String& key, const juce::XmlElement& value);

    /** Reads the file again, lets change set or remove entries, and writes the file; the entries
        then are this object's. False and nothing written when the file is refused or cannot be
        written. */
    bool update(const std::function<void(Entries&)>& change);

    /** An XML value as an entry's text. */
    static juce::String textOf(const juce::XmlElement& value);

    /** The entries of the file at file: none when it is missing or empty; nullopt when it is
        refused. Reads the disk once. */
    static std::optional<Entries> read(const juce::File& file);

    /** Writes the entries as the file's XML, replacing the file in one step (through a temporary
        file); false when it cannot. */
    static bool write(const juce::File& file, const Entries& entries);

private:
    juce::File file;
    Entries entries;
};

} // namespace velk
