#pragma once

#include "engine/processors/BaseAudioProcessor.h"
#include "engine/processors/BoolProcessorParameter.h"
#include "engine/processors/ProcessorId.h"
#include "engine/processors/TypedProcessorParameter.h"
#include "plugin/presets/ProcessorSettingsManager.h"
#include "plugin/settings/PlatformFolders.h"
#include "support/TemporaryFolder.h"

#include <juce_core/juce_core.h>

#include <locale>
#include <sstream>
#include <string>
#include <vector>

/** A processor with a handful of parameters and its own identity:
    0 "Level" dB -48..18 (default 0, 1 decimal), 1 "Voices" 1..6 (4), 2 no parameter,
    3 "Enabled" (true), 4 "Rate" Hz 0.5..10 (1, 2 decimals), 5 "Depth" % 0..100 (20, 1 decimal). */
class PresetTestProcessor : public velk::audio::BaseAudioProcessor
{
public:
    enum Index
    {
        level = 0,
        voices = 1,
        missing = 2,
        enabled = 3,
        rate = 4,
        depth = 5,
        count = 6
    };

    PresetTestProcessor()
    {
        levelParameter.setup("Level", "dB", {-48.0f, 18.0f}, 0.0f, 1);
        voiceParameter.setup("Voices", "", {1, 6}, 4, 0);
        enabledParameter.setup("Enabled", "", true);
        rateParameter.setup("Rate", "Hz", {0.5f, 10.0f}, 1.0f, 2);
        depthParameter.setup("Depth", "%", {0.0f, 100.0f}, 20.0f, 1);
        registerParameter(level, &levelParameter);
        registerParameter(voices, &voiceParameter);
        registerParameter(enabled, &enabledParameter);
        registerParameter(rate, &rateParameter);
        registerParameter(depth, &depthParameter);
    }

    static velk::ProcessorId uid() { return {0x12345678, 0x9abc, 0xdef0, 0x0807060504030201ull}; }

    std::string getName() const override { return "Test:Product"; }
    velk::ProcessorId getUid() const override { return uid(); }

    /** Every parameter value in index order (0 for the empty slot). */
    std::vector<float> values() const
    {
        std::vector<float> result;
        for (int index = 0; index < getNumParameters(); ++index)
            result.push_back(getParameterValue(index));
        return result;
    }

    /** Sets every parameter without notification. */
    void setValues(const std::vector<float>& newValues)
    {
        for (int index = 0; index < getNumParameters() && index < static_cast<int>(newValues.size()); ++index)
            setParameterValue(index, newValues[static_cast<size_t>(index)], nullptr, false);
    }

    std::vector<float> defaults() const { return {0.0f, 4.0f, 0.0f, 1.0f, 1.0f, 20.0f}; }

private:
    velk::audio::TypedProcessorParameter<float> levelParameter;
    velk::audio::TypedProcessorParameter<int> voiceParameter;
    velk::audio::BoolProcessorParameter enabledParameter;
    velk::audio::TypedProcessorParameter<float> rateParameter;
    velk::audio::TypedProcessorParameter<float> depthParameter;
};

/** The test processor joined with the preset manager as a product processor joins them. */
class PresetTestProduct : public PresetTestProcessor, public velk::ProcessorSettingsManager
{
public:
    PresetTestProduct() { initialise(this); }

    /** Records the defaults as an undo step, then sets the values and the name without one: after a
        change that records no undo step of its own, undo goes back to the defaults. */
    void editAfterAnUndoStepOfDefaults(const std::vector<float>& values, const juce::String& name)
    {
        setValues(defaults());
        pushUndoSnapshot();
        setValues(values);
        setCurrentPresetName(name);
    }
};

/** Records the processor's notifications ("begin 1", "changed 1 5", "end 1", "loaded") and the
    manager's ("preset <name>") in one sequence. */
class EventRecorder : public velk::audio::BaseAudioProcessor::Listener,
                      public velk::ProcessorSettingsManager::Listener
{
public:
    /** Listens to a product: a processor that is also a preset manager. */
    template <typename Product>
    explicit EventRecorder(Product& product)
        : processor(product)
        , manager(product)
    {
        processor.addListener(this);
        manager.addListener(this);
    }

    ~EventRecorder() override
    {
        processor.removeListener(this);
        manager.removeListener(this);
    }

    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    void parameterChanged(int index, float value, const void*) override
    {
        std::ostringstream text;
        text.imbue(std::locale::classic());
        text << "changed " << index << " " << value;
        events.push_back(text.str());
    }
    void gestureBegin(int index) override { events.push_back("begin " + std::to_string(index)); }
    void gestureEnd(int index) override { events.push_back("end " + std::to_string(index)); }
    void stateLoaded() override { events.push_back("loaded"); }
    void presetChanged(const juce::String& name) override
    {
        events.push_back("preset " + name.toStdString());
    }

    /** The events of one kind ("begin", "loaded", "preset", ...). */
    std::vector<std::string> eventsOfKind(const std::string& kind) const
    {
        std::vector<std::string> result;
        for (const std::string& event : events)
            if (event.compare(0, kind.size(), kind) == 0)
                result.push_back(event);
        return result;
    }

    std::vector<std::string> events;

private:
    velk::audio::BaseAudioProcessor& processor;
    velk::ProcessorSettingsManager& manager;
};

/** A fresh temporary folder holding the per-user root ("user") and the installed data
    ("installed"), made the platform's folders while it lives. The factory presets of a product
    lie in installed/Presets, the user presets of the test product in
    user/Velk Digital/Test Product/Presets. */
class TemporaryPresetFolders
{
public:
    TemporaryPresetFolders()
        : root(makeTemporaryFolder("choralis-presets-test"))
    {
        velk::PlatformFolders::setRootsForTesting(root.getChildFile("user"), root.getChildFile("installed"));
    }

    ~TemporaryPresetFolders()
    {
        velk::PlatformFolders::clearRootsForTesting();
        removeTemporaryFolder(root);
    }

    TemporaryPresetFolders(const TemporaryPresetFolders&) = delete;
    TemporaryPresetFolders& operator=(const TemporaryPresetFolders&) = delete;

    juce::File factoryFolder() const { return root.getChildFile("installed").getChildFile("Presets"); }

    juce::File userFolder() const
    {
        return root.getChildFile("user")
            .getChildFile("Velk Digital")
            .getChildFile("Test Product")
            .getChildFile("Presets");
    }

    /** Creates a file (and its folders) with the given text. */
    static juce::File write(const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText(text, false, false, nullptr);
        return file;
    }

    const juce::File root;
};
