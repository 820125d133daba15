/*
 * Checks how the interface language is found and applied, from the locale variables to a
 * translated text. The first tests take the chain apart: the variables give a system language such
 * as de-DE, that gives a code such as de, and the code leads to a UILanguage and to a localisation
 * file. The wrapper tests then run the chain as a whole on a temporary installed folder. Settings
 * and translation function are not owned by a test, so one test puts English back and another
 * clears the function before it checks.
 */
#include "plugin/language/InterfaceLanguage.h"
#include "support/WrapperTestSupport.h"

#include "engine/core/TranslationFunction.h"
#include "plugin/settings/ApplicationSettings.h"
#include "plugin/settings/SettingsFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

namespace editing = velk::editing;
using editing::UILanguage;

TEST(InterfaceLanguage, ReadsTheSystemLanguageFromTheLocaleEnvironment)
{
    struct Case
    {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* language;
    };
    // LC_ALL outranks LC_MESSAGES, which outranks LANG, and an empty variable is passed over: ""
    // with it_IT gives it-IT. Encoding and modifier are cut off and the underscore becomes a dash,
    // so sr_RS@latin gives sr-RS. C, POSIX and names that are no language, such as 12_34, end at
    // en; POSIX in LC_ALL does so even with a German LANG.
    const Case cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", "de-DE"},
        {"fr_CA.UTF-8", "it_IT", "de_DE", "fr-CA"},
        {"", "it_IT", "de_DE", "it-IT"},
        {nullptr, nullptr, "zh_TW.Big5", "zh-TW"},
        {nullptr, nullptr, "sr_RS@latin", "sr-RS"},
        {nullptr, nullptr, "es_419.UTF-8", "es-419"},
        {nullptr, nullptr, "de", "de"},
        {nullptr, nullptr, "nds.UTF-8", "nds"},
        {nullptr, nullptr, "C", "en"},
        {nullptr, nullptr, "C.UTF-8", "en"},
        {"POSIX", nullptr, "de_DE", "en"},
        {nullptr, nullptr, nullptr, "en"},
        {nullptr, nullptr, "12_34", "en"},
        {nullptr, nullptr, "../../x", "en"},
    };
    for (const Case& c : cases)
    {
        const ScopedEnvironment lcAll("LC_ALL", c.lcAll);
        const ScopedEnvironment lcMessages("LC_MESSAGES", c.lcMessages);
        const ScopedEnvironment lang("LANG", c.lang);
        EXPECT_EQ(editing::getSystemLanguage(), c.language) << (c.lang != nullptr ? c.lang : "unset");
    }
}

TEST(InterfaceLanguage, MapsSystemLanguagesAndCodesToLanguages)
{
    // Chinese from TW, HK and MO becomes zh-hant, zh-CN and plain zh become zh-hans, and ja
    // becomes jp. The region is matched without regard to case, yet the language keeps its
    // spelling, so ZH-tw gives ZH-hant.
    const std::pair<const char*, const char*> systemCodes[] = {
        {"zh-TW", "zh-hant"}, {"zh-HK", "zh-hant"}, {"zh-mo", "zh-hant"}, {"ZH-tw", "ZH-hant"},
        {"zh-CN", "zh-hans"}, {"zh", "zh-hans"},    {"ja-JP", "jp"},      {"ja", "jp"},
        {"pt-BR", "pt"},      {"de-DE", "de"},      {"en", "en"},
    };
    for (const auto& [system, code] : systemCodes)
        EXPECT_EQ(editing::getSystemLanguageCode(system), code) << system;

    // Codes are matched exactly: DE and the system's own ja are unknown here and fall back to
    // English, so a system language has to pass getSystemLanguageCode first.
    const std::pair<const char*, UILanguage> languages[] = {
        {"en", UILanguage::English},
        {"de", UILanguage::German},
        {"fr", UILanguage::French},
        {"es", UILanguage::Spanish},
        {"it", UILanguage::Italian},
        {"zh-hans", UILanguage::ChineseSimplified},
        {"zh-hant", UILanguage::ChineseTraditional},
        {"jp", UILanguage::Japanese},
        {"DE", UILanguage::English},
        {"nl", UILanguage::English},
        {"ja", UILanguage::English},
        {"", UILanguage::English},
    };
    for (const auto& [code, language] : languages)
        EXPECT_EQ(editing::getLanguageOfCode(code), language) << code;

    EXPECT_EQ(editing::getCodeOfLanguage(UILanguage::ChineseTraditional), "zh-hant");
    EXPECT_EQ(editing::getCodeOfLanguage(static_cast<UILanguage>(99)), "en");
    EXPECT_EQ(editing::getCodeOfLanguage(static_cast<UILanguage>(-1)), "en");

    editing::setLanguageFromCode("jp");
    EXPECT_EQ(editing::getLanguageCode(), "jp");
    // The code is also stored in the application settings, in a form that getUILanguageValue reads
    // back; a plain integer is refused with an exception.
    EXPECT_EQ(
        editing::getUILanguageValue(velk::getApplicationSettings()->getProperty(velk::interfaceLanguageKey)),
        UILanguage::Japanese);
    EXPECT_THROW(editing::getUILanguageValue(makeIntVariant(1)), std::runtime_error);
    editing::setLanguageFromCode("en");
}

