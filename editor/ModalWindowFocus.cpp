/*
 * Remembers which component holds the focus while the window is not yet modal, so this object must
 * be made before enterModalState. The front notification then makes the first attempt to take the
 * input focus and starts a timer that repeats it. Both go through takeInputFocus, whose false
 * result ends the checks early. The components are held by weak pointers and may go first.
 */
#include "editor/ModalWindowFocus.h"

#include "editor/KeyboardFocusKeeper.h"

namespace
{

/** How long, after the window is mapped, it takes the input focus back: 20 checks, 50 ms apart. */
constexpr int checkCount = 20;
constexpr int checkIntervalMilliseconds = 50;

juce::Component* focusHome(juce::Component& component)
{
    for (juce::Component* candidate = &component; candidate != nullptr;
         candidate = candidate->getParentComponent())
        if (candidate->getWantsKeyboardFocus())
            return candidate;
    return &component;
}

} // namespace

ModalWindowFocus::ModalWindowFocus(juce::Component& windowToWatch, juce::Component& homeComponent)
    : window(&windowToWatch)
    , home(focusHome(homeComponent))
    , focusBefore(KeyboardFocusKeeper::focusIn(*homeComponent.getTopLevelComponent()))
{
    window->addComponentListener(this);
}

ModalWindowFocus::~ModalWindowFocus()
{
    stopTimer();
    if (window != nullptr)
        window->removeComponentListener(this);
}

void ModalWindowFocus::restore()
{
    if (home != nullptr)
        KeyboardFocusKeeper::restore(focusBefore.getComponent(), *home);
}

void ModalWindowFocus::componentBroughtToFront(juce::Component& component)
{
    // The framework tells this when the window has been mapped: only now can it take the input focus.
    if (&component != window.getComponent() || !takeInputFocus())
        return;
    checksLeft = checkCount;
    startTimer(checkIntervalMilliseconds);
}

void ModalWindowFocus::timerCallback()
{
    // The twentieth tick stops without a check: with the attempt in componentBroughtToFront that
    // makes 20, the last one 950 ms after the first.
    if (--checksLeft <= 0 || !takeInputFocus())
        stopTimer();
}

bool ModalWindowFocus::takeInputFocus()
{
    juce::ComponentPeer* const peer = window != nullptr ? window->getPeer() : nullptr;
    if (peer == nullptr || !window->isShowing() || !window->isCurrentlyModal(false))
        return false;
    if (!peer->isFocused())
        peer->grabFocus();
    // Children count too, so a button of the window that has the focus already keeps it.
    if (peer->isFocused() && !window->hasKeyboardFocus(true))
        window->grabKeyboardFocus();
    return true;
}

void ModalWindowFocus::componentBeingDeleted(juce::Component& component)
{
    // The destructor finds the weak pointer null after this and could no longer unregister.
    component.removeComponentListener(this);
}
