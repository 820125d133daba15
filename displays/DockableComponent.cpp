/*
 * Passes on the name; the docking fields keep their declared defaults.
 */
#include "displays/DockableComponent.h"

DockableComponent::DockableComponent(const juce::String& name)
    : juce::Component(name)
{
}

DockableComponent::~DockableComponent() = default;
