#pragma once

#include "editor/properties/PropertyRepresentationList.h"

#include <cstdint>
#include <string>

namespace velk
{

/** The kind of row a representation asks the property page for. */
enum class PropertyRepresentationType : int
{
    TextEditor = 0,
    OtherText = 1, // shown as a text row; no representation reports it
    MultipleChoice = 2,
    Button = 3,
    Header = 4
};

/** One row of a property page before any component exists: the container key it edits and its
    label, already translated. Holds no value: the row reads and writes the container.
    @see PropertyEditor (which turns each representation into a row), TextEditorRepresentation,
    MultipleChoiceBase, ButtonRepresentation, HeaderRepresentation */
class BasePropertyRepresentation
{
public:
    BasePropertyRepresentation(int key, std::string labelText);
    virtual ~BasePropertyRepresentation();

    virtual PropertyRepresentationType getType() const = 0;

    int32_t propertyKey;
    std::string label;
};

} // namespace velk
