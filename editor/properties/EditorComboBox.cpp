/*
 * Opens the list first, then has the enclosing ProcessorUI, if any, watch it.
 */
#include "editor/properties/EditorComboBox.h"

#include "editor/ProcessorUI.h"

void EditorComboBox::showPopup()
{
    juce::ComboBox::showPopup();
    if (auto* editor = findParentComponentOfClass<velk::audio::ProcessorUI>())
        editor->watchMenu();
}
