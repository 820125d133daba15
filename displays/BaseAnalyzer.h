#pragma once

#include "displays/DockableComponent.h"
#include "editor/properties/PropertyEditor.h"
#include "editor/properties/PropertyRepresentationList.h"
#include "engine/analysis/AnalyzerQueue.h"
#include "engine/core/PropertyContainer.h"
#include "engine/processors/BaseAudioWriter.h"
#include "engine/processors/ChannelFormat.h"
#include "plugin/settings/SettingsKeyList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

class IconButton;

/** The view an analyser was asked to show; stored, not read by any analyser of this system. */
struct ViewSettings
{
    int64_t position = 0;
    double range = 120.0;
    int32_t divisions = 4;
};

/** The base of the displays that analyse the audio a processor returns. The processor hands every
    block to write on the audio thread (the analyser is its audio writer); a 40 ms timer on the
    message thread cuts the queued audio into windows of 20 ms, hands each to analyze and repaints.
    Once analyze reports that nothing is left to show, silent input is no longer queued, analysed
    or painted until a louder block arrives. The analyser also owns its settings (a property
    container whose notifying changes it applies), an optional settings button that opens its
    settings page in a modal window, and resets on a double click.

    Threads: write is audio-thread safe (a copy into the queue from the pool under the queue's short
    lock; no system allocation once warm); everything else runs on the message thread. The owner
    removes the analyser from the processor's writers before deleting it.
    @see AnalyzerQueue, LevelMeter */
class BaseAnalyzer : public velk::audio::BaseAudioWriter,
                     public velk::PropertyContainer::Listener,
                     public DockableComponent,
                     public juce::Timer,
                     public PropertyEditor::Listener,
                     public juce::Button::Listener
{
public:
    BaseAnalyzer();
    ~BaseAnalyzer() override;

    /** Audio thread: queues a copy of the block (see AnalyzerQueue::write). */
    void write(const velk::audio::Signal& block) override;

    /** Takes the channel format and rate of the audio to come; windows of rate / 50 samples; the
        queue is emptied and active. Without a positive rate the analyser stays idle. */
    virtual void prepare(const velk::audio::ChannelFormat& newFormat);

    /** Empties the queue and makes it active. */
    virtual void reset();

    /** Stores the view and repaints. */
    virtual void setViewSettings(const ViewSettings& newSettings);

    /** Clears the overall maximum unless keep is true; nothing in the base. */
    virtual void resetMaximum(bool keep);

    /** Analyses one window; returns false when nothing is left to show (the analyser may go idle). */
    virtual bool analyze(const velk::audio::Signal& window, int64_t position) = 0;

    /** Whether the settings button is offered; false in the base. */
    virtual bool hasSettings() const;

    /** The rows of the settings page; none in the base. Allocates. */
    virtual velk::PropertyRepresentationList createSettingsProperties();

    /** Reads the settings container into the analyser's working values; nothing in the base. */
    virtual void applySettings();

    /** Opens the settings page over the settings container in a modal window titled "Analyzer
        Settings" (the settings button does); the call returns at once. OK applies the settings, as
        does Apply; the window goes when it closes, or with the analyser. With a window open, brings
        it to the front. Needs a display. */
    void showSettings();

    /** The open settings window, or null. */
    PropertyEditor* getSettingsWindow() const noexcept { return settingsWindow.get(); }

    velk::PropertyContainer& getSettings() noexcept { return settings; }
    /** The settings the analyser keeps in the settings file (name and property key). */
    const velk::SettingsKeyList& getSettingsKeys() const noexcept { return settingsKeys; }
    const velk::audio::ChannelFormat& getFormat() const noexcept { return format; }
    /** The prepared rate (0 before a prepare with a positive rate) and window length. */
    double getSampleRate() const noexcept { return queue.getSampleRate(); }
    int getWindowLength() const noexcept { return queue.getWindowLength(); }
    bool isIdle() const noexcept { return queue.isIdle(); }
    /** Samples written and not yet analysed. */
    int64_t getQueuedSamples() const noexcept { return queue.getQueuedSamples(); }
    const ViewSettings& getViewSettings() const noexcept { return viewSettings; }
    juce::Button& getSettingsButton() noexcept;

    /** One tick: reports queue overflows on the standard error stream, analyses every whole window
        queued and repaints. */
    void timerCallback() override;

    void resized() override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void propertyChanged(int key, const std::shared_ptr<Variant::BaseVariantImpl>& value) override;
    void propertiesApplied(PropertyEditor& page, velk::PropertyContainer* container) override;
    void buttonClicked(juce::Button* button) override;

protected:
    /** Takes a format without emptying the queue: for an analyser that met blocks of another channel
        count than prepared. */
    void adoptFormat(const velk::audio::ChannelFormat& newFormat);

    velk::PropertyContainer settings;
    velk::SettingsKeyList settingsKeys;

private:
    velk::audio::AnalyzerQueue queue;
    velk::audio::ChannelFormat format;
    ViewSettings viewSettings;
    int64_t analysisPosition = 0; // the position handed to analyze; stays 0
    std::unique_ptr<IconButton> settingsButton;
    std::unique_ptr<PropertyEditor> settingsWindow;
    std::vector<velk::audio::Signal> windows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BaseAnalyzer)
};
