/*
 * Checks the text form of preset numbers in both directions: writing a value, reading a value and
 * reading an index. Writing is compared with what the framework puts into an XML attribute, over
 * fixed and generated samples; reading runs through tables in which an empty optional means the
 * text is refused. One test switches the process-wide locale and puts it back before it checks its
 * results, because the other tests share that state.
 */
#include "plugin/presets/PresetNumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{

using velk::PresetNumberText;

/** The framework's attribute text of a double (follows the global C++ locale). */
juce::String frameworkText(double value)
{
    juce::XmlElement element("e");
    element.setAttribute("v", value);
    return element.getStringAttribute("v");
}

std::vector<double> sampleValues()
{
    // The list includes close neighbours on either side of 1e-5 and 1e6, and floats near both ends
    // of the float range.
    std::vector<double> values = {0.0,     1.0,    -1.0,       3.0,     0.5,     0.3f,     -6.5,
                                  16000.0, 0.01f,  1.0e-5,     1.01e-5, 9.99e-6, 1.0e6,    999999.5,
                                  1.5e6,   2.5e-7, 123456.789, -48.0,   18.0,    1.0e-45f, 3.4e38f,
                                  0.125,   99.9f,  1e-4,       1e-3};
    std::mt19937 random(7);
    std::uniform_real_distribution<double> exponent(-8.0, 8.0);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    // The magnitude stays below 10 * 10^8, so the cast to float cannot overflow.
    for (int i = 0; i < 2000; ++i)
        values.push_back(static_cast<float>(mantissa(random) * std::pow(10.0, exponent(random))));
    return values;
}

TEST(PresetNumberText, FormatsValuesAsTheFrameworkDoesInTheCLocale)
{
    for (const double value : sampleValues())
        ASSERT_EQ(PresetNumberText::formatValue(value), frameworkText(value)) << value;
    // 0.3f widened to double is 0.30000001192092896, which fifteen significant digits turn into
    // this text.
    EXPECT_EQ(PresetNumberText::formatValue(0.3f), "0.300000011920929");
    EXPECT_EQ(PresetNumberText::formatValue(3.0), "3.0");
    EXPECT_EQ(PresetNumberText::formatValue(1.5e6), "1.5e6");
}

TEST(PresetNumberText, FormatsAndReadsTheSameInADecimalCommaLocale)
{
    // The result is copied because a later setlocale call may overwrite the string it points to.
    const std::string previousCLocale = std::setlocale(LC_ALL, nullptr);
    std::locale previous;
    bool german = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"})
        if (std::setlocale(LC_ALL, name) != nullptr)
        {
            previous = std::locale::global(std::locale(name));
            german = true;
            break;
        }
    // A failed setlocale changes nothing, so there is no locale to restore before skipping.
    if (!german)
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";

    // Results are only collected under the German locale; checks wait until it is restored.
    std::vector<juce::String> texts;
    std::vector<std::optional<double>> read;
    for (const double value : {0.5, -28.501, 1.5e6})
    {
        texts.push_back(PresetNumberText::formatValue(value));
        read.push_back(PresetNumberText::readValue("2.75"));
    }
    // Setting the global C++ locale can also set the C locale, so the C locale is restored last.
    std::locale::global(previous);
    std::setlocale(LC_ALL, previousCLocale.c_str());

    EXPECT_EQ(texts, (std::vector<juce::String>{"0.5", "-28.501", "1.5e6"}));
    for (const auto& value : read)
        EXPECT_EQ(value, 2.75);
}

TEST(PresetNumberText, ReadsValuesOrRefusesThem)
{
    struct Case
    {
        const char* text;
        std::optional<double> expected;
    };
    // Leading blanks and one sign are accepted and trailing text is ignored, so "0x10" stops at
    // the x and gives 0.
    const Case cases[] = {
        {"0.5", 0.5},
        {"-28.501", -28.501},
        {"  +7", 7.0},
        {"\t1e3", 1000.0},
        {"42.5abc", 42.5},
        {".25", 0.25},
        {"1.5e6", 1.5e6},
        {"0.300000011920929", 0.300000011920929},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"+-1", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"-Infinity", std::nullopt},
        {"1e999", std::nullopt},
        {"0x10", 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PresetNumberText::readValue(c.text), c.expected) << '"' << c.text << '"';
}

TEST(PresetNumberText, ReadsIndicesLikeAtoiWithinTheIntRange)
{
    struct Case
    {
        const char* text;
        std::optional<int> expected;
    };
    // Unlike readValue, text without digits gives 0 here; only numbers outside the int range are
    // refused, however many leading zeros they have.
    const Case cases[] = {
        {"0", 0},
        {"30", 30},
        {" \t+5", 5},
        {"-1", -1},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int>::min()},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"00000000000000000000007", 7},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PresetNumberText::readIndex(c.text), c.expected) << '"' << c.text << '"';
}

} // namespace
