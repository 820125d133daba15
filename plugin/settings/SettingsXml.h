#pragma once

#include "engine/core/PropertyContainer.h"
#include "plugin/settings/SettingsKeyList.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

namespace velk
{

/** The XML form of settings kept in the settings file: a root element with one child per stored
    setting, named after the setting, whose "val" attribute holds the property's text. */
class SettingsXml
{
public:
    SettingsXml() = delete;

    /** A new "UI-SETTINGS" element. */
    static std::unique_ptr<juce::XmlElement> createUiSettingsXml();

    /** A root element named rootName with a child per listed key that the container holds, in
        list order. */
    static std::unique_ptr<juce::XmlElement>
    create(const juce::String& rootName, const PropertyContainer& container, const SettingsKeyList& keys);

    /** Applies the children of root (document order; the root's name is not tested): a child
        named after a listed key that the container holds gives a new value of the held type read
        from its "val" text (empty when missing), stored with notification. Children without a
        listed key, keys the container does not hold, texts that do not parse and non-finite
        numbers are skipped; the others still apply. Returns the number of values stored. */
    static int apply(const juce::XmlElement& root, PropertyContainer& container, const SettingsKeyList& keys);

    /** A new value of the held value's type read from text, or null when the text does not parse,
        gives a non-finite number or the type has no text form. */
    static std::shared_ptr<Variant::BaseVariantImpl> parseLike(const Variant::BaseVariantImpl& held,
                                                               const std::string& text);
};

} // namespace velk
