#pragma once

#include "engine/processors/BaseAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace velk
{

class ProcessorWrapper;

namespace audio
{
class ProcessorUI;
}

/** The framework's editor window content for a processor wrapper: holds the processor's editor
    (a ProcessorUI) as its only child and keeps both the same size, whichever changes first. It
    initialises the editor, applies the host rule (no resizing in hosts named like "edius"),
    answers the host's control-highlight requests and, when it closes, has the wrapper save the
    editor's settings. A host may close it from inside a call the editor made to it (a gesture the
    editor began): the editor then leaves the window at once and is deleted once the host's thread
    has left every call between host and plug-in (HostCallScope).

    The editor's own resize corner resizes it; hosts may resize the window within the editor's
    minimum size and ProcessorUI::maximumSize.

    Message thread only.
    @see ProcessorWrapper::createEditor, audio::ProcessorUI */
class ProcessorEditorWrapper : public juce::AudioProcessorEditor, private juce::ComponentListener
{
public:
    /** Takes the editor (not null) of owner's processor, whose settings are restored already. */
    ProcessorEditorWrapper(std::unique_ptr<audio::ProcessorUI> content, ProcessorWrapper& owner);

    /** Saves the editor's settings, then deletes the editor; inside a call between host and plug-in,
        the processor wrapper deletes it later (ProcessorWrapper::deleteEditorLater). */
    ~ProcessorEditorWrapper() override;

    audio::ProcessorUI& getContent() const { return *content; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void setControlHighlight(juce::AudioProcessorEditor::ParameterControlHighlightInfo info) override;
    int getControlParameterIndex(juce::Component& component) override;

private:
    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;

    ProcessorWrapper& owner;
    const std::shared_ptr<audio::BaseAudioProcessor> processor;
    std::unique_ptr<audio::ProcessorUI> content;
};

} // namespace velk
