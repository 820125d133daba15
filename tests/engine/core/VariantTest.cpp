/*
 * Fixes the text and byte forms of the variant types, which must stay stable because stored
 * settings are read back from them. Values are created through one helper and used through the
 * base pointer, so the tests cover the virtual conversions, while typed reads go through
 * Variant::get. The tables check printing, parsing, byte images and the state left behind by
 * rejected input. The last fixture repeats some conversions under a decimal-comma locale and puts
 * the process-wide locale back afterwards.
 */
#include "engine/core/Variant.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
#include <locale>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using ValuePtr = std::shared_ptr<Variant::BaseVariantImpl>;
using velk::editing::UILanguage;

// The argument's type selects the variant type, so literals matter: 5 gives an int, 5u an
// unsigned, 5.0f a float and 5.0 a double.
template <typename T>
ValuePtr make(T value)
{
    return std::make_shared<Variant::VariantImpl<T>>(value);
}

// The reference for floating text. The longest finite result, the negative of the largest double,
// takes 317 characters (sign, 309 digits, point, six decimals) and fits the buffer. The result
// follows the C locale, so the comma-locale tests compare with literals instead.
std::string printfFixed(double value)
{
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), "%f", value);
    return buffer;
}

TEST(Variant, TextForms)
{
    struct Case
    {
        ValuePtr value;
        std::string expected;
    };
    // Bools print as 1 or 0 and enums as their number. Floating values get six decimals, so 2/3 is
    // rounded to 0.666667, and negative zero keeps its sign. A juce::String variant has no text
    // form and gives an empty string.
    const Case cases[] = {
        {make(true), "1"},
        {make(false), "0"},
        {make(-42), "-42"},
        {make(0), "0"},
        {make(std::numeric_limits<int>::min()), "-2147483648"},
        {make(4294967295u), "4294967295"},
        {make(0.1f), "0.100000"},
        {make(0.5f), "0.500000"},
        {make(-12.0f), "-12.000000"},
        {make(-0.0f), "-0.000000"},
        {make(1e20), "100000000000000000000.000000"},
        {make(2.0 / 3.0), "0.666667"},
        {make(std::string("a b\n")), "a b\n"},
        {make(juce::String("held")), ""},
        {make(UILanguage::Japanese), "7"},
        {make(LevelMeterModes::K14), "2"},
        {make(LevelMeterModes::TruePeak), "1"},
        {makeStringVariant("text"), "text"},
        {makeIntVariant(123), "123"},
        {makeFloatVariant(2.25f), "2.250000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value->toString(), c.expected);

    // The base converts to nothing and accepts nothing.
    Variant::BaseVariantImpl base;
    base.fromString("1");
    base.fromBytes({1, 2});
    EXPECT_EQ(base.toString(), "");
    EXPECT_TRUE(base.toBytes().empty());
}

// The settings file stores these texts: they must stay exactly those of "%f".
TEST(Variant, FloatingTextMatchesPrintfExactly)
{
    std::vector<double> values = {0.0078125, // an exact tie at six decimals: rounds to even
                                  0.0000005,
                                  2.5e-7,
                                  999999.9999995,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  static_cast<double>(std::numeric_limits<float>::max())};
    // A fixed seed repeats the same values on each run, so a mismatch can be reproduced.
    std::mt19937_64 random(20261217);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-30, 40);
    // Drawing the exponent separately spreads the values over many magnitudes, from tiny fractions
    // up to just below 2^40. A mantissa of 0.75 with exponent 3, for example, gives 6.
    for (int i = 0; i < 2000; ++i)
        values.push_back(std::ldexp(mantissa(random), exponent(random)));

    for (const double value : values)
    {
        EXPECT_EQ(make(value)->toString(), printfFixed(value));
        const auto narrowed = static_cast<float>(value);
        // The expected text is made from the narrowed value, because rounding to float can change
        // the printed digits.
        EXPECT_EQ(make(narrowed)->toString(), printfFixed(static_cast<double>(narrowed)));
    }
}

// How a call to fromString ends: without an exception, with std::invalid_argument when no number
// can be read, or with std::out_of_range when the number does not fit the type.
enum class Outcome
{
    Parsed,
    InvalidArgument,
    OutOfRange
};

TEST(Variant, ParsingFollowsStoiAndStodAndKeepsTheValueOnFailure)
{
    struct Case
    {
        // A factory and not a value, so each row parses into a fresh object with a known starting
        // value.
        std::function<ValuePtr()> make;
        std::string text;
        Outcome outcome;
        std::string expected; // the text after parsing; for failures the unchanged value's text
    };
    const auto anInt = [] { return make(5); };
    // Bools are read as whole numbers: " 2" and "-1" become true, the word "true" is invalid, and
    // 4294967296 is out of range.
    const auto aBool = [] { return make(false); };
    // Negative text down to -2147483648 is accepted and wraps modulo 2^32, so "-1" becomes
    // 4294967295. One step further down is out of range, as is 4294967296 at the upper end.
    const auto anUnsigned = [] { return make(5u); };
    // The limit is that of float, not double: 3.4028236e38 would fit a double but is rejected
    // here. Too small a number is no error, and "1e-50" becomes zero.
    const auto aFloat = [] { return make(5.0f); };
    const auto aDouble = [] { return make(5.0); };
    // German prints as 1, which is the text expected when parsing fails.
    const auto aLanguage = [] { return make(UILanguage::German); };
    // Leading whitespace is skipped and reading stops at the first character that does not belong
    // to the number, so "3.9" gives the int 3 and "0x10" gives 0. For floating types an incomplete
    // exponent or hex prefix is left unread: "1e" gives 1 and "0x" gives 0. Strings take the text
    // whole, spaces included, while a juce::String variant accepts the call without gaining a text
    // form.
    const Case cases[] = {
        {anInt, "42", Outcome::Parsed, "42"},
        {anInt, " \t\n-7xyz", Outcome::Parsed, "-7"},
        {anInt, "+8", Outcome::Parsed, "8"},
        {anInt, "0x10", Outcome::Parsed, "0"},
        {anInt, "3.9", Outcome::Parsed, "3"},
        {anInt, "-2147483648", Outcome::Parsed, "-2147483648"},
        {anInt, "2147483648", Outcome::OutOfRange, "5"},
        {anInt, "-2147483649", Outcome::OutOfRange, "5"},
        {anInt, "99999999999999999999999", Outcome::OutOfRange, "5"},
        {anInt, "abc", Outcome::InvalidArgument, "5"},
        {anInt, "", Outcome::InvalidArgument, "5"},
        {anInt, "   ", Outcome::InvalidArgument, "5"},
        {anInt, "- 5", Outcome::InvalidArgument, "5"},
        {anInt, "+-5", Outcome::InvalidArgument, "5"},
        {anInt, "--5", Outcome::InvalidArgument, "5"},
        {aBool, " 2", Outcome::Parsed, "1"},
        {aBool, "-1", Outcome::Parsed, "1"},
        {aBool, "0", Outcome::Parsed, "0"},
        {aBool, "true", Outcome::InvalidArgument, "0"},
        {aBool, "4294967296", Outcome::OutOfRange, "0"},
        {aLanguage, "5", Outcome::Parsed, "5"},
        {aLanguage, "fr", Outcome::InvalidArgument, "1"},
        {anUnsigned, "-1", Outcome::Parsed, "4294967295"},
        {anUnsigned, "-2147483648", Outcome::Parsed, "2147483648"},
        {anUnsigned, "4294967295", Outcome::Parsed, "4294967295"}, // reads back what it prints
        {anUnsigned, "2147483648", Outcome::Parsed, "2147483648"},
        {anUnsigned, "4294967296", Outcome::OutOfRange, "5"},
        {anUnsigned, "-2147483649", Outcome::OutOfRange, "5"},
        {anUnsigned, "x", Outcome::InvalidArgument, "5"},
        {aFloat, "12.5abc", Outcome::Parsed, "12.500000"},
        {aFloat, "  -0.25", Outcome::Parsed, "-0.250000"},
        {aFloat, "+.5", Outcome::Parsed, "0.500000"},
        {aFloat, "7.", Outcome::Parsed, "7.000000"},
        {aFloat, "1e2", Outcome::Parsed, "100.000000"},
        {aFloat, "1e", Outcome::Parsed, "1.000000"},
        {aFloat, "0x1p3", Outcome::Parsed, "8.000000"},
        {aFloat, "0x", Outcome::Parsed, "0.000000"},
        {aFloat, "0x-1", Outcome::Parsed, "0.000000"},
        {aFloat, "-inf", Outcome::Parsed, "-inf"},
        {aFloat, "1e-50", Outcome::Parsed, "0.000000"},
        {aFloat, "3.4028235e38", Outcome::Parsed, printfFixed(std::numeric_limits<float>::max())},
        {aFloat, "3.4028236e38", Outcome::OutOfRange, "5.000000"},
        {aFloat, "-1e39", Outcome::OutOfRange, "5.000000"},
        {aFloat, "1e400", Outcome::OutOfRange, "5.000000"},
        {aFloat, "abc", Outcome::InvalidArgument, "5.000000"},
        {aFloat, ".", Outcome::InvalidArgument, "5.000000"},
        {aFloat, "+-1", Outcome::InvalidArgument, "5.000000"},
        {aFloat, "", Outcome::InvalidArgument, "5.000000"},
        {aDouble, "1,5", Outcome::Parsed, "1.000000"},
        {aDouble, "\v1e300", Outcome::Parsed, printfFixed(1e300)},
        {aDouble, "NaN", Outcome::Parsed, "nan"},
        {aDouble, "-1e400", Outcome::OutOfRange, "5.000000"},
        {aDouble, "e5", Outcome::InvalidArgument, "5.000000"},
        {[] { return make(std::string("old")); }, " new text ", Outcome::Parsed, " new text "},
        {[] { return make(juce::String("old")); }, "12", Outcome::Parsed, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("text \"" + c.text + "\"");
        const auto value = c.make();
        switch (c.outcome)
        {
        case Outcome::Parsed:
            EXPECT_NO_THROW(value->fromString(c.text));
            break;
        case Outcome::InvalidArgument:
            EXPECT_THROW(value->fromString(c.text), std::invalid_argument);
            break;
        case Outcome::OutOfRange:
            EXPECT_THROW(value->fromString(c.text), std::out_of_range);
            break;
        }
        // Checked after failures too: a parse that throws must leave the old value in place.
        EXPECT_EQ(value->toString(), c.expected);
    }
}

TEST(Variant, EveryUnsignedValueRoundTripsThroughText)
{
    // 2147483647 and 2147483648 lie on either side of the largest int. A parser limited to the int
    // range would reject the second and the larger values after it.
    for (const unsigned int original : {0u, 1u, 2147483647u, 2147483648u, 3000000000u, 4294967295u})
    {
        const auto printed = make(original);
        const auto parsed = make(0u);
        parsed->fromString(printed->toString());
        EXPECT_EQ(Variant::get<unsigned int>(parsed), original);
    }
}

TEST(Variant, FloatingTextRoundTripsToSixDecimals)
{
    const auto parsed = make(0.0);
    for (const double original : {0.1, -12.345678, 1e15, 440.0})
    {
        parsed->fromString(make(original)->toString());
        // Printing rounds to six decimals, so the value read back may differ by half a unit of the
        // last one, 0.0000005.
        EXPECT_NEAR(Variant::get<double>(parsed), original, 5e-7) << original;
    }
}

TEST(Variant, ByteForms)
{
    struct Case
    {
        ValuePtr value;
        // Holds a different value at first, so the comparison after fromBytes fails if the bytes
        // were ignored.
        ValuePtr blank; // the same type holding something else
        std::vector<char> expected;
    };
    // Numbers are stored with the lowest byte first: 0x01020304 becomes 4, 3, 2, 1, and 1.0f,
    // whose bits are 0x3f800000, becomes 0, 0, 0x80, 0x3f. Enums take four bytes. Strings are
    // stored as bare characters with neither length nor terminator, so the zero inside "ab\0c"
    // survives.
    const Case cases[] = {
        {make(true), make(false), {1}},
        {make(false), make(true), {0}},
        {make(0x01020304), make(0), {4, 3, 2, 1}},
        {make(-2), make(0), {'\xfe', '\xff', '\xff', '\xff'}},
        {make(0x80000001u), make(0u), {1, 0, 0, '\x80'}},
        {make(1.0f), make(0.0f), {0, 0, '\x80', '\x3f'}},
        {make(-2.0), make(0.0), {0, 0, 0, 0, 0, 0, 0, '\xc0'}},
        {make(std::string("ab\0c", 4)), make(std::string("old")), {'a', 'b', 0, 'c'}},
        {make(std::string()), make(std::string("old")), {}},
        {make(UILanguage::ChineseTraditional), make(UILanguage::English), {6, 0, 0, 0}},
        {make(LevelMeterModes::Inverted), make(LevelMeterModes::DigitalFullScale), {4, 0, 0, 0}},
        {make(LevelMeterModes::TruePeak), make(LevelMeterModes::SamplePeak), {1, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value->toString());
        EXPECT_EQ(c.value->toBytes(), c.expected);
        c.blank->fromBytes(c.expected);
        EXPECT_EQ(c.blank->toString(), c.value->toString());
    }

    const auto juceString = make(juce::String("held"));
    // A juce::String variant has no byte form either: the input is ignored, the output is empty,
    // and the held string stays as it was.
    juceString->fromBytes({'x'});
    EXPECT_TRUE(juceString->toBytes().empty());
    EXPECT_EQ(Variant::get<juce::String>(juceString), "held");
}

TEST(Variant, FromBytesTakesOnlyTheExactSize)
{
    struct Case
    {
        std::function<ValuePtr()> make;
        std::vector<char> bytes;
        std::string expected;
    };
    const auto anInt = [] { return make(5); };
    const auto aDouble = [] { return make(5.0); };
    const auto aLanguage = [] { return make(UILanguage::German); };
    // A wrong size is ignored without an exception: three or five bytes leave the int at 5, and
    // the four bytes of a float leave a double unchanged. Strings have no fixed size, so empty
    // input is valid for them and clears the text.
    const Case cases[] = {
        {anInt, {7, 0, 0, 0}, "7"},
        {anInt, {7, 0, 0}, "5"},
        {anInt, {7, 0, 0, 0, 0}, "5"},
        {anInt, {}, "5"},
        {aDouble, {0, 0, 0, 0, 0, 0, '\xf0', '\x3f'}, "1.000000"},
        {aDouble, {0, 0, '\x80', '\x3f'}, "5.000000"},
        {[] { return make(5.0f); }, {0, 0, '\x80', '\x3f'}, "1.000000"},
        {[] { return make(5u); }, {'\xff', '\xff', '\xff', '\xff'}, "4294967295"},
        {[] { return make(false); }, {2}, "1"}, // any non-zero byte is true
        {[] { return make(true); }, {0}, "0"},
        {[] { return make(true); }, {0, 0}, "1"},
        {aLanguage, {3, 0, 0, 0}, "3"},
        {aLanguage, {3}, "1"},
        {[] { return make(std::string("old")); }, {'x', 0, 'y'}, std::string("x\0y", 3)},
        {[] { return make(std::string("old")); }, {}, ""},
    };
    for (const auto& c : cases)
    {
        const auto value = c.make();
        value->fromBytes(c.bytes);
        EXPECT_EQ(value->toString(), c.expected) << "from " << c.bytes.size() << " bytes";
    }
}

TEST(Variant, TypedReadChecksTheExactType)
{
    const auto value = make(3);
    EXPECT_EQ(Variant::get<int>(value), 3);
    EXPECT_TRUE(Variant::holds<int>(value));
    EXPECT_FALSE(Variant::holds<unsigned int>(value));
    // An enum is a type of its own here, although its text and byte forms look like those of an
    // int.
    EXPECT_FALSE(Variant::holds<LevelMeterModes::LevelMeterMode>(value));

    // The null pointer at the end must raise the same error as a value of another type.
    for (const ValuePtr& other : {make(3u), make(3.0f), make(LevelMeterModes::K12), ValuePtr()})
    {
        try
        {
            (void)Variant::get<int>(other);
            ADD_FAILURE() << "no exception";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ(error.what(), "Variant::get: Invalid type exception.");
        }
    }
}

// A decimal comma, as a host in a German locale might set process-wide.
class CommaDecimalPoint : public std::numpunct<char>
{
protected:
    char do_decimal_point() const override { return ','; }
};

class VariantInCommaLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A null name just queries the current locale. The result is copied into a string because
        // later setlocale calls may overwrite the buffer it points to.
        previousCLocale = std::setlocale(LC_ALL, nullptr);
        // Locale names differ between systems, so several are tried until one is accepted. A
        // rejected name returns null and leaves the locale unchanged.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"})
            if (std::setlocale(LC_ALL, name) != nullptr)
            {
                commaInCLocale = std::localeconv()->decimal_point[0] == ',';
                break;
            }
        // The new locale owns the facet and deletes it, so no delete is needed here. The call
        // returns the former global locale, which TearDown needs.
        previousLocale = std::locale::global(std::locale(std::locale::classic(), new CommaDecimalPoint));
    }

    void TearDown() override
    {
        // The C++ locale goes first: installing a named one also sets the C locale, which the next
        // line then puts back to the recorded state.
        std::locale::global(previousLocale);
        std::setlocale(LC_ALL, previousCLocale.c_str());
    }

    std::string previousCLocale;
    std::locale previousLocale;
    // Stays false when none of the names is installed; the test then still runs with the C++
    // locale changed.
    bool commaInCLocale = false;
};

TEST_F(VariantInCommaLocale, TextsStayLocaleIndependent)
{
    if (!commaInCLocale)
        std::cout << "No comma-decimal C locale installed; checking the C++ global locale only.\n";

    EXPECT_EQ(make(0.5f)->toString(), "0.500000");
    EXPECT_EQ(make(-1234.5)->toString(), "-1234.500000");
    EXPECT_EQ(make(1234567)->toString(), "1234567");

    const auto value = make(0.0);
    // A parser that followed the locale would stop at the point and return 2.
    value->fromString("2.75");
    EXPECT_EQ(Variant::get<double>(value), 2.75);
    value->fromString("3,25");
    // The comma ends the number even where the locale uses it as decimal sign, so "3,25" reads as
    // 3.
    EXPECT_EQ(Variant::get<double>(value), 3.0);

    const auto single = make(0.0f);
    single->fromString(" -0.125");
    EXPECT_EQ(Variant::get<float>(single), -0.125f);
}

} // namespace
