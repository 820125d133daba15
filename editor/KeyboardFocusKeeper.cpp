#include "editor/KeyboardFocusKeeper.h"

namespace
{

bool canTakeFocus(const juce::Component* component)
{
    return component != nullptr && component->isShowing() && component->getWantsKeyboardFocus() &&
           !component->isCurrentlyBlockedByAnotherModalComponent();
}

} // namespace

KeyboardFocusKeeper::KeyboardFocusKeeper(juce::Component& editorToWatch)
    : editor(editorToWatch)
{
    editor.addMouseListener(this, true);
}

KeyboardFocusKeeper::~KeyboardFocusKeeper()
{
    editor.removeMouseListener(this);
}

void KeyboardFocusKeeper::settle(juce::Component& window)
{
    juce::Component* const focused = juce::Component::getCurrentlyFocusedComponent();
    juce::ComponentPeer* const peer = window.getPeer();
    if (focused == nullptr || peer == nullptr || !window.isShowing() ||
        (focused != &window && !window.isParentOf(focused)))
        return;
    if (peer->getLastFocusedSubcomponent() == focused || dynamic_cast<juce::TextEditor*>(focused) != nullptr)
        return;
    // The framework records the focused component as the window's last one only when the window
    // loses the input focus; the loss and the gain in one go change nothing else.
    peer->handleFocusLoss();
    peer->handleFocusGain();
}

void KeyboardFocusKeeper::restore(juce::Component* target, juce::Component& home)
{
    juce::Component* const chosen = canTakeFocus(target) ? target : &home;
    if (!canTakeFocus(chosen))
        return;
    chosen->grabKeyboardFocus();
    settle(*chosen->getTopLevelComponent());
}

void KeyboardFocusKeeper::mouseDown(const juce::MouseEvent&)
{
    // A click that gives no component the focus (one on a button) leaves the input focus where the
    // window manager put it, in the host's window: the editor's window takes it back, and with it the
    // framework the component that held the keyboard focus.
    juce::ComponentPeer* const peer = editor.getPeer();
    if (juce::Component::getCurrentlyFocusedComponent() == nullptr && peer != nullptr && editor.isShowing() &&
        !peer->isFocused())
        peer->grabFocus();
    settle(editor);
}

void KeyboardFocusKeeper::mouseUp(const juce::MouseEvent&)
{
    settle(editor);
}
