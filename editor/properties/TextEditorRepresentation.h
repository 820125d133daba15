#pragma once

#include "editor/properties/BasePropertyRepresentation.h"

#include <list>
#include <memory>
#include <string>

namespace velk
{

/** Texts offered in a text row's drop-down. */
using SuggestionList = std::list<std::string>;

/** A text row: a text field, or an editable combo box when there are suggestions. The row formats
    and parses the value by the type stored under the key (TextEditorUiElement). */
class TextEditorRepresentation : public BasePropertyRepresentation
{
public:
    TextEditorRepresentation(int key, const std::string& labelText, const SuggestionList& suggestionTexts);

    PropertyRepresentationType getType() const override;

    /** The text field is read-only. */
    bool readOnly = false;
    SuggestionList suggestions;
};

/** A new text row. */
std::shared_ptr<TextEditorRepresentation> makeTextEditorRepresentation(int key, const std::string& label,
                                                                       const SuggestionList& suggestions);

} // namespace velk
