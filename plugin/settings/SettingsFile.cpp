#include "plugin/settings/SettingsFile.h"

#include "plugin/settings/PlatformFolders.h"
#include "plugin/xml/UntrustedXmlReader.h"

namespace velk
{

juce::String SettingsFile::makeApplicationName(const juce::String& pluginName, int majorVersion)
{
    juce::String name = pluginName;
    if (name.isEmpty() || !juce::CharacterFunctions::isLetterOrDigit(name.getLastCharacter()))
        name << majorVersion;
    return name.removeCharacters(" :");
}

juce::PropertiesFile::Options SettingsFile::makeOptions(const juce::String& applicationName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = "prop";
    options.folderName = makerFolderName;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::File SettingsFile::getFile(const juce::String& applicationName)
{
    return PlatformFolders::getUserDataRoot()
        .getChildFile(makerFolderName)
        .getChildFile(applicationName + ".prop");
}

std::unique_ptr<juce::PropertiesFile> SettingsFile::open(const juce::String& applicationName)
{
    const juce::File file = getFile(applicationName);
    // The framework's object reads its file when it is made; over no file it reads and writes
    // nothing.
    return std::make_unique<juce::PropertiesFile>(isSafeToRead(file) ? file : juce::File(),
                                                  makeOptions(applicationName));
}

bool SettingsFile::isSafeToRead(const juce::File& file)
{
    if (file == juce::File())
        return false;
    if (!file.exists())
        return true;
    if (file.existsAsFile() && file.getSize() == 0)
        return true;
    const std::unique_ptr<juce::XmlElement> document = UntrustedXmlReader::parseFile(file);
    return document != nullptr && document->hasTagName("PROPERTIES");
}

bool SettingsFile::update(juce::PropertiesFile& settings,
                          const std::function<void(juce::PropertiesFile&)>& change)
{
    if (!isSafeToRead(settings.getFile()))
        return false;
    settings.reload();
    change(settings);
    return settings.saveIfNeeded();
}

} // namespace velk
