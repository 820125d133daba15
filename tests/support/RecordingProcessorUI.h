#pragma once

#include "editor/ProcessorUI.h"
#include "support/PresetTestProduct.h"

#include <juce_events/juce_events.h>

#include <string>
#include <vector>

/** An editor that records what the editor base delivers: refreshes and parameter changes
    ("change 1 5"), and whether any came off the message thread. Its first size is 720 × 440. */
class RecordingProcessorUI : public velk::audio::ProcessorUI
{
public:
    static constexpr int firstWidth = 720;
    static constexpr int firstHeight = 440;

    explicit RecordingProcessorUI(velk::audio::BaseAudioProcessor& processorToEdit)
        : ProcessorUI(processorToEdit)
    {
        setSize(firstWidth, firstHeight);
    }

    void refresh() override
    {
        note();
        ++refreshes;
    }

    void handleParameterChange(int index, float value) override
    {
        note();
        changes.push_back("change " + std::to_string(index) + " " + juce::String(value, 2).toStdString());
    }

    using ProcessorUI::availableLanguages;
    using ProcessorUI::parameterColours;
    using ProcessorUI::showTooltipsOption;

    int refreshes = 0;
    std::vector<std::string> changes;
    bool offMessageThread = false;

private:
    void note() { offMessageThread |= !juce::MessageManager::existsAndIsCurrentThread(); }
};

/** The preset test product with an editor: a RecordingProcessorUI. */
class EditorTestProduct : public PresetTestProduct
{
public:
    bool hasEditor() const override { return true; }
    juce::Component* createEditor() override { return new RecordingProcessorUI(*this); }
};
