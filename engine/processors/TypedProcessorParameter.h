#pragma once

#include "engine/processors/ProcessorParameter.h"

#include <atomic>
#include <string>

namespace velk::audio
{

/** A parameter holding a float, int or bool value (instantiated for these three).

    setValue converts and limits: float values below the minimum give the minimum, others at most
    the maximum; int and bool values are first rounded to the nearest integer, ties to even, then
    limited in double precision, so no value is out of the type's range when converted; a bool is
    true when the limited value is not 0. NaN is refused (value and changed flag stay). */
template <typename T>
class TypedProcessorParameter : public ProcessorParameter
{
public:
    static_assert(std::atomic<T>::is_always_lock_free, "the audio thread reads the value lock-free");

    struct Range
    {
        T minimum;
        T maximum;
    };

    /** Stores ID, unit, range, default and decimals, sets the value to the default (without
        setting the changed flag) and makes the value mapping linear. Allocates; call it while the
        owning processor is built. */
    void setup(std::string newName, std::string newUnit, Range range, T newDefaultValue, int newDecimals);

    float getValue() const override;
    float getDefaultValue() const override;
    void setValue(float newValue) override;
    void getRange(float& minimum, float& maximum) const override;

    /** The current value in its own type. Audio-thread safe. */
    T getTypedValue() const { return value.load(); }

protected:
    /** Stores range and default and sets the value to the default. */
    void setValueRange(Range range, T newDefaultValue);

private:
    std::atomic<T> value{T{}};
    T defaultValue{};
    T minimumValue{};
    T maximumValue{};
};

extern template class TypedProcessorParameter<float>;
extern template class TypedProcessorParameter<int>;
extern template class TypedProcessorParameter<bool>;

} // namespace velk::audio
