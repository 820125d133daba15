#pragma once

#include "editor/ModalWindowFocus.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Makes the window held in owner.*slot modal without the framework owning it: the owner keeps it,
    so that it closes when the owner goes (an editor closing with an alert open), and once the window
    is dismissed its modal callback lets it go, unless the owner is gone or a newer window has taken
    the slot by then. The window takes the input focus when it appears, and before it goes the
    keyboard focus returns to where it was when it opened, or to the owner (ModalWindowFocus).

    Message thread only. */
template <typename Owner, typename Window>
void enterOwnedModalState(Owner& owner, std::unique_ptr<Window> Owner::*slot)
{
    Window* const window = (owner.*slot).get();
    if (window == nullptr)
        return;
    juce::Component::SafePointer<Owner> safeOwner(&owner);
    juce::Component::SafePointer<juce::Component> safeWindow(window);
    auto focus = std::make_shared<ModalWindowFocus>(*window, owner);
    window->enterModalState(true,
                            juce::ModalCallbackFunction::create(
                                [safeOwner, safeWindow, slot, focus](int)
                                {
                                    if (safeOwner == nullptr || safeWindow == nullptr)
                                        return;
                                    std::unique_ptr<Window>& held = (*safeOwner).*slot;
                                    if (held.get() != safeWindow.getComponent())
                                        return;
                                    focus->restore();
                                    held.reset();
                                }),
                            false);
}

/** Shows a message with one button, "OK" (Return and Escape press it too), in an alert window held
    in owner.*slot, replacing the one held there, and made modal as enterOwnedModalState does.
    associatedComponent: the component the alert is centred over (see juce::AlertWindow).

    Message thread only. */
template <typename Owner>
void showOwnedAlert(Owner& owner, std::unique_ptr<juce::AlertWindow> Owner::*slot, const juce::String& title,
                    const juce::String& message, juce::MessageBoxIconType icon,
                    juce::Component* associatedComponent)
{
    owner.*slot = std::make_unique<juce::AlertWindow>(title, message, icon, associatedComponent);
    (owner.*slot)
        ->addButton(TRANS("OK"), 1, juce::KeyPress(juce::KeyPress::returnKey),
                    juce::KeyPress(juce::KeyPress::escapeKey));
    enterOwnedModalState(owner, slot);
}
