#pragma once

#include "displays/CurveEditor.h"
#include "displays/EqualizerCurveEditor.h"
#include "editor/ProcessorUI.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class Axis;
class IconButton;
class LevelMeter;
class ProcessorHeaderComponent;
class ProcessorParameterSlider;

namespace velk::audio
{

class ChoralisProcessor;

/** The product's editor: the header bar with presets, undo, A/B and menus; faders for the dry and
    effect levels with their switches and a lock that keeps their difference; knobs for the voice
    count, the two modulations, the pre-delay and the stereo spread; the post equaliser's response
    with a draggable handle per band, its switch and one switch per band; the output level meter with
    its axis.

    Every user action first records an undo step. Knobs, faders, band switches and handle
    double-clicks reach the host inside change gestures; the dry, effect and equaliser switches and
    handle drags and wheel steps set their parameters without one. refresh re-reads every control
    from the processor and writes nothing back.

    The meter is one of the chorus's audio writers from construction to destruction, registered and
    removed under the processor's lock; it is prepared for the processor's output format, again
    whenever that changes.

    Message thread only; construction and refresh allocate. refresh repaints only what changed.
    @see ChoralisProcessor::createEditor, ProcessorUI, postEqualizerBandTable */
class ChoralisUI : public ProcessorUI,
                   public CurveEditor::Listener,
                   public EqualizerCurveEditor::Listener,
                   public juce::Slider::Listener,
                   public juce::Button::Listener
{
public:
    static constexpr int initialWidth = 720;
    static constexpr int initialHeight = 440;
    static constexpr int bandCount = 5;

    explicit ChoralisUI(ChoralisProcessor& processor);

    /** Takes the meter out of the chorus's writers before any child goes. */
    ~ChoralisUI() override;

    ChoralisUI(const ChoralisUI&) = delete;
    ChoralisUI& operator=(const ChoralisUI&) = delete;

    /** Binds the knobs and faders, sets the switches, re-prepares the meter when the output format
        changed, and updates the frequency range and the equaliser display. Writes no parameter. */
    void refresh() override;

    /** The difference of dry and effect level (dB) that the lock keeps. */
    float getLevelLockOffset() const { return levelLockOffset; }
    float getMinFrequency() const { return minFrequency; }
    float getMaxFrequency() const { return maxFrequency; }
    LevelMeter& getLevelMeter() const { return *levelMeter; }
    EqualizerCurveEditor& getEqualizerEditor() const { return *equalizerEditor; }

    /** The header's buttons left to right (the search field in place of the current preset while
        searching), then, unless a page covers the body, the body as it reads: the dry level's switch
        and value box, the lock, the effect level's switch and value box, the equaliser's switch and
        its band switches, then the value boxes of the frequency modulation, the amplitude modulation,
        the voices, the stereo spread and the pre-delay, and last anything else that takes the focus;
        under an open page, the page's controls. */
    std::vector<juce::Component*> getTabStops() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // CurveEditor::Listener
    void dragStarted(CurveEditor* editor, int id, CurvePoint& point) override;
    void dragEnded(CurveEditor* editor) override;

    // EqualizerCurveEditor::Listener
    void bandChanged(EqualizerCurveEditor* editor, int id, EqualizerBand& band) override;
    void bandDoubleClicked(EqualizerCurveEditor* editor, int id) override;

    // juce::Slider::Listener
    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragStarted(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;

    // juce::Button::Listener
    void buttonClicked(juce::Button* button) override;

protected:
    /** Tells the header, which refuses what would change the settings behind an open page. */
    void openPageChanged() override;

private:
    // Each adds a child, configured as the editor shows it, with translated texts.
    ProcessorParameterSlider& addSlider(std::unique_ptr<ProcessorParameterSlider>& slider, const char* name,
                                        bool fader, const juce::String& tooltip, double skew);
    juce::Label& addCaption(std::unique_ptr<juce::Label>& label, const char* name, const juce::String& text);
    IconButton& addIconButton(std::unique_ptr<IconButton>& button, const char* name, const juce::String& text,
                              const juce::String& tooltip, int connectedEdges);
    void addBypassSwitch(std::unique_ptr<juce::ToggleButton>& toggle, const char* name,
                         const juce::String& tooltip);

    /** The meter as the editor shows it (compact, sample peak, -60 to 0 dB, held 5 s), prepared for
        the processor's output format. */
    void configureLevelMeter();
    /** Prepares the meter again when the processor's output format differs from the meter's. */
    void followOutputFormat();
    void updateFrequencyRange();
    /** Builds the five bands from the parameters and hands them to the display; repaints it when a
        band or the curve colour changed. */
    void updateEqualizerDisplay();
    /** Clamps a band field to its parameter's range, sets the parameter and reads back what it
        stored. */
    void writeBandField(int parameterIndex, float& field);
    /** What a click on one of the editor's buttons does. */
    void applyButton(juce::Button* button);
    /** Records an undo step before an action. */
    void pushUndoSnapshot();
    /** After the action: takes the step back when the action changed nothing (a plain click). */
    void discardUnchangedUndoSnapshot();
    float parameter(int index) const;

    ChoralisProcessor& choralisProcessor;
    float levelLockOffset = 0.0f;
    float minFrequency = 20.0f;
    float maxFrequency = 24000.0f;
    /** Set while updateEqualizerDisplay hands bands to the display: what the display reports back
        then came from the parameters and is not written. */
    bool updatingDisplay = false;

    // The children, in the order they are added (their z-order) and deleted.
    std::unique_ptr<Axis> levelAxis;
    std::unique_ptr<juce::GroupComponent> frequencyModulationGroup;
    std::unique_ptr<ProcessorParameterSlider> effectLevelSlider;
    std::unique_ptr<juce::Label> effectLevelLabel;
    std::unique_ptr<ProcessorParameterSlider> frequencyModulationRateSlider;
    std::unique_ptr<juce::Label> frequencyModulationRateLabel;
    std::unique_ptr<ProcessorParameterSlider> frequencyModulationDepthSlider;
    std::unique_ptr<juce::Label> frequencyModulationDepthLabel;
    std::unique_ptr<ProcessorParameterSlider> preDelaySlider;
    std::unique_ptr<juce::Label> preDelayLabel;
    std::unique_ptr<ProcessorParameterSlider> stereoSpreadSlider;
    std::unique_ptr<juce::Label> stereoSpreadLabel;
    std::unique_ptr<ProcessorParameterSlider> dryLevelSlider;
    std::unique_ptr<juce::Label> dryLevelLabel;
    std::unique_ptr<Axis> gainAxis;
    std::unique_ptr<Axis> eqFrequencyAxis;
    std::unique_ptr<EqualizerCurveEditor> equalizerEditor;
    std::unique_ptr<ProcessorParameterSlider> voiceCountSlider;
    std::unique_ptr<juce::Label> voiceCountLabel;
    std::unique_ptr<juce::ToggleButton> bypassDryButton;
    std::unique_ptr<juce::ToggleButton> bypassEffectButton;
    std::unique_ptr<juce::GroupComponent> amplitudeModulationGroup;
    std::unique_ptr<ProcessorParameterSlider> amplitudeModulationRateSlider;
    std::unique_ptr<juce::Label> amplitudeModulationRateLabel;
    std::unique_ptr<ProcessorParameterSlider> amplitudeModulationDepthSlider;
    std::unique_ptr<juce::Label> amplitudeModulationDepthLabel;
    std::unique_ptr<IconButton> lockLevelsButton;
    std::unique_ptr<ProcessorHeaderComponent> header;
    std::unique_ptr<IconButton> lowCutButton;
    std::unique_ptr<IconButton> highCutButton;
    std::unique_ptr<IconButton> lowShelfButton;
    std::unique_ptr<IconButton> highShelfButton;
    std::unique_ptr<IconButton> peakButton;
    std::unique_ptr<IconButton> equalizerEnabledButton;
    std::unique_ptr<juce::Label> eqLabel;
    std::unique_ptr<LevelMeter> levelMeter;

    /** The band switches by band id (the order of postEqualizerBandTable). */
    std::array<IconButton*, bandCount> bandButtons{};
    /** The nine knobs and faders, in the order refresh binds them. */
    std::array<ProcessorParameterSlider*, 9> sliders{};
};

} // namespace velk::audio
