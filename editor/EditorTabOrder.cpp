/*
 * Works out where Tab and Shift+Tab take the keyboard focus in an editor. Each step asks the
 * supplied list anew, filters it to the stops that can take the focus at that moment, finds the
 * one holding the focus and moves one place round the ring. No result is kept between steps, so a
 * stop shown, hidden or disabled meanwhile counts at the next one.
 */
#include "editor/EditorTabOrder.h"

#include <algorithm>
#include <utility>

EditorTabOrder::EditorTabOrder(juce::Component& editorToOrder, StopList stopList)
    : editor(editorToOrder)
    , stops(std::move(stopList))
{
}

std::vector<juce::Component*> EditorTabOrder::reachableStops() const
{
    std::vector<juce::Component*> reachable;
    // A repeated stop keeps only its first place: step finds the first match, so with A, B, A, C
    // it would go from the second A back to B and never reach C.
    for (juce::Component* stop : stops())
        if (stop != nullptr && stop != &editor && editor.isParentOf(stop) && stop->isShowing() &&
            stop->isEnabled() && stop->getWantsKeyboardFocus() &&
            std::find(reachable.begin(), reachable.end(), stop) == reachable.end())
            reachable.push_back(stop);
    return reachable;
}

juce::Component* EditorTabOrder::step(juce::Component* current, bool forwards) const
{
    const std::vector<juce::Component*> reachable = reachableStops();
    if (reachable.empty())
        return nullptr;
    const auto holder = std::find_if(reachable.begin(), reachable.end(),
                                     [current](juce::Component* stop)
                                     { return stop == current || stop->isParentOf(current); });
    // Also the case when current is null or its stop has just been hidden or disabled: the round
    // starts again at an end.
    if (holder == reachable.end())
        return forwards ? reachable.front() : reachable.back();
    const auto index = static_cast<std::size_t>(holder - reachable.begin());
    const std::size_t count = reachable.size();
    // With three stops, forwards from index 2 gives 3 % 3 = 0 and backwards from 0 gives (0 + 3 -
    // 1) % 3 = 2. Adding count first keeps the unsigned index from wrapping below zero.
    return reachable[forwards ? (index + 1) % count : (index + count - 1) % count];
}

juce::Component* EditorTabOrder::getDefaultComponent(juce::Component* parent)
{
    // A knob or fader keeps its value box closed: a click on it leaves the focus to the editor.
    if (parent == nullptr || parent == &editor || dynamic_cast<juce::Slider*>(parent) != nullptr)
        return nullptr;
    for (juce::Component* candidate : juce::KeyboardFocusTraverser().getAllComponents(parent))
        if (dynamic_cast<juce::Button*>(candidate) == nullptr)
            return candidate;
    return nullptr;
}

juce::Component* EditorTabOrder::getNextComponent(juce::Component* current)
{
    return step(current, true);
}

juce::Component* EditorTabOrder::getPreviousComponent(juce::Component* current)
{
    return step(current, false);
}

std::vector<juce::Component*> EditorTabOrder::getAllComponents(juce::Component* parent)
{
    if (parent == &editor)
        return reachableStops();
    return juce::KeyboardFocusTraverser().getAllComponents(parent);
}
