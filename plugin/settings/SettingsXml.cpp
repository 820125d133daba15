/*
 * Turns properties of a container into XML attributes and back, with the key list linking names in
 * the file to property keys. The XML carries no types: on the way back the value that the
 * container holds at that moment decides how the text is parsed, so a property must already be set
 * for apply to restore it. An accepted text becomes a new value object that replaces the held one.
 */
#include "plugin/settings/SettingsXml.h"

#include <cmath>
#include <exception>
#include <type_traits>

namespace velk
{

namespace
{

/** A copy of held when it is a VariantImpl<T>, then parsed from text; null when held is of another
    type. Parsing failures throw. */
template <typename T>
std::shared_ptr<Variant::BaseVariantImpl> parseAs(const Variant::BaseVariantImpl& held,
                                                  const std::string& text)
{
    const auto* typed = dynamic_cast<const Variant::VariantImpl<T>*>(&held);
    if (typed == nullptr)
        return nullptr;
    // Parses into a copy, so the value in the container stays as it was when fromString throws.
    auto value = std::make_shared<Variant::VariantImpl<T>>(typed->value);
    value->fromString(text);
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value->value))
            return nullptr;
    return value;
}

template <typename... Types>
std::shared_ptr<Variant::BaseVariantImpl> parseAsAnyOf(const Variant::BaseVariantImpl& held,
                                                       const std::string& text)
{
    // The fold goes through the types in order and parses no more once there is a result. For a
    // held float, bool, int and unsigned int give null, then float parses the text.
    std::shared_ptr<Variant::BaseVariantImpl> result;
    ((result == nullptr && (result = parseAs<Types>(held, text)) != nullptr), ...);
    return result;
}

} // namespace

std::unique_ptr<juce::XmlElement> SettingsXml::createUiSettingsXml()
{
    return std::make_unique<juce::XmlElement>("UI-SETTINGS");
}

std::unique_ptr<juce::XmlElement> SettingsXml::create(const juce::String& rootName,
                                                      const PropertyContainer& container,
                                                      const SettingsKeyList& keys)
{
    auto root = std::make_unique<juce::XmlElement>(rootName);
    for (const auto& [name, key] : keys)
        if (const auto value = container.getProperty(key))
            root->createNewChildElement(juce::String(name))
                ->setAttribute("val", juce::String(value->toString()));
    return root;
}

int SettingsXml::apply(const juce::XmlElement& root, PropertyContainer& container,
                       const SettingsKeyList& keys)
{
    int stored = 0;
    for (const juce::XmlElement* child : root.getChildIterator())
    {
        const std::string tag = child->getTagName().toStdString();
        for (const auto& [name, key] : keys)
        {
            if (name != tag)
                continue;
            // Fetched anew for each child, since the notification from an earlier setProperty may
            // have changed the container.
            const auto held = container.getProperty(key);
            if (held == nullptr)
                break;
            if (auto value = parseLike(*held, child->getStringAttribute("val").toStdString()))
            {
                container.setProperty(key, std::move(value), true);
                ++stored;
            }
            // The first pair with this name decides, even if the name is listed again. Two
            // children of the same name are both applied and counted, and the later one wins.
            break;
        }
    }
    return stored;
}

std::shared_ptr<Variant::BaseVariantImpl> SettingsXml::parseLike(const Variant::BaseVariantImpl& held,
                                                                 const std::string& text)
{
    try
    {
        // A property type that is to be restored must be in this list; create writes the text of
        // other types as well, but apply then skips them.
        return parseAsAnyOf<bool, int, unsigned int, float, double, std::string, editing::UILanguage,
                            LevelMeterModes::LevelMeterMode, LevelMeterModes::MeasurementMode>(held, text);
    }
    catch (const std::exception&)
    {
        return nullptr;
    }
}

} // namespace velk
