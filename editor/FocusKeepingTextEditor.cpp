#include "editor/FocusKeepingTextEditor.h"

FocusKeepingTextEditor::FocusKeepingTextEditor(const juce::String& name)
    : juce::TextEditor(name)
{
}

FocusKeepingTextEditor::~FocusKeepingTextEditor()
{
    setHolding(false);
}

void FocusKeepingTextEditor::focusGained(FocusChangeType cause)
{
    setHolding(true);
    juce::TextEditor::focusGained(cause);
}

void FocusKeepingTextEditor::focusLost(FocusChangeType cause)
{
    setHolding(false);
    juce::TextEditor::focusLost(cause);
}

void FocusKeepingTextEditor::setHolding(bool shouldHold)
{
    if (shouldHold == holding)
        return;
    holding = shouldHold;
    // Only a field that holds the focus listens: the desktop exists while a component has the focus.
    if (holding)
        juce::Desktop::getInstance().addFocusChangeListener(this);
    else
        juce::Desktop::getInstance().removeFocusChangeListener(this);
}

void FocusKeepingTextEditor::globalFocusChanged(juce::Component* focusedComponent)
{
    if (!holding || focusedComponent == this || hasKeyboardFocus(false))
        return;
    // Every legitimate change has told the field of its loss before this call: the focus was moved
    // without it. It is taken back only within a window that has the input focus.
    juce::ComponentPeer* const peer = getPeer();
    if (!isShowing() || peer == nullptr || !peer->isFocused())
    {
        setHolding(false);
        return;
    }
    grabKeyboardFocus();
}
