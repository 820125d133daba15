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
    // loses the input focus. The loss and the gain in one go leave the focus where it is, but the
    // component hears of both (a mouse-click loss, then a direct gain), and so do its parents: a
    // component that took such a loss for the end of an edit would end it; text fields are left out.
    peer->handleFocusLoss();
    peer->handleFocusGain();
}

void KeyboardFocusKeeper::restore(juce::Component* target, juce::Component& home)
{
    const bool inHomeWindow =
        target != nullptr && target->getTopLevelComponent() == home.getTopLevelComponent();
    juce::Component* const chosen = inHomeWindow && canTakeFocus(target) ? target : &home;
    if (!canTakeFocus(chosen))
        return;
    chosen->grabKeyboardFocus();
    settle(*chosen->getTopLevelComponent());
}

void KeyboardFocusKeeper::mouseDown(const juce::MouseEvent&)
{
    settle(editor);
}

void KeyboardFocusKeeper::mouseUp(const juce::MouseEvent&)
{
    settle(editor);
}

juce::Component* KeyboardFocusKeeper::focusIn(juce::Component& window)
{
    juce::Component* const focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && (focused == &window || window.isParentOf(focused)))
        return focused;
    juce::ComponentPeer* const peer = window.getPeer();
    return peer != nullptr ? peer->getLastFocusedSubcomponent() : nullptr;
}
