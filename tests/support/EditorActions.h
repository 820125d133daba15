#pragma once

// What a user does in the product editor, for tests that drive the editor inside a host: finding its
// parts by name, clicks and drags, and a table of actions that reach the host.

#include "displays/ChoralisUI.h"
#include "editor/ProcessorHeaderComponent.h"
#include "editor/ProcessorParameterSlider.h"
#include "plugin/presets/PresetLibrary.h"

#include "support/SyntheticMouse.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <utility>

namespace vst3test
{

/** The component of that type below parent, at any depth, whose name is name (any name when empty). */
template <typename ComponentType>
ComponentType* findBelow(juce::Component& parent, const juce::String& name)
{
    for (juce::Component* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<ComponentType*>(child);
            typed != nullptr && (name.isEmpty() || child->getName() == name))
            return typed;
        if (auto* below = findBelow<ComponentType>(*child, name))
            return below;
    }
    return nullptr;
}

/** As findBelow; throws when there is none. */
template <typename ComponentType>
ComponentType& named(juce::Component& parent, const juce::String& name)
{
    if (auto* found = findBelow<ComponentType>(parent, name))
        return *found;
    throw std::runtime_error("no component named " + name.toStdString());
}

/** A press and release in the middle of a component, as the framework delivers them to it. */
inline void clickOn(juce::Component& component)
{
    SyntheticMouse(component).click(component.getLocalBounds().getCentre().toFloat());
}

/** A press in the middle of a knob and a drag 120 pixels up from there. */
inline void dragUp(juce::Slider& knob, juce::ModifierKeys mods = {})
{
    SyntheticMouse mouse(knob);
    const juce::Point<float> centre = knob.getLocalBounds().getCentre().toFloat();
    mouse.down(centre, mods);
    mouse.drag(centre - juce::Point<float>(0.0f, 120.0f), mods);
}

/** Something the user does in the product editor (on the message thread), with what it needs first. */
struct EditorAction
{
    /** Part of the test's name. */
    const char* name;
    std::function<void(velk::audio::ChoralisUI&)> prepare;
    std::function<void(velk::audio::ChoralisUI&)> act;
};

inline void PrintTo(const EditorAction& action, std::ostream* out)
{
    *out << action.name;
}

/** The editor's actions that reach the host before they return: preset loads, knobs, the equaliser's
    band switches and handles. (Undo, redo and A/B reach it on a later message, through the host
    refresh.) */
inline const EditorAction editorActions[] = {
    {"NextPresetClicked", nullptr, [](auto& ui) { clickOn(named<juce::Button>(ui, "nextPresetButton")); }},
    // Return on the button, and space on the button that holds the keyboard focus, post a click.
    {"NextPresetPressedByKey", nullptr,
     [](auto& ui)
     {
         juce::Component& button = named<juce::Button>(ui, "nextPresetButton");
         button.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
     }},
    {"PreviousPresetClicked", nullptr,
     [](auto& ui) { clickOn(named<juce::Button>(ui, "previousPresetButton")); }},
    {"PresetChosenInTheMenu", nullptr,
     [](auto& ui) { ui.presetMenuItemChosen(velk::audio::ProcessorUI::firstPresetItem + 3); }},
    {"ResetChosenInTheMenu",
     [](auto& ui) { ui.presetMenuItemChosen(velk::audio::ProcessorUI::firstPresetItem + 3); },
     [](auto& ui)
     {
         ui.presetMenuItemChosen(velk::audio::ProcessorUI::firstPresetItem +
                                 velk::PresetLibrary::resetPresetIndex);
     }},
    {"SearchResultClicked",
     [](auto& ui)
     {
         clickOn(named<juce::Button>(ui, "searchPresetButton"));
         named<ProcessorHeaderComponent>(ui, "header").getSearchField().setText("Doubl", true);
     },
     [](auto& ui)
     {
         // The framework's component of the list's first row.
         auto& list = named<juce::ListBox>(ui, "presetSearchResults");
         juce::Component* row = list.getComponentAt(list.getRowPosition(0, true).getCentre());
         if (row == nullptr || row == &list || list.getRowNumberOfComponent(row) != 0)
             throw std::runtime_error("no search result");
         clickOn(*row);
     }},
    {"PresetFileImported", nullptr,
     [](auto& ui)
     {
         ui.importPreset(juce::File(CHORALIS_SOURCE_DIR)
                             .getChildFile("resources/presets/Modulation/Lush Pad.xml")
                             .getFullPathName());
     }},
    {"KnobDragged", nullptr, [](auto& ui) { dragUp(named<ProcessorParameterSlider>(ui, "PreDelay")); }},
    {"KnobDraggedFinely",
     [](auto& ui)
     {
         named<ProcessorParameterSlider>(ui, "PreDelay")
             .setClock([time = 0.0]() mutable { return time += 100.0; });
     },
     [](auto& ui) { dragUp(named<ProcessorParameterSlider>(ui, "PreDelay"), SyntheticMouse::ctrl()); }},
    // The text the value box hands the knob when the user has typed it.
    {"ValueTyped", nullptr,
     [](auto& ui)
     {
         named<juce::Label>(named<ProcessorParameterSlider>(ui, "PreDelay"), "")
             .setText("12", juce::sendNotificationSync);
     }},
    {"EqualizerBandSwitched", nullptr,
     [](auto& ui) { clickOn(named<juce::Button>(ui, "EQ Low Cut Enable")); }},
    {"EqualizerHandleDoubleClicked",
     [](auto& ui)
     {
         // The peak band in use and away from its defaults.
         for (const auto& [index, value] : {std::pair{9, 1.0f}, {24, 1.0f}, {27, 2000.0f}, {29, 2.0f}})
             ui.getProcessor().setParameterValueWithGesture(index, value);
     },
     [](auto& ui)
     {
         EqualizerCurveEditor& display = ui.getEqualizerEditor();
         const CurvePoint point = display.getPoint(2);
         const juce::Point<float> handle(display.toPixelX(point.x), display.toPixelY(point.y));
         SyntheticMouse mouse(display);
         mouse.click(handle);
         mouse.click(handle);
         mouse.doubleClick(handle);
     }},
};

} // namespace vst3test
