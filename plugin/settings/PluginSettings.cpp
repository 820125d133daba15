/*
 * Keeps editor settings, processor settings and the interface language in one settings file. The
 * editor and the preset manager each supply the list of keys to keep; SettingsXml turns the values
 * behind those keys into an XML element and applies them again on loading. Each element is stored
 * under a key derived from the processor's name, so saving and loading must see the same name.
 * Most failures end here, so that a bad file does not disturb the host.
 */
#include "plugin/settings/PluginSettings.h"

#include "editor/ProcessorUI.h"
#include "plugin/language/InterfaceLanguageSetup.h"
#include "plugin/presets/ProcessorSettingsManager.h"
#include "plugin/settings/SettingsXml.h"

#include <stdexcept>
#include <utility>

namespace velk
{

PluginSettings::PluginSettings(std::unique_ptr<SettingsFile> settingsFile)
    : file(std::move(settingsFile))
{
    // The saving and loading methods use file without a null check, so a null pointer is stopped
    // here. The test is on the member because the move has already emptied the parameter.
    if (file == nullptr)
        throw std::invalid_argument("PluginSettings: no settings file");
}

std::unique_ptr<SettingsFile> PluginSettings::createFile(const juce::String& pluginName, int majorVersion)
{
    return SettingsFile::open(SettingsFile::makeApplicationName(pluginName, majorVersion));
}

namespace
{

/** The processor's name with its blanks as '-', then suffix. */
juce::String keyOf(const audio::BaseAudioProcessor& processor, const char* suffix)
{
    // A processor named "My Synth" gets "My-Synth-Settings" for its editor and
    // "My-Synth-Processor-Settings" for itself. Changing this rule would leave settings stored
    // earlier unfound.
    return juce::String(processor.getName()).replaceCharacter(' ', '-') + suffix;
}

} // namespace

juce::String PluginSettings::getProcessorSettingsKey(const audio::BaseAudioProcessor& processor)
{
    return keyOf(processor, "-Processor-Settings");
}

juce::String PluginSettings::getEditorSettingsKey(const audio::BaseAudioProcessor& processor)
{
    return keyOf(processor, "-Settings");
}

void PluginSettings::saveEditorSettings(audio::ProcessorUI& editor,
                                        const audio::BaseAudioProcessor& processor)
{
    try
    {
        SettingsKeyList keys;
        editor.getSettingsKeys(keys);
        const std::unique_ptr<juce::XmlElement> xml = SettingsXml::create("UI-SETTINGS", editor, keys);
        file->setXmlValue(getEditorSettingsKey(processor), *xml);
    }
    catch (...)
    {
        // The file keeps what it held.
    }
}

void PluginSettings::loadEditorSettings(audio::ProcessorUI& editor,
                                        const audio::BaseAudioProcessor& processor)
{
    try
    {
        SettingsKeyList keys;
        editor.getSettingsKeys(keys);
        // Null means that nothing is stored under the key, as on a first start; the editor then
        // stays as it is.
        if (const std::unique_ptr<juce::XmlElement> xml = file->getXmlValue(getEditorSettingsKey(processor)))
            SettingsXml::apply(*xml, editor, keys);
    }
    catch (...)
    {
        // Settings that cannot be read leave the editor's defaults.
    }
}

// Unlike the other saving methods this one lets exceptions out; storeOnClose catches them for its
// own call.
void PluginSettings::saveProcessorSettings(audio::BaseAudioProcessor& processor)
{
    // A cast across to a sibling base: the product's processor derives from both types. A
    // processor without a preset manager has nothing to save.
    auto* const manager = dynamic_cast<ProcessorSettingsManager*>(&processor);
    if (manager == nullptr)
        return;
    SettingsKeyList keys;
    manager->getSettingsKeys(keys);
    // With no keys to keep, the stored value is left alone instead of being replaced by an empty
    // element.
    if (keys.empty())
        return;
    const std::unique_ptr<juce::XmlElement> xml = SettingsXml::create("PROCESSOR-SETTINGS", processor, keys);
    file->setXmlValue(getProcessorSettingsKey(processor), *xml);
}

void PluginSettings::loadProcessorSettings(audio::BaseAudioProcessor& processor)
{
    try
    {
        auto* const manager = dynamic_cast<ProcessorSettingsManager*>(&processor);
        if (manager == nullptr)
            return;
        SettingsKeyList keys;
        manager->getSettingsKeys(keys);
        // The same tests as in saveProcessorSettings, so a processor that saves nothing does not
        // read the file either.
        if (keys.empty())
            return;
        if (const std::unique_ptr<juce::XmlElement> xml =
                file->getXmlValue(getProcessorSettingsKey(processor)))
            SettingsXml::apply(*xml, processor, keys);
    }
    catch (...)
    {
        // Settings that cannot be read leave the defaults.
    }
}

void PluginSettings::storeInterfaceLanguage()
{
    try
    {
        InterfaceLanguageSetup::store(*file);
    }
    catch (...)
    {
        // The file keeps what it held.
    }
}

void PluginSettings::storeOnClose(audio::BaseAudioProcessor& processor, editing::UILanguage startLanguage)
{
    try
    {
        // The language comes first, so an exception while saving the processor settings cannot
        // prevent it from being stored.
        InterfaceLanguageSetup::storeIfChanged(*file, startLanguage);
        saveProcessorSettings(processor);
    }
    catch (...)
    {
        // The file keeps what it held.
    }
}

} // namespace velk
