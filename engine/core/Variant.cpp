#include "engine/core/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace
{

// The white space that std::stoi and std::stod skip in the "C" locale.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Skips leading white space and one sign; returns the first character after them.
const char* skipBlanksAndSign(const char* first, const char* last, bool& negative)
{
    while (first != last && isBlank(*first))
        ++first;
    negative = false;
    if (first != last && (*first == '+' || *first == '-'))
    {
        negative = *first == '-';
        ++first;
    }
    return first;
}

// Reads a decimal integer the way std::stoi reads it (base 10), accepting results in
// [minimum, maximum]. Independent of the process locale.
int64_t parseInteger(const std::string& text, int64_t minimum, int64_t maximum)
{
    const char* const last = text.data() + text.size();
    bool negative = false;
    const char* digits = skipBlanksAndSign(text.data(), last, negative);

    uint64_t magnitude = 0;
    const auto [next, error] = std::from_chars(digits, last, magnitude); // digits only, no sign
    if (error == std::errc::invalid_argument)
        throw std::invalid_argument("stoi");
    const uint64_t limit =
        negative ? static_cast<uint64_t>(-(minimum + 1)) + 1u : static_cast<uint64_t>(maximum);
    if (error == std::errc::result_out_of_range || magnitude > limit)
        throw std::out_of_range("stoi");
    if (!negative)
        return static_cast<int64_t>(magnitude);
    return magnitude == 0 ? 0 : -static_cast<int64_t>(magnitude - 1u) - 1;
}

// Reads a number the way std::stod reads it (decimal, hexadecimal with "0x", inf, nan).
// Independent of the process locale.
double parseDouble(const std::string& text)
{
    const char* const last = text.data() + text.size();
    bool negative = false;
    const char* first = skipBlanksAndSign(text.data(), last, negative);
    if (first == last || *first == '+' || *first == '-') // from_chars would accept a second sign
        throw std::invalid_argument("stod");

    double value = 0.0;
    std::from_chars_result result{first, std::errc::invalid_argument};
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X') && first[2] != '+' &&
        first[2] != '-')
        result = std::from_chars(first + 2, last, value, std::chars_format::hex);
    if (result.ec == std::errc::invalid_argument) // not hexadecimal: "0x" alone reads as 0
        result = std::from_chars(first, last, value, std::chars_format::general);

    if (result.ec == std::errc::invalid_argument)
        throw std::invalid_argument("stod");
    if (result.ec == std::errc::result_out_of_range)
        throw std::out_of_range("stod");
    return negative ? -value : value;
}

// Like std::stod followed by narrowing; a finite number that would round beyond the float range
// throws std::out_of_range instead of narrowing out of range.
float parseFloat(const std::string& text)
{
    const double value = parseDouble(text);
    constexpr double firstBeyondFloat = 0x1.ffffffp127; // rounds to infinity as a float
    if (std::isfinite(value) && std::abs(value) >= firstBeyondFloat)
        throw std::out_of_range("stof");
    return static_cast<float>(value);
}

