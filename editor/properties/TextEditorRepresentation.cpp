/*
 * Describes a text row as data: the key and label go to the base class, the suggestions are copied
 * in, getType names the kind of row, and readOnly stays false until a caller changes it.
 */
#include "editor/properties/TextEditorRepresentation.h"

namespace velk
{

TextEditorRepresentation::TextEditorRepresentation(int key, const std::string& labelText,
                                                   const SuggestionList& suggestionTexts)
    : BasePropertyRepresentation(key, labelText)
    , suggestions(suggestionTexts)
{
}

PropertyRepresentationType TextEditorRepresentation::getType() const
{
    return PropertyRepresentationType::TextEditor;
}

std::shared_ptr<TextEditorRepresentation> makeTextEditorRepresentation(int key, const std::string& label,
                                                                       const SuggestionList& suggestions)
{
    return std::make_shared<TextEditorRepresentation>(key, label, suggestions);
}

} // namespace velk