TEST(InterfaceLanguage, AcceptsOnlyLanguageCodesForFileNames)
{
    // A code becomes part of a file name, so path separators, dots, blanks and non-ASCII letters
    // are refused. One dash may stand between two non-empty parts, and the length limit is 16
    // characters: the text up to p passes, the one up to q does not.
    const std::pair<const char*, bool> cases[] = {
        {"de", true},
        {"zh-hant", true},
        {"pt-BR", true},
        {"x", true},
        {"", false},
        {"de_DE", false},
        {"../de", false},
        {"de/", false},
        {"a-b-c", false},
        {"-de", false},
        {"de-", false},
        {"d e", false},
        {"de\xc3\xa4", false},
        {"abcdefghijklmnopq", false},
        {"abcdefghijklmnop", true},
    };
    for (const auto& [text, accepted] : cases)
        EXPECT_EQ(editing::isLanguageCode(juce::String::fromUTF8(text)), accepted) << text;
}

TEST(InterfaceLanguage, LocalisationFilesLieInTheInstalledData)
{
    // Asked before the environment exists; without an installed folder the answer is an empty
    // File.
    EXPECT_EQ(editing::getLocalisationFile("Choralis", "de"), juce::File());
    WrapperEnvironment environment;
    EXPECT_EQ(editing::getLocalisationFile("Choralis", "de"),
              environment.installedFolder().getChildFile("Localization/Choralis_de.loc"));
    // The colon and the blanks are dropped from the product name before it goes into the file
    // name.
    EXPECT_EQ(editing::getLocalisationFile("Test:Product Name", "zh-hant"),
              environment.installedFolder().getChildFile("Localization/TestProductName_zh-hant.loc"));
}

