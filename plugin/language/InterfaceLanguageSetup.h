#pragma once

#include "engine/core/UILanguage.h"
#include "plugin/settings/SettingsFile.h"

namespace velk
{

/** Chooses, installs and stores the interface language of the plug-in's instances: the code stored
    under settingKey in the settings file, else the system's; the localisation file of the first name
    that has one, else of fallbackName; installed as the framework's mappings and the translation
    function. The plug-in factory installs it before the first processor exists, each wrapper again
    when it is made; the user's choice is stored when it is made (a wrapper made afterwards installs
    it again), and a wrapper whose language changed since it was made stores it again when it closes.

    Threads: message thread (the mappings and the translation function are process-wide).
    @see InterfaceLanguage.h (codes, system language, localisation files), SettingsFile */
class InterfaceLanguageSetup
{
public:
    InterfaceLanguageSetup() = delete;

    /** The settings file's key of the interface language code. */
    static constexpr const char* settingKey = "UI-Language";

    /** The name whose localisation file serves when no name of the plug-in has one. */
    static constexpr const char* fallbackName = "Sonavera";

    /** What install chose. */
    struct Choice
    {
        /** A default juce::File when no localisation file was found. */
        juce::File localisationFile;
        /** The language then held by the application settings. */
        editing::UILanguage language = editing::UILanguage::English;
    };

    /** The code stored under settingKey when it is a language code, else the system's
        (editing::getSystemLanguageCode); its language goes to the application settings, the first
        existing localisation file of the names, then of fallbackName, for that code becomes the
        framework's mappings (none when there is no file), and the translation function is
        installed. Reads the disk; allocates. */
    static Choice install(const SettingsFile& settings, const juce::StringArray& names);

    /** Writes the code of the application settings' language under settingKey when that language
        differs from startLanguage, the one the instance found when it was made: only a language the
        user chose is stored, and a stored code the plug-in does not know (such as "nl") stays.
        False when nothing was written (nothing to store, or the file is refused). */
    static bool storeIfChanged(SettingsFile& settings, editing::UILanguage startLanguage);

    /** Writes the code of the application settings' language under settingKey: the user has just
        chosen it, and instances made afterwards start with it. False when the file is refused. */
    static bool store(SettingsFile& settings);
};

} // namespace velk