// The text of the standard "%f" conversion (fixed, six decimals) in the "C" locale.
std::string formatFixed(double value)
{
    char buffer[400]; // the largest double has 309 integer digits
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

template <typename Integer>
std::string formatInteger(Integer value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

template <typename T>
constexpr bool isIntLike = std::is_same_v<T, int> || std::is_enum_v<T>;

template <typename T>
constexpr bool isPlainBytes = std::is_arithmetic_v<T> || std::is_enum_v<T>;

} // namespace

void Variant::throwInvalidType()
{
    throw std::runtime_error("Variant::get: Invalid type exception.");
}

std::string Variant::BaseVariantImpl::toString() const
{
    return {};
}

void Variant::BaseVariantImpl::fromString(const std::string&) {}

std::vector<char> Variant::BaseVariantImpl::toBytes() const
{
    return {};
}

void Variant::BaseVariantImpl::fromBytes(const std::vector<char>&) {}

template <typename T>
std::string Variant::VariantImpl<T>::toString() const
{
    if constexpr (std::is_same_v<T, bool>)
        return value ? "1" : "0";
    else if constexpr (std::is_same_v<T, unsigned int>)
        return formatInteger(value);
    else if constexpr (isIntLike<T>)
        return formatInteger(static_cast<int32_t>(value));
    else if constexpr (std::is_floating_point_v<T>)
        return formatFixed(static_cast<double>(value));
    else if constexpr (std::is_same_v<T, std::string>)
        return value;
    else
        return BaseVariantImpl::toString();
}

template <typename T>
void Variant::VariantImpl<T>::fromString(const std::string& text)
{
    constexpr int64_t intMin = std::numeric_limits<int32_t>::min();
    constexpr int64_t intMax = std::numeric_limits<int32_t>::max();
    if constexpr (std::is_same_v<T, bool>)
        value = parseInteger(text, intMin, intMax) != 0;
    else if constexpr (std::is_same_v<T, unsigned int>)
        // Negative numbers keep their 32-bit pattern (-1 gives 4294967295); every unsigned
        // 32-bit number reads back as itself.
        value = static_cast<uint32_t>(parseInteger(text, intMin, std::numeric_limits<uint32_t>::max()));
    else if constexpr (isIntLike<T>)
        value = static_cast<T>(parseInteger(text, intMin, intMax));
    else if constexpr (std::is_same_v<T, float>)
        value = parseFloat(text);
    else if constexpr (std::is_same_v<T, double>)
        value = parseDouble(text);
    else if constexpr (std::is_same_v<T, std::string>)
        value = text;
    else
        BaseVariantImpl::fromString(text);
}

template <typename T>
std::vector<char> Variant::VariantImpl<T>::toBytes() const
{
    if constexpr (std::is_same_v<T, bool>)
        return {static_cast<char>(value ? 1 : 0)};
    else if constexpr (isPlainBytes<T>)
    {
        std::vector<char> bytes(sizeof(T));
        std::memcpy(bytes.data(), &value, sizeof(T));
        return bytes;
    }
    else if constexpr (std::is_same_v<T, std::string>)
        return std::vector<char>(value.begin(), value.end());
    else
        return BaseVariantImpl::toBytes();
}

template <typename T>
void Variant::VariantImpl<T>::fromBytes(const std::vector<char>& bytes)
{
    if constexpr (std::is_same_v<T, bool>)
    {
        if (bytes.size() == 1)
            value = bytes[0] != 0; // any byte other than 0 is true, never an invalid bool
    }
    else if constexpr (isPlainBytes<T>)
    {
        if (bytes.size() == sizeof(T))
            std::memcpy(&value, bytes.data(), sizeof(T));
    }
    else if constexpr (std::is_same_v<T, std::string>)
        value.assign(bytes.begin(), bytes.end());
    else
        BaseVariantImpl::fromBytes(bytes);
}

template class Variant::VariantImpl<bool>;
template class Variant::VariantImpl<int>;
template class Variant::VariantImpl<unsigned int>;
template class Variant::VariantImpl<float>;
template class Variant::VariantImpl<double>;
template class Variant::VariantImpl<std::string>;
template class Variant::VariantImpl<juce::String>;
template class Variant::VariantImpl<velk::editing::UILanguage>;
template class Variant::VariantImpl<LevelMeterModes::LevelMeterMode>;
template class Variant::VariantImpl<LevelMeterModes::MeasurementMode>;

std::shared_ptr<Variant::BaseVariantImpl> makeStringVariant(std::string value)
{
    return std::make_shared<Variant::VariantImpl<std::string>>(std::move(value));
}

std::shared_ptr<Variant::BaseVariantImpl> makeIntVariant(int value)
{
    return std::make_shared<Variant::VariantImpl<int>>(value);
}

std::shared_ptr<Variant::BaseVariantImpl> makeFloatVariant(float value)
{
    return std::make_shared<Variant::VariantImpl<float>>(value);
}
