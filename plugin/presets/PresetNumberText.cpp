/*
 * Converts numbers to and from preset text without consulting the process locale. formatValue
 * picks a form by magnitude, prints it with streamed and, except for integral values in plain
 * form, trims it with shortened. readValue relies on std::from_chars and readIndex on its own
 * digit loop; both ignore text after the number and report a refusal as nullopt.
 */
#include "plugin/presets/PresetNumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ios>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <system_error>

namespace velk
{

namespace
{

/** The blanks that atoi and strtod skip in the "C" locale. */
bool isBlank(char c)
{
    // std::isspace would follow the process locale and is undefined for negative char values,
    // which UTF-8 bytes can be.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string streamed(double value, int decimals, bool scientific)
{
    std::ostringstream text;
    // A new stream starts with the global locale, so this must come before the output, or a
    // decimal comma could get in.
    text.imbue(std::locale::classic());
    text.setf(scientific ? std::ios_base::scientific : std::ios_base::fixed);
    text.precision(decimals);
    text << value;
    return text.str();
}

/** Removes trailing zeros of the fraction (keeping one digit after the point) and the exponent's
    '+' sign and leading zeros, as the framework shortens its number texts. */
std::string shortened(const std::string& input)
{
    const char* const start = input.data();
    const char* const end = start + input.size();
    const char* trimStart = end;
    const char* trimEnd = trimStart;
    const char* exponentTrimStart = end;
    const char* exponentTrimEnd = exponentTrimStart;
    char current = '\0';

    // Scans backwards, moving trimStart over the zeros that end the fraction. For
    // "1.500000000000000e+06" the 'e' first marks "+0" for removal and restarts the zero search in
    // front of itself; the result is "1.5e6".
    for (const char* c = end - 1; c > start; --c)
    {
        current = *c;
        if (current == '0' && c + 1 == trimStart)
        {
            --trimStart;
        }
        else if (current == '.')
        {
            // Gives one zero back when the whole fraction was zeros, so "3.000" ends as "3.0" and
            // not "3.".
            if (trimStart == c + 1 && trimStart != end && *trimStart == '0')
                ++trimStart;
            break;
        }
        else if (current == 'e' || current == 'E')
        {
            const char* next = c + 1;
            if (next != end)
            {
                if (*next == '-')
                    ++next;
                exponentTrimStart = next;
                if (next != end && *next == '+')
                    ++next;
                exponentTrimEnd = next;
            }
            while (next != end && *next++ == '0')
                exponentTrimEnd = next;
            // An exponent of nothing but zeros goes together with its 'e': "0.000000000000000e+00"
            // becomes "0.0".
            if (exponentTrimEnd == end)
                exponentTrimStart = c;
            trimStart = c;
            trimEnd = trimStart;
        }
    }

    // Zeros are cut only if the scan stopped at a '.'; those of a text like "100" belong to the
    // integer. Texts such as "inf" come back unchanged.
    if ((trimStart != trimEnd && current == '.') || exponentTrimStart != exponentTrimEnd)
    {
        const auto text = [](const char* from, const char* to) { return std::string(from, to); };
        if (trimStart == trimEnd)
            return text(start, exponentTrimStart) + text(exponentTrimEnd, end);
        if (exponentTrimStart == exponentTrimEnd)
            return text(start, trimStart) + text(trimEnd, end);
        if (trimEnd == exponentTrimStart)
            return text(start, trimStart) + text(exponentTrimEnd, end);
        return text(start, trimStart) + text(trimEnd, exponentTrimStart) + text(exponentTrimEnd, end);
    }
    return input;
}

// Each range gives 16 significant digits: 0.3 has 16 after the point, 12.5 has two before and 14
// after. The limits fit formatValue's plain form, above 1e-5 and below 1e6.
int decimalsFor(double magnitude)
{
    if (magnitude < 1.0)
    {
        if (magnitude >= 1.0e-1)
            return 16;
        if (magnitude >= 1.0e-2)
            return 17;
        if (magnitude >= 1.0e-3)
            return 18;
        return magnitude >= 1.0e-4 ? 19 : 20;
    }
    if (magnitude < 1.0e1)
        return 15;
    if (magnitude < 1.0e2)
        return 14;
    if (magnitude < 1.0e3)
        return 13;
    if (magnitude < 1.0e4)
        return 12;
    return magnitude < 1.0e5 ? 11 : 10;
}

} // namespace

juce::String PresetNumberText::formatValue(double value)
{
    const double magnitude = std::fabs(value);
    std::string text;
    // The negated comparison also sends NaN this way, because every comparison with NaN is false.
    // Zero comes here through the lower limit.
    if (!(magnitude < 1.0e6) || magnitude <= 1.0e-5)
        text = shortened(streamed(value, 15, true));
    else if (std::trunc(value) == value)
        text = streamed(value, 1, false);
    else
        text = shortened(streamed(value, decimalsFor(magnitude), false));
    return juce::String(text);
}

std::optional<double> PresetNumberText::readValue(const juce::String& text)
{
    const char* position = text.toRawUTF8();
    const char* const end = position + std::strlen(position);
    while (isBlank(*position))
        ++position;
    // std::from_chars takes a minus sign but no plus sign.
    if (*position == '+' && position[1] != '-')
        ++position;

    double value = 0.0;
    // In "+-5" the plus was left in place, so the conversion fails here instead of giving minus
    // five. The end position is not checked, so "1.5abc" gives 1.5.
    const std::from_chars_result result = std::from_chars(position, end, value);
    // from_chars accepts "inf" and "nan" as numbers, so finiteness needs its own check.
    if (result.ec != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> PresetNumberText::readIndex(const juce::String& text)
{
    const char* position = text.toRawUTF8();
    while (isBlank(*position))
        ++position;
    const bool negative = *position == '-';
    if (*position == '-' || *position == '+')
        ++position;

    // The magnitude of the most negative int is one more than the largest int.
    const int64_t largest = static_cast<int64_t>(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
    // Checked after every digit, the value is at most 2147483648 before the next multiplication,
    // which 64 bits hold easily however long the text is.
    int64_t magnitude = 0;
    for (; isDigit(*position); ++position)
    {
        magnitude = magnitude * 10 + (*position - '0');
        if (magnitude > largest)
            return std::nullopt;
    }
    // Negated in 64 bits before narrowing, so "-2147483648" is read correctly while "2147483648"
    // was refused above.
    return static_cast<int>(negative ? -magnitude : magnitude);
}

} // namespace velk
