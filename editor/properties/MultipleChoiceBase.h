#pragma once

#include "editor/properties/BasePropertyRepresentation.h"
#include "engine/core/PropertyContainer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velk
{

/** One choice of a choice row: the text shown (translated) and the option's value as an integer. */
struct MultipleChoiceOption
{
    MultipleChoiceOption(const std::string& optionText, int optionValue);

    std::string text;
    int32_t value;
};

/** A choice row: options in display order and the conversion between option values and the stored
    property value, which MultipleChoiceRepresentation implements per value type.
    @see MultipleChoiceUiElement */
class MultipleChoiceBase : public BasePropertyRepresentation
{
public:
    MultipleChoiceBase(int key, const std::string& labelText);

    PropertyRepresentationType getType() const override;

    /** A new property value for an option value. */
    virtual std::shared_ptr<Variant::BaseVariantImpl> makeValue(int value) const = 0;

    /** The option value (not the option's position) of the value stored under the key; 0 when the
        key is missing or holds another type. Never throws. */
    virtual int getSelectedIndex(const PropertyContainer& container) const = 0;

    /** Appends an option. */
    void addOption(MultipleChoiceOption&& option);

    std::vector<MultipleChoiceOption> options;
};

} // namespace velk
