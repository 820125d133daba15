/*
 * Implements the float, int and bool parameters: setup fixes the range and default, and setValue
 * turns an incoming float into a stored value within that range. Floats are limited directly,
 * while int and bool go through a shared rounding helper. The setup path leaves the changed flag
 * alone; setValue raises it.
 */
#include "engine/processors/TypedProcessorParameter.h"

#include <cmath>
#include <type_traits>
#include <utility>

namespace velk::audio
{

namespace
{

/** Nearest integer, ties to even (std::nearbyint in the default rounding mode), clamped to the
    range in double precision so that the conversion to T is always defined. x is not NaN. */
template <typename T>
T roundAndLimit(double x, T minimum, T maximum)
{
    // Ties go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. Infinities pass through and
    // are caught by the limits below.
    double rounded = std::nearbyint(x);
    const auto lower = static_cast<double>(minimum);
    const auto upper = static_cast<double>(maximum);
    if (rounded < lower)
        rounded = lower;
    else if (rounded > upper)
        rounded = upper;

    if constexpr (std::is_same_v<T, bool>)
        return rounded != 0.0;
    else
        return static_cast<T>(rounded);
}

} // namespace

template <typename T>
void TypedProcessorParameter<T>::setup(std::string newName, std::string newUnit, Range range,
                                       T newDefaultValue, int newDecimals)
{
    setNameAndUnit(std::move(newName), std::move(newUnit));
    setDecimals(newDecimals);
    setValueRange(range, newDefaultValue);
}

template <typename T>
void TypedProcessorParameter<T>::setValueRange(Range range, T newDefaultValue)
{
    minimumValue = range.minimum;
    maximumValue = range.maximum;
    defaultValue = newDefaultValue;
    value.store(newDefaultValue);
}

template <typename T>
float TypedProcessorParameter<T>::getValue() const
{
    return static_cast<float>(value.load());
}

template <typename T>
float TypedProcessorParameter<T>::getDefaultValue() const
{
    return static_cast<float>(defaultValue);
}

template <typename T>
void TypedProcessorParameter<T>::setValue(float newValue)
{
    if (std::isnan(newValue))
        return;

    T stored;
    if constexpr (std::is_same_v<T, float>)
        stored = newValue < minimumValue ? minimumValue : (maximumValue < newValue ? maximumValue : newValue);
    else
        stored = roundAndLimit(static_cast<double>(newValue), minimumValue, maximumValue);

    // The value is stored before the flag is raised, so a reader that clears the flag and then
    // loads the value gets this value or a newer one.
    value.exchange(stored);
    markChanged();
}

template <typename T>
void TypedProcessorParameter<T>::getRange(float& minimum, float& maximum) const
{
    minimum = static_cast<float>(minimumValue);
    maximum = static_cast<float>(maximumValue);
}

// The member bodies exist only in this file, so a further value type needs its own line here and a
// matching extern declaration in the header.
template class TypedProcessorParameter<float>;
template class TypedProcessorParameter<int>;
template class TypedProcessorParameter<bool>;

} // namespace velk::audio
