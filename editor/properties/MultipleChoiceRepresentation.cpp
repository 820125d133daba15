/*
 * Creates choice representations for the two value types used here, interface languages and bool,
 * ready for PropertyEditor::addProperty.
 */
#include "editor/properties/MultipleChoiceRepresentation.h"

namespace velk
{

std::shared_ptr<MultipleChoiceRepresentation<editing::UILanguage>>
makeLanguageRepresentation(int key, const std::string& label,
                           const MultipleChoiceRepresentation<editing::UILanguage>::Choices& choices)
{
    return std::make_shared<MultipleChoiceRepresentation<editing::UILanguage>>(key, label, choices);
}

// The order of choices affects only the display: with true listed first, its option value is still
// 1.
std::shared_ptr<MultipleChoiceRepresentation<bool>>
makeBoolChoiceRepresentation(int key, const std::string& label,
                             const MultipleChoiceRepresentation<bool>::Choices& choices)
{
    return std::make_shared<MultipleChoiceRepresentation<bool>>(key, label, choices);
}

} // namespace velk