TEST(InterfaceLanguage, ChoosesTheStoredOrSystemLanguageAndItsLocalisationFile)
{
    struct Case
    {
        const char* lang;
        const char* stored; // "UI-Language", or null
        std::vector<const char*> files;
        const char* chosen; // file name, or "" for none
        UILanguage language;
    };
    // A stored code wins over the system language unless it is no valid code, as ../../de. Files
    // named after the product come before those of the plug-in, and those before Sonavera. File
    // and language are settled separately: nl and pt have a file but no UILanguage and count as
    // English, while German without a file leaves the texts untranslated.
    const Case cases[] = {
        {"de_DE.UTF-8",
         nullptr,
         {"TestProduct_de", "PlugIn_de", "Sonavera_de"},
         "TestProduct_de",
         UILanguage::German},
        {"de_DE.UTF-8", "fr", {"TestProduct_de", "TestProduct_fr"}, "TestProduct_fr", UILanguage::French},
        {"pt_BR.UTF-8", nullptr, {"TestProduct_pt"}, "TestProduct_pt", UILanguage::English},
        {"zh_TW.UTF-8",
         nullptr,
         {"TestProduct_zh-hant", "TestProduct_zh-hans"},
         "TestProduct_zh-hant",
         UILanguage::ChineseTraditional},
        {"zh_CN.UTF-8",
         nullptr,
         {"TestProduct_zh-hant", "TestProduct_zh-hans"},
         "TestProduct_zh-hans",
         UILanguage::ChineseSimplified},
        {"ja_JP.UTF-8", nullptr, {"TestProduct_jp"}, "TestProduct_jp", UILanguage::Japanese},
        {"de_DE.UTF-8", nullptr, {"PlugIn_de", "Sonavera_de"}, "PlugIn_de", UILanguage::German},
        {"de_DE.UTF-8", nullptr, {"Sonavera_de"}, "Sonavera_de", UILanguage::German},
        {"de_DE.UTF-8", nullptr, {}, "", UILanguage::German},
        {"C", "nl", {"TestProduct_nl", "TestProduct_de"}, "TestProduct_nl", UILanguage::English},
        {"de_DE.UTF-8", "../../de", {"TestProduct_de"}, "TestProduct_de", UILanguage::German},
        {"de_DE.UTF-8", "it-IT_x", {"TestProduct_de"}, "TestProduct_de", UILanguage::German},
        {"C", nullptr, {"TestProduct_de"}, "", UILanguage::English},
    };
    for (const Case& c : cases)
    {
        WrapperEnvironment environment;
        const ScopedEnvironment lang("LANG", c.lang);
        const juce::File folder = environment.installedFolder().getChildFile("Localization");
        // Each file translates On into its own name, so the translated text tells which file was
        // loaded.
        for (const char* file : c.files)
            WrapperEnvironment::write(folder.getChildFile(juce::String(file) + ".loc"),
                                      "language: Test\n\"On\" = \"" + juce::String(file) + "\"\n");
        if (c.stored != nullptr)
        {
            // The inner scope ends the settings object before the wrapper, which depends on the
            // stored language, is built.
            velk::SettingsFile settings(environment.settingsFile("PlugIn"));
            settings.update([&c](velk::SettingsFile::Entries& entries)
                            { entries.set("UI-Language", c.stored); });
        }

        TestWrapper wrapper(std::make_shared<PresetTestProcessor>(), "Plug In");
        const juce::String expectedFile =
            *c.chosen == '\0' ? juce::String() : juce::String(c.chosen) + ".loc";
        EXPECT_EQ(wrapper.getLocalisationFile().getFileName(), expectedFile) << c.lang << " " << c.chosen;
        EXPECT_EQ(velk::getApplicationSettings()->getUILanguage(velk::interfaceLanguageKey), c.language)
            << c.chosen;
        // The engine's function and JUCE's own mappings must both have switched to the chosen
        // file.
        EXPECT_EQ(translateText("On"), *c.chosen == '\0' ? "On" : c.chosen) << c.chosen;
        EXPECT_EQ(juce::translate("On"), *c.chosen == '\0' ? "On" : c.chosen) << c.chosen;
    }
}

TEST(InterfaceLanguage, SkipsFoldersNamedLikeLocalisationFiles)
{
    WrapperEnvironment environment;
    const ScopedEnvironment lang("LANG", "de_DE.UTF-8");
    const juce::File folder = environment.installedFolder().getChildFile("Localization");
    // A folder bears the name of the first choice, so a mere check that the path exists would pick
    // it.
    folder.getChildFile("TestProduct_de.loc").createDirectory();
    WrapperEnvironment::write(folder.getChildFile("PlugIn_de.loc"), "\"On\" = \"Ein\"\n");
    TestWrapper wrapper(std::make_shared<PresetTestProcessor>(), "Plug In");
    EXPECT_EQ(wrapper.getLocalisationFile(), folder.getChildFile("PlugIn_de.loc"));
}

TEST(InterfaceLanguage, WithoutATranslationTextsPassUnchanged)
{
    setTranslationFunction(nullptr);
    EXPECT_EQ(translateText("On"), "On");
    EXPECT_EQ(editing::translateWithCurrentMappings("Reset"), "Reset");
}

} // namespace
