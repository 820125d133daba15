/*
 * Collects the options of a choice row in the order addOption receives them.
 * MultipleChoiceUiElement copies the list when it is built, so later additions do not reach an
 * existing row.
 */
#include "editor/properties/MultipleChoiceBase.h"

#include <utility>

namespace velk
{

MultipleChoiceOption::MultipleChoiceOption(const std::string& optionText, int optionValue)
    : text(optionText)
    , value(optionValue)
{
}

MultipleChoiceBase::MultipleChoiceBase(int key, const std::string& labelText)
    : BasePropertyRepresentation(key, labelText)
{
}

PropertyRepresentationType MultipleChoiceBase::getType() const
{
    return PropertyRepresentationType::MultipleChoice;
}

void MultipleChoiceBase::addOption(MultipleChoiceOption&& option)
{
    options.push_back(std::move(option));
}

} // namespace velk
