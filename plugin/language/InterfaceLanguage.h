#pragma once

#include "engine/core/UILanguage.h"
#include "engine/core/Variant.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

namespace velk::editing
{

/** The language codes of the interface languages, indexed by their UILanguage value. */
inline constexpr const char* languageCodes[] = {"en", "de", "fr", "es", "it", "zh-hans", "zh-hant", "jp"};

/** The code of a language; "en" for a value outside the table. */
std::string getCodeOfLanguage(UILanguage language);

/** The language whose code equals code exactly (case-sensitive); English for any other text. */
UILanguage getLanguageOfCode(const std::string& code);

/** The value held by a language value object. Throws std::runtime_error
    "Variant::get: Invalid type exception." for a value of another type. */
UILanguage getUILanguageValue(const std::shared_ptr<Variant::BaseVariantImpl>& value);

/** The code of the interface language in the application settings. */
std::string getLanguageCode();

/** Stores the language of code (getLanguageOfCode) in the application settings, with
    notification. */
void setLanguageFromCode(const std::string& code);

/** True for a text that may name a language in a file name: 1 to 16 ASCII letters with at most one
    hyphen between letters ("de", "zh-hant", "pt-BR"). */
bool isLanguageCode(const juce::String& text);

/** The system's interface language from the locale environment (the first non-empty of LC_ALL,
    LC_MESSAGES and LANG, as language[_territory][.codeset][@modifier]): language and territory
    joined by "-" ("de_DE.UTF-8" gives "de-DE"), the language alone without a territory, and "en"
    for "C", "POSIX", nothing set or a value that names no language. Reads the environment only;
    the process locale is left alone. */
std::string getSystemLanguage();

/** The language code for a system language ("de-DE"): the part before the first "-", except that
    "ja" gives "jp" and "zh" gives "zh-hant" for the regions HK, TW and MO and "zh-hans" otherwise
    (both compared ignoring case). The language part keeps its letter case. */
std::string getSystemLanguageCode(const std::string& systemLanguage);

/** The installed file of a product name and a language code: <folder>/<name without blanks and
    ":">_<code><extension> in the installed data (PlatformFolders); a default juce::File when there
    is no installed data. Whether it exists is not tested. */
juce::File getInstalledLanguageFile(const juce::String& folder, const juce::String& name,
                                    const juce::String& code, const juce::String& extension);

/** The localisation file of a product name and a language code: Localization/<name>_<code>.loc in
    the installed data (getInstalledLanguageFile). */
juce::File getLocalisationFile(const juce::String& name, const juce::String& code);

/** Translates with the framework's current mappings (under the framework's mapping lock): the
    translation when the mappings hold the text, else the text. UTF-8 in and out; any thread. */
std::string translateWithCurrentMappings(const std::string& text);

/** Makes the localisation file's text the framework's current mappings (keys case-sensitive), or
    removes the current mappings when the file is no regular file or larger than 1 MiB. Returns
    whether mappings were installed. Message thread. */
bool installLocalisationFile(const juce::File& file);

} // namespace velk::editing
