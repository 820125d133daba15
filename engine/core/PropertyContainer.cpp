/*
 * Keeps typed values under int keys and tells listeners about stores that ask for it. The typed
 * setters wrap their argument in a variant and go through setProperty, which updates the map,
 * calls the virtual hook and then notifies. The typed getters go through find; apart from
 * getString, which throws, they fall back to a default when the key is missing or the type
 * differs.
 */
#include "engine/core/PropertyContainer.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace velk
{

void PropertyContainer::propertyChanged(int, const std::shared_ptr<Variant::BaseVariantImpl>&) {}

void PropertyContainer::setProperty(int key, std::shared_ptr<Variant::BaseVariantImpl> value, bool notify)
{
    // Copied, not moved, because value is still needed below. This function's own reference also
    // keeps it alive if the hook or a listener stores something else under the same key.
    properties.insert_or_assign(key, value);
    propertyChanged(key, value);
    if (!notify)
        return;

    // A listener may add or remove listeners from its callback: call the ones registered now,
    // skipping any that have been removed in the meantime.
    const std::vector<Listener*> snapshot(listeners.begin(), listeners.end());
    // The search compares pointers only, so a listener that was removed and destroyed by an
    // earlier callback is not dereferenced. If a callback stores again with notification, that
    // inner round finishes first and this one then continues with its own, older value.
    for (Listener* listener : snapshot)
        if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->propertyChanged(key, value);
}

void PropertyContainer::setString(int key, const std::string& value)
{
    setProperty(key, makeStringVariant(value), true);
}

void PropertyContainer::setInt(int key, int value, bool notify)
{
    setProperty(key, makeIntVariant(value), notify);
}

void PropertyContainer::setFloat(int key, float value)
{
    setProperty(key, makeFloatVariant(value), false);
}

const std::string& PropertyContainer::getString(int key) const
{
    const auto* value = find(key);
    if (value == nullptr)
        throw std::out_of_range("invalid map<K, T> key");
    // The reference lasts only as long as the stored value: a later store under this key drops the
    // container's share of it.
    return Variant::get<std::string>(*value);
}

bool PropertyContainer::getBool(int key, bool defaultValue) const
{
    return getOr(key, defaultValue);
}

int PropertyContainer::getInt(int key, int defaultValue) const
{
    return getOr(key, defaultValue);
}

float PropertyContainer::getFloat(int key, float defaultValue) const
{
    return getOr(key, defaultValue);
}

LevelMeterModes::MeasurementMode
PropertyContainer::getMeasurementMode(int key, LevelMeterModes::MeasurementMode defaultValue) const
{
    return getOr(key, defaultValue);
}

LevelMeterModes::LevelMeterMode PropertyContainer::getLevelMeterMode(int key) const
{
    // The default also selects the type looked up, here the enum, so a number stored with setInt
    // does not match and gives DigitalFullScale.
    return getOr(key, LevelMeterModes::DigitalFullScale);
}

editing::UILanguage PropertyContainer::getUILanguage(int key) const
{
    return getOr(key, editing::UILanguage::English);
}

void PropertyContainer::setUILanguage(int key, editing::UILanguage language)
{
    // Wrapped as the enum type itself, since getUILanguage would not find it stored as an int.
    setProperty(key, std::make_shared<Variant::VariantImpl<editing::UILanguage>>(language), true);
}

std::shared_ptr<Variant::BaseVariantImpl> PropertyContainer::getProperty(int key) const
{
    const auto* value = find(key);
    // Null can also mean that a null pointer was stored under the key.
    return value != nullptr ? *value : nullptr;
}

bool PropertyContainer::holdsBool(int key) const
{
    return holds<bool>(key);
}

bool PropertyContainer::holdsDouble(int key) const
{
    return holds<double>(key);
}

bool PropertyContainer::holdsFloat(int key) const
{
    return holds<float>(key);
}

bool PropertyContainer::holdsInt(int key) const
{
    return holds<int>(key);
}

bool PropertyContainer::holdsJuceString(int key) const
{
    return holds<juce::String>(key);
}

bool PropertyContainer::holdsString(int key) const
{
    return holds<std::string>(key);
}

void PropertyContainer::addListener(Listener* listener)
{
    listeners.push_back(listener);
}

void PropertyContainer::removeListener(Listener* listener)
{
    listeners.remove(listener);
}

const std::shared_ptr<Variant::BaseVariantImpl>* PropertyContainer::find(int key) const
{
    const auto entry = properties.find(key);
    // Points into the map entry, which saves a reference count change; a store under the same key
    // changes what it points to.
    return entry == properties.end() ? nullptr : &entry->second;
}

template <typename T>
T PropertyContainer::getOr(int key, T defaultValue) const
{
    const auto* value = find(key);
    // The type is checked before get, so a mismatch yields the default instead of the exception
    // that getString lets through.
    if (value == nullptr || !Variant::holds<T>(*value))
        return defaultValue;
    return Variant::get<T>(*value);
}

template <typename T>
bool PropertyContainer::holds(int key) const
{
    const auto* value = find(key);
    return value != nullptr && Variant::holds<T>(*value);
}

} // namespace velk
