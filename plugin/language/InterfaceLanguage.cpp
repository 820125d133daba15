/*
 * Turns locale variables and language codes into the interface language and its localisation file.
 * The system's locale becomes a tag such as "de-DE", the tag becomes a code such as "de", and the
 * code both selects a UILanguage through the shared table and forms part of a file name. The
 * chosen file then becomes the process-wide mappings that the translation function reads.
 */
#include "plugin/language/InterfaceLanguage.h"

#include "plugin/settings/ApplicationSettings.h"
#include "plugin/settings/PlatformFolders.h"

#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace velk::editing
{

namespace
{

constexpr int64_t maximumLocalisationFileBytes = 1 << 20;

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

/** The first non-empty locale variable that decides the language of messages. */
std::string localeOfMessages()
{
    // A variable that is set but empty counts as unset, so LC_ALL="" lets LC_MESSAGES decide.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value != nullptr && value[0] != '\0')
            return value;
    return {};
}

} // namespace

std::string getCodeOfLanguage(UILanguage language)
{
    const auto value = static_cast<int32_t>(language);
    if (value < 0 || value >= static_cast<int32_t>(std::size(languageCodes)))
        return languageCodes[0];
    return languageCodes[value];
}

UILanguage getLanguageOfCode(const std::string& code)
{
    // The table index is the enum value, so the order of languageCodes must match UILanguage.
    for (size_t i = 0; i < std::size(languageCodes); ++i)
        if (code == languageCodes[i])
            return static_cast<UILanguage>(i);
    return UILanguage::English;
}

UILanguage getUILanguageValue(const std::shared_ptr<Variant::BaseVariantImpl>& value)
{
    return Variant::get<UILanguage>(value);
}

std::string getLanguageCode()
{
    return getCodeOfLanguage(getApplicationSettings()->getUILanguage(interfaceLanguageKey));
}

void setLanguageFromCode(const std::string& code)
{
    getApplicationSettings()->setUILanguage(interfaceLanguageKey, getLanguageOfCode(code));
}

bool isLanguageCode(const juce::String& text)
{
    const std::string code = text.toStdString();
    // The size is counted in UTF-8 bytes. Ruling out the empty text first also matters because the
    // loop below would accept it.
    if (code.empty() || code.size() > 16)
        return false;
    bool hyphenSeen = false;
    for (size_t i = 0; i < code.size(); ++i)
    {
        if (isAsciiLetter(code[i]))
            continue;
        // Refuses "-de", "de-" and "a-b-c", and also digits, dots and path separators, so the code
        // can stand in a file name.
        if (code[i] != '-' || hyphenSeen || i == 0 || i + 1 == code.size())
            return false;
        hyphenSeen = true;
    }
    return true;
}

std::string getSystemLanguage()
{
    const std::string locale = localeOfMessages();

    size_t end = 0;
    while (end < locale.size() && isAsciiLetter(locale[end]))
        ++end;
    const std::string language = locale.substr(0, end);
    // The letters must be followed by the end or a locale separator: "de-DE" stops at "-" and
    // falls back to "en".
    const bool languageEnds =
        end == locale.size() || locale[end] == '_' || locale[end] == '.' || locale[end] == '@';
    // "C.UTF-8" fails by its single letter; "POSIX" has an acceptable length and needs its own
    // test.
    if (language.size() < 2 || language.size() > 8 || !languageEnds || language == "POSIX")
        return "en"; // "C", "POSIX", unset or no language

    std::string region;
    if (end < locale.size() && locale[end] == '_')
    {
        size_t regionEnd = end + 1;
        while (regionEnd < locale.size() &&
               (isAsciiLetter(locale[regionEnd]) || isAsciiDigit(locale[regionEnd])))
            ++regionEnd;
        // For "de_DE.UTF-8", end is 2 and regionEnd is 5, which gives "DE". A region of more than
        // 8 characters is dropped, and the language then stands alone.
        region = locale.substr(end + 1, regionEnd - end - 1);
        if (region.size() > 8)
            region.clear();
    }
    return region.empty() ? language : language + "-" + region;
}

std::string getSystemLanguageCode(const std::string& systemLanguage)
{
    const size_t hyphen = systemLanguage.find('-');
    // Without a hyphen, find gives npos and substr takes the whole text. So "pt-BR" and "pt" both
    // give "pt".
    const std::string language = systemLanguage.substr(0, hyphen);
    const juce::String region =
        hyphen == std::string::npos ? juce::String() : juce::String(systemLanguage.substr(hyphen + 1));

    const juce::String languageText(language);
    if (languageText.equalsIgnoreCase("ja"))
        return "jp";
    if (languageText.equalsIgnoreCase("zh"))
    {
        // The region picks the script: "zh-TW" gives "zh-hant", "zh-CN" and plain "zh" give
        // "zh-hans".
        const bool traditional =
            region.equalsIgnoreCase("hk") || region.equalsIgnoreCase("tw") || region.equalsIgnoreCase("mo");
        return language + (traditional ? "-hant" : "-hans");
    }
    return language;
}

juce::File getInstalledLanguageFile(const juce::String& folder, const juce::String& name,
                                    const juce::String& code, const juce::String& extension)
{
    const juce::File installedData = PlatformFolders::getInstalledDataFolder();
    if (installedData == juce::File())
        return {};
    // The name "My Synth: Pro" with code "de" and extension ".loc" becomes "MySynthPro_de.loc".
    return installedData.getChildFile(folder).getChildFile(name.removeCharacters(" :") + "_" + code +
                                                           extension);
}

juce::File getLocalisationFile(const juce::String& name, const juce::String& code)
{
    return getInstalledLanguageFile("Localization", name, code, ".loc");
}

std::string translateWithCurrentMappings(const std::string& text)
{
    return juce::translate(juce::String::fromUTF8(text.data(), static_cast<int>(text.size()))).toStdString();
}

bool installLocalisationFile(const juce::File& file)
{
    // A default juce::File fails this test too, so passing one clears the mappings of an earlier
    // installation.
    if (!file.existsAsFile() || file.getSize() > maximumLocalisationFileBytes)
    {
        juce::LocalisedStrings::setCurrentMappings(nullptr);
        return false;
    }
    // JUCE takes ownership of the new mappings and deletes the previous ones.
    juce::LocalisedStrings::setCurrentMappings(new juce::LocalisedStrings(file.loadFileAsString(), false));
    return true;
}

} // namespace velk::editing
