#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <set>

/** A component that carries docking data for a host of dockable panels. No panel host exists in
    this system, so nothing reads the data; the analysers inherit it.
    @see BaseAnalyzer */
class DockableComponent : public juce::Component
{
public:
    explicit DockableComponent(const juce::String& name);
    ~DockableComponent() override;

    juce::String dockingTitle;
    int32_t dockingArea = -1;
    int32_t dockingOrder = 1;
    int32_t dockingAreaCount = 4;
    std::set<int> allowedDockingAreas{0, 1, 2, 3, 4};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DockableComponent)
};
