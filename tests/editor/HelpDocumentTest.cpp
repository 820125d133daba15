// The help pages the product installs: one self-contained HTML page per language, which the header's
// help item opens, in step with the engine's parameters and the factory presets.

#include "editor/ProcessorHeaderComponent.h"
#include "engine/chorus/ChorusParameters.h"
#include "engine/processors/ParameterDescriptor.h"
#include "plugin/settings/PlatformFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

namespace
{

// The path is fixed when the tests are compiled, so they read the pages, translations and presets
// of the source tree, whatever the working directory and whether or not the product is installed.
const juce::File sourceFolder(CHORALIS_SOURCE_DIR);

// One language of the help, with the words its parameter table uses for switches. Adding an entry
// to helpLanguages puts that page through the page and parameter tests, but the other tests name
// their languages themselves.
struct HelpLanguage
{
    const char* code;
    const char* off; // the bool parameters' value texts in that language
    const char* on;
};
const HelpLanguage helpLanguages[] = {{"en", "Off", "On"}, {"de", "Aus", "Ein"}};

/** The help page of a language as the source tree holds it, named as the header looks it up. */
juce::File helpFile(const char* code)
{
    // The roots are placeholders that need not exist, since only the file name is taken from the
    // path. They are global state, so they are cleared again before returning, lest later tests
    // see them.
    velk::PlatformFolders::setRootsForTesting(juce::File("/user"), juce::File("/installed"));
    const juce::String name = ProcessorHeaderComponent::getHelpFilePath("Choralis", code).getFileName();
    velk::PlatformFolders::clearRootsForTesting();
    return sourceFolder.getChildFile("resources/help").getChildFile(name);
}

// A missing file leaves the block empty and gives an empty string, not an error, so callers must
// check for something they expect to find.
std::string helpText(const char* code)
{
    juce::MemoryBlock bytes;
    helpFile(code).loadFileAsData(bytes);
    return bytes.toString().toStdString();
}

// Returns the first capture group of each match, in the order of the text, so a pattern needs a
// group around the part that is wanted.
std::vector<std::string> allMatches(const std::string& text, const std::string& pattern)
{
    std::vector<std::string> found;
    // Kept in a variable because the iterator only points to the expression, which has to outlive
    // the loop.
    const std::regex expression(pattern);
    for (std::sregex_iterator match(text.begin(), text.end(), expression), end; match != end; ++match)
        found.push_back((*match)[1].str());
    return found;
}

/** A table cell's text without tags, with the typographic minus as "-" and decimal commas as points. */
std::string cellText(std::string cell)
{
    cell = std::regex_replace(cell, std::regex("<[^>]*>"), "");
    cell = std::regex_replace(cell, std::regex("\xe2\x88\x92"), "-");
    return std::regex_replace(cell, std::regex("([0-9]),([0-9])"), "$1.$2");
}

// Expects text already passed through cellText, with points as decimal marks and "-" as minus. A
// hyphen directly before a digit is read as a sign, so "1-5" gives 1 and -5. The outer group in
// the pattern is the one allMatches returns; the inner one holds only the decimals.
std::vector<double> numbersIn(const std::string& text)
{
    std::vector<double> numbers;
    for (const std::string& number : allMatches(text, R"((-?[0-9]+(\.[0-9]+)?))"))
        numbers.push_back(std::stod(number));
    return numbers;
}

TEST(HelpDocument, EachLanguageHasOneSelfContainedPage)
{
    for (const HelpLanguage& language : helpLanguages)
    {
        SCOPED_TRACE(language.code);
        ASSERT_TRUE(helpFile(language.code).existsAsFile()) << helpFile(language.code).getFullPathName();
        const std::string text = helpText(language.code);
        EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(text.data(), static_cast<int>(text.size())));
        EXPECT_NE(text.find("<html lang=\"" + std::string(language.code) + "\">"), std::string::npos);
        EXPECT_NE(text.find("<meta charset=\"utf-8\">"), std::string::npos);

        // Nothing is fetched from elsewhere and nothing runs.
        for (const char* outside : {"<script", "src=", "@import", "http:", "https:", "<iframe", "<link"})
            EXPECT_EQ(text.find(outside), std::string::npos) << outside;
        // A url() may point only to an element of the page itself, such as a gradient, hence the
        // leading "#".
        for (const std::string& reference : allMatches(text, R"(url\(([^)]*)\))"))
            EXPECT_EQ(reference.front(), '#') << reference;

        // Every link leads to a place on the page.
        const std::vector<std::string> ids = allMatches(text, R"re(\bid="([^"]+)")re");
        // The pattern contains a closing bracket followed by a quote, which would end a plain raw
        // string; the delimiter "re" prevents that.
        const std::vector<std::string> links = allMatches(text, R"re(href="([^"]*)")re");
        EXPECT_GE(links.size(), 13u);
        for (const std::string& link : links)
        {
            // Has to stop the test, because front() on an empty string is undefined.
            ASSERT_FALSE(link.empty());
            EXPECT_EQ(link.front(), '#') << link;
            EXPECT_NE(std::find(ids.begin(), ids.end(), link.substr(1)), ids.end()) << link;
        }
    }
}

TEST(HelpDocument, BothLanguagesHaveTheSameSectionsAndTables)
{
    const std::string english = helpText("en");
    const std::string german = helpText("de");
    const std::string sections = R"re(<h2 id="([^"]+)")re";
    EXPECT_EQ(allMatches(german, sections), allMatches(english, sections));
    // Pins the number as well: two unreadable pages would both give empty lists and compare equal.
    EXPECT_EQ(allMatches(english, sections).size(), 13u);
    const std::string tables = R"re(<table class="([^"]+)")re";
    EXPECT_EQ(allMatches(german, tables), allMatches(english, tables));
    EXPECT_EQ(allMatches(german, "(<tr>)").size(), allMatches(english, "(<tr>)").size());
}

TEST(HelpDocument, TheParameterReferenceHasTheEnginesRangesAndDefaults)
{
    const velk::audio::ChorusParameters parameters;
    for (const HelpLanguage& language : helpLanguages)
    {
        SCOPED_TRACE(language.code);
        const std::string text = helpText(language.code);
        const size_t start = text.find("<table class=\"params\">");
        ASSERT_NE(start, std::string::npos);
        // The second find starts at the table, so an earlier table's end tag cannot be taken for
        // this one's.
        const std::string table = text.substr(start, text.find("</table>", start) - start);
        // Only rows that open directly with a data cell match, which leaves out a heading row. The
        // class [\s\S] also matches line breaks, which a dot does not, and the lazy repeat stops
        // at the first end of a row.
        const std::vector<std::string> rows = allMatches(table, R"((<tr><td>[\s\S]*?</tr>))");
        // The loop below indexes rows by parameter, so a wrong count must end the test first.
        ASSERT_EQ(rows.size(), static_cast<size_t>(velk::audio::ChorusParameters::count));

        for (int index = 0; index < velk::audio::ChorusParameters::count; ++index)
        {
            const velk::audio::ParameterDescriptor parameter(
                parameters.at(static_cast<velk::audio::ChorusParameterIndex>(index)));
            const std::vector<std::string> cells =
                allMatches(rows[static_cast<size_t>(index)], R"(<td[^>]*>([\s\S]*?)</td>)");
            ASSERT_EQ(cells.size(), 4u);
            SCOPED_TRACE(parameter.name);
            EXPECT_EQ(cells[0], parameter.name) << "in the engine's order";

            const std::string range = cellText(cells[1]);
            const std::string defaultText = cellText(cells[2]);
            // Recognises a switch: no unit, discrete and a maximum of 1. Its cells hold words
            // instead of numbers, for example "Off / On" in English and "Aus / Ein" in German, so
            // the numeric checks are skipped.
            if (parameter.unit.empty() && parameter.discrete && parameter.maximum == 1.0f)
            {
                EXPECT_EQ(range, std::string(language.off) + " / " + language.on);
                EXPECT_EQ(defaultText, parameter.defaultValue > 0.5f ? language.on : language.off);
                continue;
            }
            const std::vector<double> bounds = numbersIn(range);
            ASSERT_EQ(bounds.size(), 2u) << range;
            // The tolerance absorbs the difference between the engine's floats and the decimals
            // parsed from the page: 0.1f is about 0.1000000015.
            EXPECT_NEAR(bounds[0], parameter.minimum, 1e-4);
            EXPECT_NEAR(bounds[1], parameter.maximum, 1e-4);
            const std::vector<double> defaults = numbersIn(defaultText);
            ASSERT_EQ(defaults.size(), 1u) << defaultText;
            EXPECT_NEAR(defaults[0], parameter.defaultValue, 1e-4);
            if (std::string(language.code) == "en")
            {
                EXPECT_NE(range.find(parameter.unit), std::string::npos) << "the unit " << parameter.unit;
            }
        }
    }
}

// The product's meter is the level meter's compact form, which has no clip strip (its layout gives the
// strip no height): the help describes what it shows, the zones up to the over colour above -10 dB,
// the held peak of the last 5 seconds and the double click that clears it.
TEST(HelpDocument, DescribesTheMeterAsTheProductShowsIt)
{
    struct Words
    {
        const char* code;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const std::string space = "\xc2\xa0";
    // The minus sign and "10" are separate literals because a hex escape takes in every hex digit
    // that follows, so the digits would become part of the last byte.
    const Words languages[] = {
        {"en",
         {"\xe2\x88\x92"
          "10" +
              space + "dB",
          "5" + space + "seconds", "red line", "Double-click"},
         {"strip", "stays dark"}},
        {"de",
         {"\xe2\x88\x92"
          "10" +
              space + "dB",
          "5" + space + "Sekunden", "rote Linie", "Doppelklick"},
         {"Streifen", "dunkel bleibt"}},
    };
    for (const Words& language : languages)
    {
        SCOPED_TRACE(language.code);
        const std::string text = helpText(language.code);
        const size_t start = text.find("<h2 id=\"meter\">");
        ASSERT_NE(start, std::string::npos);
        // Searching from start + 1 skips this heading and finds the next. If the meter section is
        // the last, find returns npos and substr simply runs to the end of the text.
        const std::string section = text.substr(start, text.find("<h2", start + 1) - start);
        for (const std::string& word : language.present)
            EXPECT_NE(section.find(word), std::string::npos) << word;
        for (const std::string& word : language.absent)
            EXPECT_EQ(section.find(word), std::string::npos) << word;
    }
}

TEST(HelpDocument, DescribesEveryFactoryPresetUnderItsShownName)
{
    // The false keeps the lookup case-sensitive, so a key must match the folder or preset name
    // exactly.
    const juce::LocalisedStrings german(
        sourceFolder.getChildFile("resources/localization/Choralis_de.loc").loadFileAsString(), false);
    const std::string english = helpText("en");
    const std::string germanText = helpText("de");
    const auto presets =
        sourceFolder.getChildFile("resources/presets").findChildFiles(juce::File::findFiles, true, "*.xml");
    // Without a minimum, a wrong folder would yield no files and the loop would pass without
    // checking anything.
    EXPECT_GE(presets.size(), 8);
    for (const juce::File& preset : presets)
    {
        // The folder holding the file serves as its category, so a preset appears on the page as
        // "folder / name", without the extension.
        const juce::String folder = preset.getParentDirectory().getFileName();
        const juce::String name = preset.getFileNameWithoutExtension();
        SCOPED_TRACE(name);
        EXPECT_NE(english.find((folder + " / " + name).toStdString()), std::string::npos);
        // Folder and name are translated separately. translate returns its input when there is no
        // entry, so an untranslated name is expected on the German page as it stands.
        EXPECT_NE(germanText.find((german.translate(folder) + " / " + german.translate(name)).toStdString()),
                  std::string::npos);
    }
}

} // namespace
