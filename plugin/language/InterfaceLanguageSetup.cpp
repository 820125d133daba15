/*
 * Settles on one language code, then applies it to the application settings, the framework's
 * mappings and the translation function. Storing goes the other way, from the application settings
 * to the settings file.
 */
#include "plugin/language/InterfaceLanguageSetup.h"

#include "engine/core/TranslationFunction.h"
#include "plugin/language/InterfaceLanguage.h"
#include "plugin/settings/ApplicationSettings.h"

namespace velk
{

InterfaceLanguageSetup::Choice InterfaceLanguageSetup::install(const SettingsFile& settings,
                                                               const juce::StringArray& names)
{
    juce::String code = editing::getSystemLanguageCode(editing::getSystemLanguage());
    // A missing or malformed entry fails the check below, which leaves the system's code in place.
    const juce::String stored = settings.getValue(settingKey);
    if (editing::isLanguageCode(stored))
        code = stored;

    Choice choice;
    for (const juce::String& name : names)
    {
        const juce::File file = editing::getLocalisationFile(name, code);
        if (file != juce::File() && file.existsAsFile())
        {
            choice.localisationFile = file;
            break;
        }
    }
    // The fallback name is tried with the same code; the code itself is not changed to find a
    // file.
    if (choice.localisationFile == juce::File())
        if (const juce::File file = editing::getLocalisationFile(fallbackName, code); file.existsAsFile())
            choice.localisationFile = file;

    editing::setLanguageFromCode(code.toStdString());
    // Called even without a file, so that mappings of an earlier language do not remain.
    editing::installLocalisationFile(choice.localisationFile);
    setTranslationFunction(&editing::translateWithCurrentMappings);
    // Read only after the code was stored. A code outside the table, such as "nl", is stored as
    // English, although its localisation file may be in use.
    choice.language = getApplicationSettings()->getUILanguage(interfaceLanguageKey);
    return choice;
}

bool InterfaceLanguageSetup::storeIfChanged(SettingsFile& settings, editing::UILanguage startLanguage)
{
    if (getApplicationSettings()->getUILanguage(interfaceLanguageKey) == startLanguage)
        return false;
    return store(settings);
}

bool InterfaceLanguageSetup::store(SettingsFile& settings)
{
    return settings.update([](SettingsFile::Entries& entries)
                           { entries.set(settingKey, juce::String(editing::getLanguageCode())); });
}

} // namespace velk
