#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A combo box of the editor's pages whose list is one of the editor's menus (ProcessorUI::watchMenu):
    the list closes with the editor, and an item chosen in it with the mouse leaves the keys with the
    editor. Elsewhere it is the framework's combo box.

    Message thread only.
    @see EditorMenus */
class EditorComboBox : public juce::ComboBox
{
public:
    using juce::ComboBox::ComboBox;

    void showPopup() override;
};
