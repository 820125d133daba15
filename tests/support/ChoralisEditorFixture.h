#pragma once

#include "displays/ChoralisUI.h"
#include "editor/DarkTheme.h"
#include "engine/processors/ChannelFormat.h"
#include "plugin/product/ChoralisProcessor.h"
#include "support/MessageDispatch.h"
#include "support/PresetTestProduct.h"
#include "support/ScopedDefaultLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

/** Both sides of a processor with one speaker per channel at a sample rate. */
inline void prepareProcessor(velk::audio::BaseAudioProcessor& processor, double sampleRate, int channels)
{
    velk::audio::ChannelFormat format;
    format.setDefaultLayout(channels);
    format.setSampleRate(sampleRate);
    processor.prepare(format, format);
}

/** The product's editor as the host opens it, on the dark theme: a fresh ChoralisProcessor (its preset
    folders in a temporary folder), prepared when a sample rate is given, and its ChoralisUI,
    constructed and initialised. */
class ChoralisEditorFixture
{
public:
    explicit ChoralisEditorFixture(double sampleRate = 0.0, int channels = 2)
        : look(theme)
        , processorOwner(std::make_unique<velk::audio::ChoralisProcessor>())
        , processor(*processorOwner)
    {
        if (sampleRate > 0.0)
            prepareProcessor(processor, sampleRate, channels);
        open();
    }

    ~ChoralisEditorFixture() { close(); }

    ChoralisEditorFixture(const ChoralisEditorFixture&) = delete;
    ChoralisEditorFixture& operator=(const ChoralisEditorFixture&) = delete;

    void open()
    {
        editorOwner = std::make_unique<velk::audio::ChoralisUI>(processor);
        editorOwner->initialise();
    }

    void close() { editorOwner.reset(); }

    /** The editor, which the caller deletes (a host may delete a closed editor later); open makes the
        next. */
    std::unique_ptr<velk::audio::ChoralisUI> takeEditor() { return std::move(editorOwner); }

    velk::audio::ChoralisUI& editor() const { return *editorOwner; }

    /** The editor's child of that component name; the test fails when there is none of that type. */
    template <typename ComponentType = juce::Component>
    ComponentType& child(const juce::String& name) const
    {
        for (auto* component : editorOwner->getChildren())
            if (component->getName() == name)
                if (auto* typed = dynamic_cast<ComponentType*>(component))
                    return *typed;
        ADD_FAILURE() << "no child " << name;
        throw std::runtime_error("no child " + name.toStdString());
    }

    /** The header's control of that name, or null. */
    juce::Component* headerChild(const juce::String& name) const
    {
        for (auto* control : child("header").getChildren())
            if (control->getName() == name)
                return control;
        return nullptr;
    }

    /** The middle of a control of the header or the editor, in the editor's coordinates. */
    juce::Point<int> centreOf(const juce::String& name) const
    {
        if (juce::Component* const control = headerChild(name))
            return control->getBounds().getCentre() + child("header").getPosition();
        return child(name).getBounds().getCentre();
    }

    /** Who holds the keyboard focus: "editor" for the editor itself, "box <slider>" for a slider's
        value box or its text field, "(none)", or the component's name. */
    juce::String focusedName() const
    {
        juce::Component* const focused = juce::Component::getCurrentlyFocusedComponent();
        if (focused == nullptr)
            return "(none)";
        if (focused == editorOwner.get())
            return "editor";
        for (juce::Component* box = focused; box != nullptr; box = box->getParentComponent())
            if (dynamic_cast<juce::Label*>(box) != nullptr)
                if (auto* slider = dynamic_cast<juce::Slider*>(box->getParentComponent()))
                    return "box " + slider->getName();
        return focused->getName();
    }

    /** Copies the factory presets into the factory folder and lists them. */
    void installFactoryPresets()
    {
        juce::File(CHORALIS_SOURCE_DIR)
            .getChildFile("resources/presets")
            .copyDirectoryTo(folders.factoryFolder());
        processor.rebuildPresetTree(nullptr);
    }

    TemporaryPresetFolders folders;
    DarkTheme theme;
    const ScopedDefaultLookAndFeel look;
    const std::unique_ptr<velk::audio::ChoralisProcessor> processorOwner;
    velk::audio::ChoralisProcessor& processor;

private:
    std::unique_ptr<velk::audio::ChoralisUI> editorOwner;
};

/** The processor's notifications ("begin 1", "changed 1 5", "end 1") and the undo steps recorded
    around one action on the editor, the messages it posts included. */
struct Recording
{
    std::vector<std::string> events;
    std::size_t undoSteps = 0;

    int count(const std::string& prefix) const
    {
        return static_cast<int>(std::count_if(events.begin(), events.end(),
                                              [&](const std::string& event)
                                              { return event.compare(0, prefix.size(), prefix) == 0; }));
    }
};

inline Recording record(ChoralisEditorFixture& fixture, const std::function<void()>& action)
{
    EventRecorder recorder(fixture.processor);
    const std::size_t before = fixture.processor.getUndoDepth();
    action();
    dispatchPendingMessages();
    return {recorder.events, fixture.processor.getUndoDepth() - before};
}

/** Clicks a button of the editor as the framework delivers a click, and runs the messages after it. */
inline void click(ChoralisEditorFixture& fixture, const char* name)
{
    fixture.child<juce::Button>(name).triggerClick();
    dispatchPendingMessages();
}

/** Sets parameters as the host does (not from the editor) and runs the editor's refresh. */
inline void setFromHost(velk::audio::BaseAudioProcessor& processor,
                        std::initializer_list<std::pair<int, float>> values)
{
    static const int host = 0;
    for (const auto& [index, value] : values)
        processor.setParameterValue(index, value, &host, true);
    dispatchPendingMessages();
}
