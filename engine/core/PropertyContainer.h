#pragma once

#include "engine/core/LevelMeterModes.h"
#include "engine/core/Variant.h"

#include <list>
#include <map>
#include <memory>
#include <string>

namespace velk
{

/** Int-keyed shared values with listeners that hear of notifying stores. No locks: one thread at a
    time. Stored values are shared and never modified by the container. */
class PropertyContainer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Called after a notifying store of value under key. */
        virtual void propertyChanged(int key, const std::shared_ptr<Variant::BaseVariantImpl>& value) = 0;
    };

    virtual ~PropertyContainer() = default;

    /** Called after every store, with or without notification. Does nothing here. */
    virtual void propertyChanged(int key, const std::shared_ptr<Variant::BaseVariantImpl>& value);

    /** Stores value under key (releasing the value stored before), calls the propertyChanged hook,
        then, when notify is true, every listener in list order. Listeners may add or remove
        listeners while they are notified: the ones present when the notification began are called,
        except those removed meanwhile. */
    void setProperty(int key, std::shared_ptr<Variant::BaseVariantImpl> value, bool notify);

    /** Stores a std::string with notification. */
    void setString(int key, const std::string& value);

    /** Stores an int. */
    void setInt(int key, int value, bool notify);

    /** Stores a float without notification. */
    void setFloat(int key, float value);

    /** The stored std::string. Throws std::out_of_range "invalid map<K, T> key" for a missing key
        and std::runtime_error "Variant::get: Invalid type exception." for a value of another type. */
    const std::string& getString(int key) const;

    /** The stored bool; defaultValue when the key is missing or holds another type. */
    bool getBool(int key, bool defaultValue) const;

    /** The stored int; defaultValue when the key is missing or holds another type. */
    int getInt(int key, int defaultValue) const;

    /** The stored float; defaultValue when the key is missing or holds another type. */
    float getFloat(int key, float defaultValue) const;

    /** The stored measurement mode; defaultValue when the key is missing or holds another type. */
    LevelMeterModes::MeasurementMode getMeasurementMode(int key,
                                                        LevelMeterModes::MeasurementMode defaultValue) const;

    /** The stored meter scale; DigitalFullScale when the key is missing or holds another type. */
    LevelMeterModes::LevelMeterMode getLevelMeterMode(int key) const;

    /** The stored interface language; English when the key is missing or holds another type. */
    editing::UILanguage getUILanguage(int key) const;

    /** Stores an interface language with notification. */
    void setUILanguage(int key, editing::UILanguage language);

    /** The value stored under key (shared), or null when there is none. */
    std::shared_ptr<Variant::BaseVariantImpl> getProperty(int key) const;

    /** True when key holds a value of exactly the named type (no conversion). */
    bool holdsBool(int key) const;
    bool holdsDouble(int key) const;
    bool holdsFloat(int key) const;
    bool holdsInt(int key) const;
    bool holdsJuceString(int key) const;
    bool holdsString(int key) const;

    /** Appends the listener (not owned); a listener added twice is called twice. */
    void addListener(Listener* listener);

    /** Removes every entry of the listener. */
    void removeListener(Listener* listener);

protected:
    std::list<Listener*> listeners;
    std::map<int, std::shared_ptr<Variant::BaseVariantImpl>> properties;

private:
    /** The value stored under key, or null when there is none. */
    const std::shared_ptr<Variant::BaseVariantImpl>* find(int key) const;

    template <typename T>
    T getOr(int key, T defaultValue) const;

    template <typename T>
    bool holds(int key) const;
};

} // namespace velk
