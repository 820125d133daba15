/*
 * Draws a focus outline on top of the list's own painting and repaints on each focus change, so
 * the outline appears and disappears with the focus.
 */
#include "editor/FocusOutlineListBox.h"

FocusOutlineListBox::FocusOutlineListBox(const juce::String& name)
    : juce::ListBox(name)
{
}

void FocusOutlineListBox::paintOverChildren(juce::Graphics& g)
{
    juce::ListBox::paintOverChildren(g);
    // False leaves out children: focus inside a child component draws no outline here.
    if (!hasKeyboardFocus(false))
        return;
    g.setColour(findColour(juce::TextEditor::focusedOutlineColourId));
    g.drawRect(getLocalBounds(), 2);
}

void FocusOutlineListBox::focusGained(FocusChangeType cause)
{
    juce::ListBox::focusGained(cause);
    repaint();
}

void FocusOutlineListBox::focusLost(FocusChangeType cause)
{
    juce::ListBox::focusLost(cause);
    repaint();
}
