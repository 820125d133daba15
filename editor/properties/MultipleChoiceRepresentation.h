#pragma once

#include "editor/properties/MultipleChoiceBase.h"
#include "engine/core/UILanguage.h"

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace velk
{

/** A choice row over a property of type T (bool or an enumeration): option values are the integer
    values of T (false 0, true 1), and a choice stores a new VariantImpl<T>. */
template <typename T>
class MultipleChoiceRepresentation : public MultipleChoiceBase
{
public:
    /** (text, value) pairs in display order. */
    using Choices = std::vector<std::pair<std::string, T>>;

    MultipleChoiceRepresentation(int key, const std::string& labelText, const Choices& choices)
        : MultipleChoiceBase(key, labelText)
    {
        for (const auto& [text, value] : choices)
            addOption(MultipleChoiceOption(text, static_cast<int>(value)));
    }

    std::shared_ptr<Variant::BaseVariantImpl> makeValue(int value) const override
    {
        if constexpr (std::is_same_v<T, bool>)
            return std::make_shared<Variant::VariantImpl<T>>(value != 0);
        else
            return std::make_shared<Variant::VariantImpl<T>>(static_cast<T>(value));
    }

    int getSelectedIndex(const PropertyContainer& container) const override
    {
        const auto value = container.getProperty(propertyKey);
        return Variant::holds<T>(value) ? static_cast<int>(Variant::get<T>(value)) : 0;
    }
};

/** A choice of interface languages; option values are the language codes. */
std::shared_ptr<MultipleChoiceRepresentation<editing::UILanguage>>
makeLanguageRepresentation(int key, const std::string& label,
                           const MultipleChoiceRepresentation<editing::UILanguage>::Choices& choices);

/** A choice between bool values. */
std::shared_ptr<MultipleChoiceRepresentation<bool>>
makeBoolChoiceRepresentation(int key, const std::string& label,
                             const MultipleChoiceRepresentation<bool>::Choices& choices);

} // namespace velk
