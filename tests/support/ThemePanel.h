#pragma once

#include "editor/BaseTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>

/** A component that paints through a routine given to it: stands in for components not written yet
    (a header bar) and for look-and-feel drawing under test. */
class PaintedComponent : public juce::Component
{
public:
    using Painter = std::function<void(juce::Graphics&, juce::Component&)>;

    explicit PaintedComponent(Painter painterToUse)
        : painter(std::move(painterToUse))
    {
    }

    void paint(juce::Graphics& g) override { painter(g, *this); }

private:
    Painter painter;
};

/** An editor page for tests: paints its theme's background and owns the controls placed on it,
    which draw with the same theme. The theme must outlive the panel. */
class ThemePanel : public juce::Component
{
public:
    ThemePanel(BaseTheme& theme, int width, int height)
    {
        setLookAndFeel(&theme);
        setOpaque(true);
        setSize(width, height);
    }

    ~ThemePanel() override
    {
        children.clear();
        setLookAndFeel(nullptr);
    }

    /** Places a control at the bounds and keeps it; returns it. */
    template <typename ComponentType>
    ComponentType& place(std::unique_ptr<ComponentType> component, juce::Rectangle<int> bounds)
    {
        auto& placed = *component;
        placed.setBounds(bounds);
        addAndMakeVisible(placed);
        children.add(component.release());
        return placed;
    }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colours::black);
        if (auto* theme = dynamic_cast<BaseTheme*>(&getLookAndFeel()))
            theme->drawBackground(g, getWidth(), getHeight());
    }

private:
    juce::OwnedArray<juce::Component> children;
};
