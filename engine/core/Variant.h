#pragma once

#include "engine/core/LevelMeterModes.h"
#include "engine/core/UILanguage.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <vector>

/** A type-erased value that converts to and from text and raw bytes. Values are handled as
    std::shared_ptr<Variant::BaseVariantImpl>; VariantImpl<T> holds one value of type T. */
class Variant
{
public:
    /** The abstract value. The base conversions produce nothing and accept nothing. */
    class BaseVariantImpl
    {
    public:
        virtual ~BaseVariantImpl() = default;

        /** The value's text form (the settings file stores it). The base returns an empty text. */
        virtual std::string toString() const;

        /** Parses text into the value. Numbers are read like std::stoi / std::stod, independent of
            the process locale: leading white space is skipped and trailing characters are ignored;
            text without a number throws std::invalid_argument, a number beyond the type's range
            std::out_of_range, and the value is then unchanged. The base does nothing. */
        virtual void fromString(const std::string& text);

        /** The value's raw bytes in the machine's byte order. The base returns no bytes. */
        virtual std::vector<char> toBytes() const;

        /** Copies raw bytes into the value. A fixed-size value takes exactly as many bytes as
            toBytes produces; with any other count it is left unchanged. The base does nothing. */
        virtual void fromBytes(const std::vector<char>& bytes);
    };

    /** Holds one value of type T. Instantiated for bool, int, unsigned int, float, double,
        std::string, juce::String (which converts to nothing, like the base) and the enumerations
        velk::editing::UILanguage, LevelMeterModes::LevelMeterMode and
        LevelMeterModes::MeasurementMode (converted like int). */
    template <typename T>
    class VariantImpl : public BaseVariantImpl
    {
    public:
        VariantImpl() = default;
        explicit VariantImpl(T initialValue)
            : value(std::move(initialValue))
        {
        }

        std::string toString() const override;
        void fromString(const std::string& text) override;
        std::vector<char> toBytes() const override;
        void fromBytes(const std::vector<char>& bytes) override;

        T value{};
    };

    /** The value held by a VariantImpl<T>. Throws std::runtime_error
        "Variant::get: Invalid type exception." when the value is of another type or null. */
    template <typename T>
    static const T& get(const std::shared_ptr<BaseVariantImpl>& value)
    {
        if (const auto* typed = dynamic_cast<const VariantImpl<T>*>(value.get()))
            return typed->value;
        throwInvalidType();
    }

    /** True when the value is a VariantImpl<T> of exactly this T (no conversion). */
    template <typename T>
    static bool holds(const std::shared_ptr<BaseVariantImpl>& value)
    {
        return dynamic_cast<const VariantImpl<T>*>(value.get()) != nullptr;
    }

private:
    [[noreturn]] static void throwInvalidType();
};

extern template class Variant::VariantImpl<bool>;
extern template class Variant::VariantImpl<int>;
extern template class Variant::VariantImpl<unsigned int>;
extern template class Variant::VariantImpl<float>;
extern template class Variant::VariantImpl<double>;
extern template class Variant::VariantImpl<std::string>;
extern template class Variant::VariantImpl<juce::String>;
extern template class Variant::VariantImpl<velk::editing::UILanguage>;
extern template class Variant::VariantImpl<LevelMeterModes::LevelMeterMode>;
extern template class Variant::VariantImpl<LevelMeterModes::MeasurementMode>;

/** A new value holding a std::string. */
std::shared_ptr<Variant::BaseVariantImpl> makeStringVariant(std::string value);

/** A new value holding an int. */
std::shared_ptr<Variant::BaseVariantImpl> makeIntVariant(int value);

/** A new value holding a float. */
std::shared_ptr<Variant::BaseVariantImpl> makeFloatVariant(float value);
