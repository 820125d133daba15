#pragma once

#include "engine/processors/BaseAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The editor's control for one processor parameter: a juce::Slider (knob or fader) bound by index
    to a parameter, taking range, step and default from it. Every value change is written to the
    processor inside a change gesture: the first change of a drag, wheel movement, text entry or
    double click opens it and their end closes it; a change outside any of them (a key press, a
    change made by code) is a gesture of its own. Two controls on one parameter share one gesture.
    With Ctrl or Alt held, an enabled knob adjusts finely: dragging by a quarter step per pixel (what
    the step rounds away is kept for the next one, so that the distance counts, not the speed), the
    wheel by one step per event (each step a drag of its own for the slider's listeners), at most one
    step every 50 ms. Everything else is the framework slider's.

    Message thread only.
    @see BaseAudioProcessor::beginControlGesture, ProcessorUI::findParameterIndex */
class ProcessorParameterSlider : public juce::Slider
{
public:
    /** Fine drag steps and fine wheel steps come at most this often. */
    static constexpr double fineStepIntervalMs = 50.0;

    /** A slider with that component name (the parameter's ID, by which the editor finds it). */
    explicit ProcessorParameterSlider(const juce::String& name);

    /** Closes a gesture the knob still holds open. */
    ~ProcessorParameterSlider() override;

    /** Binds the knob (again) to a parameter: range, step (0.1 to the parameter's decimals),
        current value (without writing it back) and the double-click default, which a click with
        Alt also returns to. An index without a parameter keeps the knob's range and value. A
        gesture still open on a previous parameter is closed first. */
    void attachToParameter(velk::audio::BaseAudioProcessor& processor, int index);

    int getParameterIndex() const { return parameterIndex; }
    float getStep() const { return step; }
    float getDefaultValue() const { return defaultValue; }

    /** Whether this knob holds a change gesture open. */
    bool isGestureOpen() const { return gestureOpen; }

    /** Replaces the millisecond clock of the fine steps (the framework's high-resolution counter);
        for tests. */
    void setClock(std::function<double()> millisecondClock);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void startedDragging() override;
    void stoppedDragging() override;
    void valueChanged() override;

private:
    bool isHorizontal() const;
    double now() const;
    void closeGesture();

    velk::audio::BaseAudioProcessor* processor = nullptr;
    int parameterIndex = -1;
    float step = 1.0f;
    float defaultValue = 0.0f;
    juce::Point<int> lastMousePosition;
    /** A fine drag's value before the slider's step rounds it, and the value it gave. */
    double fineValue = 0.0;
    double fineValueShown = 0.0;
    double lastStepTime = 0.0;
    bool notifyProcessor = true;
    bool fineWheelActive = false;
    bool gestureOpen = false;
    /** Framework drags (mouse, wheel, text entry, double click) in progress. */
    int dragsInProgress = 0;
    std::function<double()> clock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ProcessorParameterSlider)
};
