/*
 * Keeps a map of text entries in memory in step with an XML file on disk. Opening fills the map
 * once, and lookups are answered from it without touching the disk. A change goes through update,
 * which reads the file anew, edits that copy, takes it over and writes it back whole. Reading
 * tells two cases apart: a missing or empty file gives an empty map and may be written, while a
 * refused file gives nullopt, which stops update before it writes.
 */
#include "plugin/settings/SettingsFile.h"

#include "plugin/settings/PlatformFolders.h"
#include "plugin/xml/UntrustedXmlReader.h"

namespace velk
{

namespace
{

constexpr const char* documentTag = "PROPERTIES";
constexpr const char* entryTag = "VALUE";
constexpr const char* keyAttribute = "name";
constexpr const char* valueAttribute = "val";

} // namespace

juce::String SettingsFile::makeApplicationName(const juce::String& pluginName, int majorVersion)
{
    juce::String name = pluginName;
    // The last character is tested before blanks are removed, so a name that ends in a blank gets
    // the number too. "Echo+" with version 3 becomes "Echo+3"; "Echo Two" becomes "EchoTwo".
    if (name.isEmpty() || !juce::CharacterFunctions::isLetterOrDigit(name.getLastCharacter()))
        name << majorVersion;
    return name.removeCharacters(" :");
}

juce::File SettingsFile::getFile(const juce::String& applicationName)
{
    return PlatformFolders::getUserDataRoot()
        .getChildFile(makerFolderName)
        .getChildFile(applicationName + ".prop");
}

std::unique_ptr<SettingsFile> SettingsFile::open(const juce::String& applicationName)
{
    return std::make_unique<SettingsFile>(getFile(applicationName));
}

SettingsFile::SettingsFile(const juce::File& settingsFile)
    : file(settingsFile)
{
    // After a refusal the map just stays empty, so lookups give their default values; update reads
    // the file again and meets the refusal itself.
    if (std::optional<Entries> stored = read(file))
        entries = std::move(*stored);
}

juce::String SettingsFile::getValue(const juce::String& key, const juce::String& defaultValue) const
{
    return entries.getValue(key, defaultValue);
}

bool SettingsFile::containsKey(const juce::String& key) const
{
    return entries.containsKey(key);
}

std::unique_ptr<juce::XmlElement> SettingsFile::getXmlValue(const juce::String& key) const
{
    const juce::String text = getValue(key);
    return text.isEmpty() ? nullptr : UntrustedXmlReader::parseText(text);
}

bool SettingsFile::setXmlValue(const juce::String& key, const juce::XmlElement& value)
{
    return update([&](Entries& stored) { stored.set(key, textOf(value)); });
}

bool SettingsFile::update(const std::function<void(Entries&)>& change)
{
    std::optional<Entries> current = read(file);
    if (!current)
        return false;
    change(*current);
    // Taken over before the write, so lookups on this object return the changed values even when
    // write then gives false.
    entries = *current;
    return write(file, entries);
}

juce::String SettingsFile::textOf(const juce::XmlElement& value)
{
    return value.toString(juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

std::optional<SettingsFile::Entries> SettingsFile::read(const juce::File& file)
{
    if (file == juce::File())
        return std::nullopt;
    // A missing file must give entries and not nullopt, or update could never create the first
    // file.
    if (!file.exists())
        return Entries();
    const std::optional<juce::MemoryBlock> bytes = UntrustedXmlReader::readFile(file);
    if (!bytes.has_value())
        return std::nullopt;
    if (bytes->isEmpty())
        return Entries();

    const std::unique_ptr<juce::XmlElement> document = UntrustedXmlReader::parseBytes(*bytes);
    // Children of every tag count towards the limit, not just the "VALUE" ones that are read
    // below.
    if (document == nullptr || !document->hasTagName(documentTag) ||
        document->getNumChildElements() > maximumEntries)
        return std::nullopt;

    // As the framework reads its properties files: entries without a key are skipped, a later
    // entry of the same key wins, and a value that is an element is kept as its XML text.
    Entries entries;
    for (const juce::XmlElement* entry : document->getChildWithTagNameIterator(entryTag))
    {
        const juce::String key = entry->getStringAttribute(keyAttribute);
        if (key.isEmpty())
            continue;
        const juce::XmlElement* const child = entry->getFirstChildElement();
        entries.set(key, child != nullptr ? textOf(*child) : entry->getStringAttribute(valueAttribute));
    }
    return entries;
}

bool SettingsFile::write(const juce::File& file, const Entries& entries)
{
    // createDirectory also succeeds for a folder that exists and makes missing parents, so the
    // first write sets up the maker's folder.
    if (file == juce::File() || !file.getParentDirectory().createDirectory())
        return false;
    juce::XmlElement document(documentTag);
    for (int i = 0; i < entries.size(); ++i)
    {
        juce::XmlElement* const entry = document.createNewChildElement(entryTag);
        entry->setAttribute(keyAttribute, entries.getAllKeys()[i]);
        const juce::String& value = entries.getAllValues()[i];
        // Text that parses as XML becomes a child element, which read turns back into text with
        // textOf; other text goes into the attribute. release hands the element to entry, which
        // deletes it.
        if (std::unique_ptr<juce::XmlElement> element = UntrustedXmlReader::parseText(value))
            entry->addChildElement(element.release());
        else
            entry->setAttribute(valueAttribute, value);
    }
    return document.writeTo(file);
}

} // namespace velk
