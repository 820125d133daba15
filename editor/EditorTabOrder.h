#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** The keyboard focus order of an editor: Tab and Shift+Tab go round the editor's stops in the order
    a list gives them (the editor asks ProcessorUI::getTabStops at every step), skipping stops that
    are hidden, disabled or take no focus. A stop behind a modal component (the value box being
    edited is one) is left to the framework, which ends that component's modal state first (the box
    takes the value) and then moves on. The editor itself is no
    stop: from it, Tab goes to the first stop and Shift+Tab to the last. A component inside a stop
    (the text field of a value box that is being edited) counts as that stop.

    The child the framework picks when it passes the focus on to a component that takes none is the
    first of the component's children that the framework's own order gives and that is no button;
    for the editor itself and for a knob or fader (whose value box would take it), none: the focus
    then goes on up to the editor.

    Message thread only.
    @see ProcessorUI::createKeyboardFocusTraverser, ProcessorUI::getTabStops */
class EditorTabOrder : public juce::ComponentTraverser
{
public:
    using StopList = std::function<std::vector<juce::Component*>()>;

    EditorTabOrder(juce::Component& editor, StopList stops);

    juce::Component* getDefaultComponent(juce::Component* parent) override;
    juce::Component* getNextComponent(juce::Component* current) override;
    juce::Component* getPreviousComponent(juce::Component* current) override;
    /** The stops for the editor, the framework's order for any other component. */
    std::vector<juce::Component*> getAllComponents(juce::Component* parent) override;

private:
    /** The stops that can take the focus now. */
    std::vector<juce::Component*> reachableStops() const;
    juce::Component* step(juce::Component* current, bool forwards) const;

    juce::Component& editor;
    StopList stops;
};
