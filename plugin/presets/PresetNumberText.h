#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace velk
{

/** The number texts of preset documents, independent of the process locale. */
class PresetNumberText
{
public:
    PresetNumberText() = delete;

    /** A double in the framework's text form for XML attributes (juce::XmlElement::setAttribute with
        a double in the "C" locale): integral values below 1e6 with one decimal ("3.0"), other values
        with up to 15 or more significant digits and trailing zeros removed ("0.300000011920929"),
        values from 1e6 on or up to 1e-5 in scientific form ("1.5e6", "0.0"). The framework's own
        conversion follows the global C++ locale, so a host with a decimal comma would get "0,5". */
    static juce::String formatValue(double value);

    /** Reads a decimal floating-point number (leading blanks and a sign allowed, text after the
        number ignored); nullopt when the text does not start with a number or the number is not
        finite (infinity, NaN, beyond the double range). */
    static std::optional<double> readValue(const juce::String& text);

    /** Reads a decimal integer the way atoi does (leading blanks and a sign allowed, reading stops at
        the first non-digit, no digits give 0); nullopt when the number does not fit an int. */
    static std::optional<int> readIndex(const juce::String& text);
};

} // namespace velk
