/*
 * Checks that the German localisation file covers the texts the program translates, and that a
 * German system shows them. The texts come from three sources: literals found by scanning the
 * source folders with a regular expression, texts recorded while engine objects are built, and the
 * names of the factory preset files and folders. Their union is looked up in the German file. The
 * last test installs that file and creates the plug-in under an Austrian locale.
 */
#include "support/WrapperTestSupport.h"

#include "engine/core/TranslationFunction.h"
#include "engine/processors/BoolProcessorParameter.h"
#include "engine/processors/SpeakerDescription.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace
{

const juce::File sourceFolder(CHORALIS_SOURCE_DIR);

juce::File germanFile()
{
    return sourceFolder.getChildFile("resources/localization/Choralis_de.loc");
}

/** A literal's text as the program sees it: its escapes of a line end, a quote and a backslash
    resolved. */
std::string unescaped(const std::string& literal)
{
    std::string text;
    for (std::size_t i = 0; i < literal.size(); ++i)
    {
        // The check of the next index keeps a lone backslash at the end and avoids reading past
        // the text.
        if (literal[i] == '\\' && i + 1 < literal.size())
        {
            ++i;
            text += literal[i] == 'n' ? '\n' : literal[i];
        }
        else
        {
            text += literal[i];
        }
    }
    return text;
}

/** Texts passed as literals to a translation call anywhere in the program's sources: TRANS and every
    function whose name speaks of translating (juce::translate, translateText, helpers such as
    formatTranslated), with adjacent literals joined as the compiler joins them. */
std::set<std::string> literalTexts()
{
    // Group 1 takes the run of adjacent literals right after the bracket, such as "a" "b". What
    // follows them is not looked at, so calls with more arguments match too. A call whose first
    // argument is a variable is not found.
    const std::regex call(R"re((?:\b\w*[Tt]ranslat\w*|\bTRANS)\s*\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+))re");
    const std::regex piece(R"re("((?:[^"\\]|\\.)*)")re");
    std::set<std::string> texts;
    for (const char* folder : {"engine", "plugin", "editor", "displays"})
        for (const juce::File& file :
             sourceFolder.getChildFile(folder).findChildFiles(juce::File::findFiles, true, "*.cpp;*.h"))
        {
            const std::string text = file.loadFileAsString().toStdString();
            for (std::sregex_iterator match(text.begin(), text.end(), call), end; match != end; ++match)
            {
                const std::string literals = (*match)[1].str();
                std::string joined;
                for (std::sregex_iterator part(literals.begin(), literals.end(), piece); part != end; ++part)
                    joined += (*part)[1].str();
                texts.insert(unescaped(joined));
            }
        }
    return texts;
}

/** Texts the engine translates through the translation function while it builds its objects. */
std::set<std::string> engineTexts()
{
    std::set<std::string> texts;
    // The recorder returns its text unchanged and holds a reference to the local set, so it has to
    // be removed again before the function returns.
    setTranslationFunction(
        [&texts](const std::string& text)
        {
            texts.insert(text);
            return text;
        });
    for (int type = 0; type <= 22; ++type)
        velk::audio::SpeakerDescription description(type);
    velk::audio::BoolProcessorParameter parameter;
    parameter.setup("Switch", "", false);
    (void)parameter.getValueToTextFunction()(7.0f);
    setTranslationFunction(nullptr);
    return texts;
}

/** The names of the factory presets and their folders, which the preset tree translates. */
std::set<std::string> presetTexts()
{
    std::set<std::string> texts;
    for (const juce::File& file : sourceFolder.getChildFile("resources/presets")
                                      .findChildFiles(juce::File::findFilesAndDirectories, true, "*"))
        texts.insert(file.getFileNameWithoutExtension().toStdString());
    return texts;
}

TEST(LocalisationFile, TheGermanFileTranslatesEveryTextTheProgramTranslates)
{
    ASSERT_TRUE(germanFile().existsAsFile());
    const juce::LocalisedStrings german(germanFile().loadFileAsString(), false);
    EXPECT_EQ(german.getLanguageName(), "German");
    EXPECT_TRUE(german.getCountryCodes().contains("de"));

    std::set<std::string> texts = literalTexts();
    // Known texts guard the scan itself: if the expression or the folders no longer fitted, an
    // empty set would pass the loop below.
    EXPECT_TRUE(texts.count("Factory presets") == 1 && texts.count("Reset") == 1);
    EXPECT_TRUE(texts.count("%.2f oct.") == 1) << "the readouts' formats";
    for (const auto& group : {engineTexts(), presetTexts()})
        texts.insert(group.begin(), group.end());
    EXPECT_GE(texts.size(), 35u);

    // The keys are asked directly because translate returns the text itself when it has no entry,
    // which would hide a gap.
    const juce::StringArray keys = german.getMappings().getAllKeys();
    for (const std::string& text : texts)
    {
        EXPECT_TRUE(keys.contains(juce::String::fromUTF8(text.c_str())))
            << "no German text for \"" << text << "\"";
        EXPECT_FALSE(german.translate(juce::String::fromUTF8(text.c_str())).isEmpty()) << text;
    }
}

TEST(LocalisationFile, AGermanSystemShowsTheProductInGerman)
{
    WrapperEnvironment environment;
    environment.installFactoryPresets();
    const juce::File installed = environment.installedFolder().getChildFile("Localization/Choralis_de.loc");
    installed.getParentDirectory().createDirectory();
    ASSERT_TRUE(germanFile().copyFileTo(installed));
    // Set before the plug-in is created. The Austrian locale must lead to the same de file as a
    // German one.
    const ScopedEnvironment lang("LANG", "de_AT.UTF-8");

    const std::unique_ptr<juce::AudioProcessor> wrapper(createPluginFilter());
    // The literal is split because a hexadecimal escape takes in every hexadecimal digit that
    // follows, so the c of cksetzen would become part of the escape.
    EXPECT_EQ(wrapper->getProgramName(0), juce::String::fromUTF8("Zur\xc3\xbc"
                                                                 "cksetzen"));
    EXPECT_EQ(wrapper->getProgramName(1), "Heller Doppler");
    EXPECT_EQ(wrapper->getParameters()[20]->getText(1.0f, 0), "Ein");
    EXPECT_EQ(translateText("Left surround"), "Surround links");
}

} // namespace
