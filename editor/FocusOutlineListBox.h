#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A list box that shows when it holds the keyboard focus, before any row is selected too: the
    outline a text field and a value box show while they hold it (2 pixels in the colour
    juce::TextEditor::focusedOutlineColourId), drawn over the rows and the scroll bar.

    Message thread only.
    @see SliderValueBox, PresetFileDialog */
class FocusOutlineListBox : public juce::ListBox
{
public:
    explicit FocusOutlineListBox(const juce::String& name = {});

    void paintOverChildren(juce::Graphics& g) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FocusOutlineListBox)
};
