#pragma once

#include "editor/ProcessorHeaderComponent.h"
#include "support/RecordingProcessorUI.h"

#include <memory>

/** An editor laid out as the product's: the theme's background and a header bar bound to it across
    the top (0, 0, width, 48), at 720 × 440 first. */
class HeaderTestUI : public RecordingProcessorUI
{
public:
    explicit HeaderTestUI(velk::audio::BaseAudioProcessor& processorToEdit)
        : RecordingProcessorUI(processorToEdit)
    {
        setOpaque(true);
        header.setName("header");
        addAndMakeVisible(header);
        header.setBounds(0, 0, getWidth(), ProcessorHeaderComponent::componentHeight);
        header.setEditor(*this);
    }

    void resized() override
    {
        RecordingProcessorUI::resized();
        header.setBounds(0, 0, getWidth(), ProcessorHeaderComponent::componentHeight);
    }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colours::black);
        paintBackground(g, getWidth(), getHeight());
    }

    /** An editor in a window of its own, as a host shows it (needs a display). */
    static std::unique_ptr<HeaderTestUI> openInWindow(velk::audio::BaseAudioProcessor& processor)
    {
        auto editor = std::make_unique<HeaderTestUI>(processor);
        editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor->setTopLeftPosition(100, 80);
        editor->setVisible(true);
        return editor;
    }

    /** The header's child of that component name (a button, the search field), or null. */
    template <typename ComponentType = juce::Button>
    ComponentType* headerChild(const juce::String& name)
    {
        for (auto* child : header.getChildren())
            if (child->getName() == name)
                return dynamic_cast<ComponentType*>(child);
        return nullptr;
    }

    ProcessorHeaderComponent header;
};
