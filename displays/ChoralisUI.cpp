/*
 * Builds and runs the editor of the chorus processor: level faders, modulation and voice knobs, an
 * equaliser display with its axes and band switches, and an output level meter. Controls write to
 * the processor's parameters, and refresh reads the parameters back into the controls. The
 * equaliser works both ways: updateEqualizerDisplay hands the parameters to the display as bands,
 * and bandChanged writes the user's edits back, with updatingDisplay telling the two apart. Drags
 * and clicks sit between pushUndoSnapshot and discardUnchangedUndoSnapshot. The meter gets
 * audio-thread blocks, so it is configured before being registered and unregistered before being
 * destroyed.
 */
#include "displays/ChoralisUI.h"

#include "ChoralisResources.h"
#include "displays/Axis.h"
#include "displays/LevelMeter.h"
#include "editor/EmbeddedFonts.h"
#include "editor/IconButton.h"
#include "editor/ProcessorHeaderComponent.h"
#include "editor/ProcessorParameterSlider.h"
#include "engine/chorus/PostEqualizerBandTable.h"
#include "engine/core/LogarithmicValueMapping.h"
#include "plugin/presets/ProcessorSettingsManager.h"
#include "plugin/product/ChoralisProcessor.h"

#include <algorithm>

namespace velk::audio
{

namespace
{

using Index = ChorusParameterIndex;

constexpr int index(Index parameter)
{
    return static_cast<int>(parameter);
}

constexpr juce::juce_wchar powerGlyph = 0xf011;
constexpr juce::juce_wchar lockGlyph = 0xf023;

/** The editor's own colours: the equaliser's curve fill (alpha 38 of 255), the grey of everything
    the equaliser's switch has turned off, and the meter's faint background. */
constexpr juce::uint8 curveAlpha = 38;
const juce::Colour curveColour(0xff4682b4);
const juce::Colour disabledColour(0xff808080);
const juce::Colour meterBackground(0x1000000a);

/** The lock button's top edge as a fraction of the editor's height. */
constexpr float lockButtonPosition = 0.3386f;

/** The level meter's scale: digital full scale from -60 dB, with no compressed range. */
constexpr float meterMinimum = -60.0f;
constexpr float meterHoldSeconds = 5.0f;

/** The range of the axis and the display in dB: the low shelf's gain, which every band with a gain
    shares. */
constexpr Index gainRangeParameter = Index::postLowShelfGain;

/** The band switches' drawings, in band order (postEqualizerBandTable). */
struct BandDrawing
{
    const char* data;
    int size;
};
// The constructor pairs a drawing with a button by index alone, so a new band needs its entry at
// the same place here, in bandButtons and in the table.
const std::array<BandDrawing, ChoralisUI::bandCount> bandDrawings = {{
    {ChoralisResources::bandlowcut_svg, ChoralisResources::bandlowcut_svgSize},
    {ChoralisResources::bandlowshelf_svg, ChoralisResources::bandlowshelf_svgSize},
    {ChoralisResources::bandpeak_svg, ChoralisResources::bandpeak_svgSize},
    {ChoralisResources::bandhighshelf_svg, ChoralisResources::bandhighshelf_svgSize},
    {ChoralisResources::bandhighcut_svg, ChoralisResources::bandhighcut_svgSize},
}};

/** A slider's value box: the label the look-and-feel made for it, or the slider when it has none. */
juce::Component* valueBoxOf(juce::Slider& slider)
{
    // Looked up on each call and not kept, because a slider makes a new box when its look-and-feel
    // or text box style changes.
    for (juce::Component* child : slider.getChildren())
        if (dynamic_cast<juce::Label*>(child) != nullptr)
            return child;
    return &slider;
}

} // namespace

// Works in a fixed order: first the children, then the arrays that point at them, then the size,
// which lays them out, and last the ranges, the meter and the parameter values. The order in which
// children are added is also their stacking order, so a group frame comes before the knobs that
// stand inside it.
ChoralisUI::ChoralisUI(ChoralisProcessor& processorToEdit)
    : ProcessorUI(processorToEdit)
    , choralisProcessor(processorToEdit)
{
    // An opaque component has to cover its whole area itself; paint does so with its first fill.
    setOpaque(true);

    using Edge = juce::Button::ConnectedEdgeFlags;
    // Added before the effect fader, which spans x 88 to 168 and so overlaps this axis from x 156:
    // the fader lies on top there and gets the mouse.
    levelAxis = std::make_unique<Axis>();
    levelAxis->setName("levelAxis");
    addAndMakeVisible(*levelAxis);
    frequencyModulationGroup = std::make_unique<juce::GroupComponent>(
        "frequencyModulationGroup", juce::translate("Frequency Modulation"));
    addAndMakeVisible(*frequencyModulationGroup);
    addSlider(effectLevelSlider, "EffectLevel", true,
              juce::translate("The amount of effect in the output mix in dB."), 1.0);
    // Placed once, here: the position does not depend on the editor's size, so resized leaves it
    // alone. The same goes for the dry level caption, the equaliser's switch and its heading.
    addCaption(effectLevelLabel, "effectLevelLabel", juce::translate("Effect\nlevel (dB)"))
        .setBounds(92, 56, 80, 32);
    addSlider(frequencyModulationRateSlider, "FrequencyModulationRate", false,
              juce::translate("The frequency modulation rate in Hertz"), 0.5);
    addCaption(frequencyModulationRateLabel, "frequencyModulationRateLabel", juce::translate("Rate (Hz)"));
    addSlider(frequencyModulationDepthSlider, "FrequencyModulationDepth", false,
              juce::translate("The frequency modulation depth in percent"), 0.7);
    addCaption(frequencyModulationDepthLabel, "frequencyModulationDepthLabel", juce::translate("Depth (%)"));
    addSlider(preDelaySlider, "PreDelay", false, juce::translate("The pre-delay in milliseconds"), 0.4);
    addCaption(preDelayLabel, "preDelayLabel", juce::translate("Pre-delay\n(ms)"));
    addSlider(stereoSpreadSlider, "StereoSpread", false,
              juce::translate("The stereo width in percent (0% = mono)"), 1.0);
    addCaption(stereoSpreadLabel, "stereoSpreadLabel", juce::translate("Stereo\nspread (%)"));
    addSlider(dryLevelSlider, "DryLevel", true,
              juce::translate("The amount of dry signal in the output mix in dB."), 1.0);
    addCaption(dryLevelLabel, "dryLevelLabel", juce::translate("Dry level\n(dB)")).setBounds(16, 56, 80, 32);
    gainAxis = std::make_unique<Axis>();
    gainAxis->setName("gainAxis");
    addAndMakeVisible(*gainAxis);
    eqFrequencyAxis = std::make_unique<Axis>();
    eqFrequencyAxis->setName("eqFrequencyAxis");
    addAndMakeVisible(*eqFrequencyAxis);
    equalizerEditor = std::make_unique<EqualizerCurveEditor>();
    equalizerEditor->setName("equalizerEditor");
    addAndMakeVisible(*equalizerEditor);
    addSlider(voiceCountSlider, "VoiceCount", false, juce::translate("The number of voices in the ensemble"),
              1.0);
    addCaption(voiceCountLabel, "voiceCountLabel", juce::translate("Voice count\n(#)"));
    addBypassSwitch(bypassDryButton, "BypassDry", juce::translate("Enable or disable the dry signal"));
    addBypassSwitch(bypassEffectButton, "BypassEffect",
                    juce::translate("Enable or disable the effect signal"));
    amplitudeModulationGroup = std::make_unique<juce::GroupComponent>(
        "amplitudeModulationGroup", juce::translate("Amplitude Modulation"));
    addAndMakeVisible(*amplitudeModulationGroup);
    addSlider(amplitudeModulationRateSlider, "AmplitudeModulationRate", false,
              juce::translate("The amplitude modulation rate in Hertz"), 0.5);
    addCaption(amplitudeModulationRateLabel, "amplitudeModulationRateLabel", juce::translate("Rate (Hz)"));
    addSlider(amplitudeModulationDepthSlider, "AmplitudeModulationDepth", false,
              juce::translate("The amplitude modulation depth in percent"), 0.7);
    addCaption(amplitudeModulationDepthLabel, "amplitudeModulationDepthLabel", juce::translate("Depth (%)"));
    addIconButton(
        lockLevelsButton, "lockLevelsButton", juce::translate("L"),
        juce::translate("Activate this to lock the relationship between the dry and the effect level."), 0);
    header = std::make_unique<ProcessorHeaderComponent>();
    header->setName("header");
    addAndMakeVisible(*header);
    // The connected edges follow the row on screen, which runs LC, LS, P, HS, HC and not in the
    // order of creation: the outer two are joined on one side, the inner three on both. The bottom
    // edge is joined too, because the buttons end at y 56 + 20 = 76, where the display begins.
    addIconButton(lowCutButton, "EQ Low Cut Enable", juce::translate("LC"), juce::translate("Low cut filter"),
                  Edge::ConnectedOnRight | Edge::ConnectedOnBottom);
    addIconButton(highCutButton, "EQ High Cut Enable", juce::translate("HC"),
                  juce::translate("High cut filter"), Edge::ConnectedOnLeft | Edge::ConnectedOnBottom);
    addIconButton(lowShelfButton, "EQ Low Shelf Enable", juce::translate("LS"),
                  juce::translate("Low shelf filter"),
                  Edge::ConnectedOnLeft | Edge::ConnectedOnRight | Edge::ConnectedOnBottom);
    addIconButton(highShelfButton, "EQ High Shelf Enable", juce::translate("HS"),
                  juce::translate("High shelf filter"),
                  Edge::ConnectedOnLeft | Edge::ConnectedOnRight | Edge::ConnectedOnBottom);
    addIconButton(peakButton, "EQ Peak Enable", juce::translate("P"), juce::translate("Peak filter"),
                  Edge::ConnectedOnLeft | Edge::ConnectedOnRight | Edge::ConnectedOnBottom);
    addIconButton(equalizerEnabledButton, "EqualizerEnabled", juce::translate("EQ"),
                  juce::translate("Switch the equalizer on or off"), Edge::ConnectedOnBottom)
        .setBounds(264, 56, 28, 20);
    addCaption(eqLabel, "eqLabel", juce::translate("EQUALIZER")).setBounds(293, 54, 243, 24);
    eqLabel->setFont(juce::Font(13.0f, juce::Font::bold).withTypefaceStyle("Bold"));
    eqLabel->setJustificationType(juce::Justification::centredLeft);
    levelMeter = std::make_unique<LevelMeter>();
    levelMeter->setName("levelMeter");
    addAndMakeVisible(*levelMeter);

    // In band order, because the index in this array serves as the band's id and as its row in
    // postEqualizerBandTable, in refresh as well as in applyButton.
    bandButtons = {lowCutButton.get(), lowShelfButton.get(), peakButton.get(), highShelfButton.get(),
                   highCutButton.get()};
    // Order matters: refresh attaches the slider at position i to the parameter at position i of
    // its own list. A slider inserted here without its parameter there shifts all that follow.
    sliders = {voiceCountSlider.get(),
               dryLevelSlider.get(),
               effectLevelSlider.get(),
               preDelaySlider.get(),
               stereoSpreadSlider.get(),
               frequencyModulationRateSlider.get(),
               frequencyModulationDepthSlider.get(),
               amplitudeModulationRateSlider.get(),
               amplitudeModulationDepthSlider.get()};

    // Calls resized, which can place the children now that all of them exist.
    setSize(initialWidth, initialHeight);

    // The other two axes keep the default left side; this one has to be told that it runs along
    // the bottom.
    eqFrequencyAxis->setSide(Axis::bottomSide);
    eqFrequencyAxis->setValueMapping(std::make_shared<LogarithmicValueMapping>());
    eqFrequencyAxis->setTitle(juce::translate("Frequency (Hz)"));
    // A new axis starts at 0 to 100, which differs from the range wanted here, so this first call
    // gets past the comparison and sets both the axis and the display.
    updateFrequencyRange();

    float gainMinimum = -12.0f;
    float gainMaximum = 12.0f;
    processor.getParameterRange(index(gainRangeParameter), gainMinimum, gainMaximum);
    gainAxis->setRange({gainMinimum, gainMaximum});
    gainAxis->setTitle(juce::translate("Gain (dB)"));
    // The cast picks one of this editor's listener bases. It is registered before the first bands
    // arrive, so the updatingDisplay flag is already needed during the refresh below.
    equalizerEditor->addListener(static_cast<EqualizerCurveEditor::Listener*>(this));
    equalizerEditor->setGainRange(gainMinimum, gainMaximum);
    // The display labels the axis at its own grid lines, so that labels and lines agree.
    equalizerEditor->setGainAxis(gainAxis.get());
    equalizerEditor->setColour(EqualizerCurveEditor::curveColourId, curveColour.withAlpha(curveAlpha));
    equalizerEditor->setEdgeHandles(false);

    for (int band = 0; band < bandCount; ++band)
        bandButtons[static_cast<std::size_t>(band)]->setDrawable(juce::Drawable::createFromImageData(
            bandDrawings[static_cast<std::size_t>(band)].data,
            static_cast<size_t>(bandDrawings[static_cast<std::size_t>(band)].size)));
    equalizerEnabledButton->setIcon(EmbeddedFonts::iconGlyph(powerGlyph));

    // The same floor as the meter's scale in configureLevelMeter; change both together, or the
    // labels no longer match the bar beside them.
    levelAxis->setRange({meterMinimum, 0.0});
    levelAxis->setTitle(juce::translate("Output level (dB)"));

    // Configured before it is registered: from addAudioWriter on, the audio thread may hand the
    // meter a block at any moment.
    configureLevelMeter();
    choralisProcessor.addAudioWriter(levelMeter.get());

    // The first reading of the parameters. Until here the sliders are attached to nothing and the
    // switches show their initial state.
    refresh();
    header->setEditor(*this);
    lockLevelsButton->setIcon(EmbeddedFonts::iconGlyph(lockGlyph));
}

ChoralisUI::~ChoralisUI()
{
    // Under the processor's lock, which the audio thread holds while it hands a block to the writers:
    // once this returns no block reaches the meter.
    choralisProcessor.removeAudioWriter(levelMeter.get());

    // The arrays sliders and bandButtons still hold the addresses of these controls, so nothing
    // may go through them from here on.
    levelAxis.reset();
    frequencyModulationGroup.reset();
    effectLevelSlider.reset();
    effectLevelLabel.reset();
    frequencyModulationRateSlider.reset();
    frequencyModulationRateLabel.reset();
    frequencyModulationDepthSlider.reset();
    frequencyModulationDepthLabel.reset();
    preDelaySlider.reset();
    preDelayLabel.reset();
    stereoSpreadSlider.reset();
    stereoSpreadLabel.reset();
    dryLevelSlider.reset();
    dryLevelLabel.reset();
    gainAxis.reset();
    eqFrequencyAxis.reset();
    equalizerEditor.reset();
    voiceCountSlider.reset();
    voiceCountLabel.reset();
    bypassDryButton.reset();
    bypassEffectButton.reset();
    amplitudeModulationGroup.reset();
    amplitudeModulationRateSlider.reset();
    amplitudeModulationRateLabel.reset();
    amplitudeModulationDepthSlider.reset();
    amplitudeModulationDepthLabel.reset();
    lockLevelsButton.reset();
    header.reset();
    lowCutButton.reset();
    highCutButton.reset();
    lowShelfButton.reset();
    highShelfButton.reset();
    peakButton.reset();
    equalizerEnabledButton.reset();
    eqLabel.reset();
    levelMeter.reset();
}

// Creates one slider, with this editor as its listener for the undo steps and the level lock.
// Faders are vertical with a narrower value box, the others are knobs turned by vertical dragging.
// The caller supplies no bounds and no parameter: resized gives it the first and refresh the
// second.
ProcessorParameterSlider& ChoralisUI::addSlider(std::unique_ptr<ProcessorParameterSlider>& slider,
                                                const char* name, bool fader, const juce::String& tooltip,
                                                double skew)
{
    slider = std::make_unique<ProcessorParameterSlider>(name);
    slider->setSliderStyle(fader ? juce::Slider::LinearVertical : juce::Slider::RotaryVerticalDrag);
    // The false keeps the value box editable; getTabStops offers that box, not the slider, as the
    // place to type a value.
    slider->setTextBoxStyle(juce::Slider::TextBoxBelow, false, fader ? 46 : 60, 20);
    // A skew of 1 is linear, and one below 1 gives low values more of the travel. With 0.5, a
    // value a quarter of the way up the range sits at the middle, as 0.25 to the power 0.5 is 0.5.
    // The false measures this from the lower end and not from the centre.
    slider->setSkewFactor(skew, false);
    slider->setTooltip(tooltip);
    slider->addListener(this);
    addAndMakeVisible(*slider);
    return *slider;
}

// Creates a centred caption that cannot be edited. The label is returned so that a caller can
// place it or change its font at once.
juce::Label& ChoralisUI::addCaption(std::unique_ptr<juce::Label>& label, const char* name,
                                    const juce::String& text)
{
    label = std::make_unique<juce::Label>(name, text);
    label->setFont(juce::Font(13.0f, juce::Font::plain).withTypefaceStyle("Regular"));
    label->setJustificationType(juce::Justification::centred);
    label->setEditable(false, false, false);
    label->setColour(juce::TextEditor::textColourId, juce::Colour(0xff000000));
    label->setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00000000));
    addAndMakeVisible(*label);
    return *label;
}

// Creates a button that does not change its own toggle state when clicked. What it shows is set
// from outside: by refresh for the equaliser's switches and by applyButton for the level lock.
IconButton& ChoralisUI::addIconButton(std::unique_ptr<IconButton>& button, const char* name,
                                      const juce::String& text, const juce::String& tooltip,
                                      int connectedEdges)
{
    button = std::make_unique<IconButton>(name);
    // Tab reaches it, a click leaves the focus where it was: a later Return switches nothing.
    button->setMouseClickGrabsKeyboardFocus(false);
    button->setTooltip(tooltip);
    button->setButtonText(text);
    button->setConnectedEdges(connectedEdges);
    button->addListener(this);
    addAndMakeVisible(*button);
    return *button;
}

void ChoralisUI::addBypassSwitch(std::unique_ptr<juce::ToggleButton>& toggle, const char* name,
                                 const juce::String& tooltip)
{
    // Made without a name, because a name passed to the constructor would also become the text
    // shown beside the box.
    toggle = std::make_unique<juce::ToggleButton>();
    toggle->setMouseClickGrabsKeyboardFocus(false);
    toggle->setName(name);
    toggle->setTooltip(tooltip);
    toggle->addListener(this);
    addAndMakeVisible(*toggle);
}

// Sets up the meter's look, hold time and scale once. Later changes of the output format go
// through followOutputFormat, which only prepares the meter again.
void ChoralisUI::configureLevelMeter()
{
    levelMeter->setCompact(true);
    levelMeter->setPeakHoldTime(meterHoldSeconds);
    levelMeter->setColour(LevelMeter::backgroundColourId, meterBackground);
    // Sample peak: chosen before the meter is prepared, so that no true-peak converter is set up.
    levelMeter->setOversampling(1);
    levelMeter->prepare(processor.getOutputFormat());
    levelMeter->setMeterScale(LevelMeterModes::DigitalFullScale, meterMinimum, meterMinimum);
}

// Runs at every refresh, so the comparison keeps an unchanged format from preparing the meter
// again while it is showing levels.
void ChoralisUI::followOutputFormat()
{
    const ChannelFormat output = processor.getOutputFormat();
    if (!(levelMeter->getFormat() == output))
        levelMeter->prepare(output);
}

float ChoralisUI::parameter(int parameterIndex) const
{
    return processor.getParameterValue(parameterIndex);
}

// Brings every control in line with the processor's parameters. The switches are set without
// notification: a notified change would come back through buttonClicked as if the user had
// clicked, writing the parameter and pushing an undo step.
void ChoralisUI::refresh()
{
    const std::array<int, 9> sliderParameters = {
        index(Index::voiceCount),
        index(Index::dryLevel),
        index(Index::effectLevel),
        index(Index::preDelay),
        index(Index::stereoSpread),
        index(Index::frequencyModulationRate),
        index(Index::frequencyModulationDepth),
        index(Index::amplitudeModulationRate),
        index(Index::amplitudeModulationDepth),
    };
    for (std::size_t i = 0; i < sliders.size(); ++i)
        sliders[i]->attachToParameter(processor, sliderParameters[i]);

    // Inverted, because the parameter says bypassed while the switch says heard: 0 shows as on and
    // 1 as off. The equaliser's switch below is not inverted.
    bypassDryButton->setToggleState(parameter(index(Index::bypassDry)) <= 0.5f, juce::dontSendNotification);
    bypassEffectButton->setToggleState(parameter(index(Index::bypassEffect)) <= 0.5f,
                                       juce::dontSendNotification);
    equalizerEnabledButton->setToggleState(parameter(index(Index::equalizerEnabled)) > 0.5f,
                                           juce::dontSendNotification);
    for (std::size_t band = 0; band < bandButtons.size(); ++band)
        bandButtons[band]->setToggleState(parameter(index(postEqualizerBandTable[band].enable)) >= 0.5f,
                                          juce::dontSendNotification);

    followOutputFormat();
    updateFrequencyRange();
    updateEqualizerDisplay();
}

void ChoralisUI::updateFrequencyRange()
{
    // The upper end is half the sample rate, the highest frequency the audio can hold: 22050 Hz at
    // a rate of 44100 Hz.
    maxFrequency = static_cast<float>(getSampleRate()) * 0.5f;
    const Axis::Range range{minFrequency, maxFrequency};
    // Both rebuild and repaint: only when the range moved.
    const Axis::Range current = eqFrequencyAxis->getRange();
    // The axis answers for the display as well. Both are set only together, in the lines below, so
    // a range set on one of them elsewhere would defeat this comparison.
    if (current.min == range.min && current.max == range.max)
        return;
    eqFrequencyAxis->setRange(range);
    equalizerEditor->setFrequencyRange(minFrequency, maxFrequency);
}

// Builds each band from its parameters, hands over those that differ from what the display has and
// repaints once at the end. A refresh that finds nothing new therefore costs comparisons but no
// drawing.
void ChoralisUI::updateEqualizerDisplay()
{
    const bool enabled = parameter(index(Index::equalizerEnabled)) > 0.5f;
    bool changed = false;
    {
        // While this is set, bandChanged ignores what the display reports about the bands handed
        // to it. The former value returns at the end of the block, also when an exception leaves
        // it.
        const juce::ScopedValueSetter<bool> fromParameters(updatingDisplay, true);
        for (int id = 0; id < bandCount; ++id)
        {
            const PostEqualizerBand& entry = postEqualizerBandTable[static_cast<std::size_t>(id)];
            // A band without such a parameter has none in the table and gets the fixed value
            // instead, for example a gain of 0 where there is no gain parameter.
            const auto field = [this](Index parameterIndex, float absent)
            { return parameterIndex == PostEqualizerBand::none ? absent : parameter(index(parameterIndex)); };

            EqualizerBand band;
            // Only the type says that a band is off. Its frequency, gain and the rest still come
            // from the parameters, so it returns where it was when switched on again.
            band.type = parameter(index(entry.enable)) > 0.5f ? entry.type : EqualizerBandType::off;
            band.frequency = field(entry.frequency, 0.0f);
            band.gain = field(entry.gain, 0.0f);
            band.bandwidth = field(entry.bandWidth, 1.0f);
            band.slope = field(entry.slope, 12.0f);
            band.resonance = 0.0f;
            band.channel = EqualizerBandChannel::both;
            // The hues lie a fifth of the colour circle apart: band 0 has hue 0, which is red, and
            // band 3 has 0.6, a blue. With the equaliser off all bands turn grey, and as the
            // colour is part of the comparison below, that switch alone makes them differ.
            band.colour = enabled ? juce::Colour(0.2f * static_cast<float>(id), 1.0f, 1.0f,
                                                 static_cast<juce::uint8>(255))
                                  : disabledColour;
            // The order of the two tests matters: on the first run the display may have no band
            // under this id, and getBand is then not asked.
            if (!equalizerEditor->hasBand(id) || equalizerEditor->getBand(id) != band)
            {
                equalizerEditor->setBand(id, band);
                changed = true;
            }
        }
    }

    const juce::Colour fill = (enabled ? curveColour : disabledColour).withAlpha(curveAlpha);
    if (equalizerEditor->findColour(EqualizerCurveEditor::curveColourId) != fill)
    {
        equalizerEditor->setColour(EqualizerCurveEditor::curveColourId, fill);
        changed = true;
    }
    if (changed)
        equalizerEditor->repaint();
}

// Lists the stops for the Tab key by task and not by position: the header, the two levels with
// their switches, the equaliser, then the modulation and voice knobs.
std::vector<juce::Component*> ChoralisUI::getTabStops()
{
    std::vector<juce::Component*> stops = juce::KeyboardFocusTraverser().getAllComponents(header.get());
    // An open page takes the place of the editor's own controls, so Tab moves between the header
    // and the page and does not wander to controls outside them.
    if (juce::Component* const page = getOpenPage())
    {
        const std::vector<juce::Component*> pageStops = juce::KeyboardFocusTraverser().getAllComponents(page);
        stops.insert(stops.end(), pageStops.begin(), pageStops.end());
        return stops;
    }
    // Sliders are represented by their value boxes, where a number can be typed.
    stops.insert(stops.end(),
                 {bypassDryButton.get(), valueBoxOf(*dryLevelSlider), lockLevelsButton.get(),
                  bypassEffectButton.get(), valueBoxOf(*effectLevelSlider), equalizerEnabledButton.get()});
    stops.insert(stops.end(), bandButtons.begin(), bandButtons.end());
    for (ProcessorParameterSlider* slider :
         {frequencyModulationRateSlider.get(), frequencyModulationDepthSlider.get(),
          amplitudeModulationRateSlider.get(), amplitudeModulationDepthSlider.get(), voiceCountSlider.get(),
          stereoSpreadSlider.get(), preDelaySlider.get()})
        stops.push_back(valueBoxOf(*slider));
    // Anything else that takes the focus comes last, in the framework's order.
    for (juce::Component* other : ProcessorUI::getTabStops())
        if (std::find(stops.begin(), stops.end(), other) == stops.end() && !header->isParentOf(other))
            stops.push_back(other);
    return stops;
}

void ChoralisUI::openPageChanged()
{
    header->setPageOpen(getOpenPage() != nullptr);
}

void ChoralisUI::paint(juce::Graphics& g)
{
    g.fillAll(findColour(juce::ResizableWindow::backgroundColourId));
    paintBackground(g, getWidth(), getHeight());
}

void ChoralisUI::resized()
{
    ProcessorUI::resized();
    // The base class or an early size change can bring this call before the children exist. The
    // meter is created last, so once it is there all the controls placed below are too.
    if (levelMeter == nullptr)
        return;

    // The level controls grow with the height only, the equaliser's display with both width and
    // height. The lower groups and knobs keep their size and hang from the bottom edge, so their y
    // is counted back from h.
    const int w = getWidth();
    const int h = getHeight();
    levelAxis->setBounds(156, 48, 44, h - 216);
    frequencyModulationGroup->setBounds(16, h - 168, 192, 154);
    effectLevelSlider->setBounds(88, 88, 80, h - 280);
    frequencyModulationRateSlider->setBounds(32, h - 116, 72, 88);
    frequencyModulationRateLabel->setBounds(32, h - 136, 72, 16);
    frequencyModulationDepthSlider->setBounds(120, h - 116, 72, 88);
    frequencyModulationDepthLabel->setBounds(120, h - 136, 72, 16);
    preDelaySlider->setBounds(616, h - 118, 88, 88);
    preDelayLabel->setBounds(616, h - 150, 88, 32);
    stereoSpreadSlider->setBounds(528, h - 118, 88, 88);
    stereoSpreadLabel->setBounds(528, h - 150, 88, 32);
    dryLevelSlider->setBounds(14, 88, 80, h - 280);
    // The axes' tick lines meet the display's grid lines: an axis with the default end margin of 17
    // spans the display's plotting area from its first pixel row (column) to its last.
    gainAxis->setBounds(228, 60, 36, h - 247);
    // Its top, h - 204, is the display's bottom edge, 76 + h - 280. With the margins of 17 its
    // ticks run from x 265 to w - 32, and w - 32 is also where the display ends on the right.
    eqFrequencyAxis->setBounds(248, h - 204, w - 263, 40);
    equalizerEditor->setBounds(264, 76, w - 296, h - 280);
    voiceCountSlider->setBounds(439, h - 118, 88, 88);
    voiceCountLabel->setBounds(440, h - 150, 88, 32);
    bypassDryButton->setBounds(8, h - 214, 24, 24);
    bypassEffectButton->setBounds(82, h - 214, 24, 24);
    amplitudeModulationGroup->setBounds(224, h - 168, 192, 154);
    amplitudeModulationRateSlider->setBounds(240, h - 118, 72, 88);
    amplitudeModulationRateLabel->setBounds(240, h - 138, 72, 16);
    amplitudeModulationDepthSlider->setBounds(328, h - 118, 72, 88);
    amplitudeModulationDepthLabel->setBounds(328, h - 138, 72, 16);
    // Placed by a share of the height, so that it moves along with the growing faders: at a height
    // of 600 the top edge is at 203, rounded from 203.16.
    lockLevelsButton->setBounds(80, juce::roundToInt(lockButtonPosition * static_cast<float>(h)), 22, 22);
    header->setBounds(0, 0, w, ProcessorHeaderComponent::componentHeight);
    // The five switches are 28 wide and touch: their left edges are w - 172, - 144, - 116, - 88
    // and - 60. The last one ends at w - 32, flush with the display's right edge.
    lowCutButton->setBounds(w - 172, 56, 28, 20);
    highCutButton->setBounds(w - 60, 56, 28, 20);
    lowShelfButton->setBounds(w - 144, 56, 28, 20);
    highShelfButton->setBounds(w - 88, 56, 28, 20);
    peakButton->setBounds(w - 116, 56, 28, 20);
    // Starts at x 200, where the level axis ends (156 + 44). The bar runs from y 64 to h - 184 and
    // the axis between its margins from 65 to h - 185, so the two agree to a pixel at each end.
    levelMeter->setBounds(200, 64, 24, h - 248);
}

// Call this before the first change of an edit, and discardUnchangedUndoSnapshot after the last.
// Everything between the two is undone as one step, and an edit that changed nothing leaves no
// step behind.
void ChoralisUI::pushUndoSnapshot()
{
    choralisProcessor.pushUndoSnapshot();
}

void ChoralisUI::discardUnchangedUndoSnapshot()
{
    choralisProcessor.discardUndoSnapshotIfUnchanged();
}

// Taken once when the drag begins, so that a whole drag of a band, with its many bandChanged
// calls, is a single undo step.
void ChoralisUI::dragStarted(CurveEditor*, int, CurvePoint&)
{
    pushUndoSnapshot();
}

void ChoralisUI::dragEnded(CurveEditor*)
{
    discardUnchangedUndoSnapshot();
}

// Limits the value to the parameter's range, writes it and reads back what the parameter made of
// it. The field is both input and result, so the caller's band ends up with the value in force.
void ChoralisUI::writeBandField(int parameterIndex, float& field)
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    processor.getParameterRange(parameterIndex, minimum, maximum);
    // With a range of -12 to 12, a request of 15 becomes 12 and one of -20 becomes -12. A NaN
    // passes unchanged, since both comparisons with it are false; the reading back below then
    // replaces it.
    field = field < minimum ? minimum : std::min(field, maximum);
    processor.setParameterValue(parameterIndex, field, nullptr, true);
    // The parameter rounds to its decimals (and ignores a request that is no number): the display
    // keeps what the engine has.
    field = processor.getParameterValue(parameterIndex);
}

// Turns an edit in the display into parameter writes. The band is corrected in place through the
// reference, so a handle dragged past a limit stays at the limit. The band's type is not written:
// the enable parameter changes through the band switches.
void ChoralisUI::bandChanged(EqualizerCurveEditor*, int id, EqualizerBand& band)
{
    // Bands handed over by updateEqualizerDisplay are the parameters' own values, possibly older than
    // a change the host has made since: writing them back would undo that change.
    if (updatingDisplay || id < 0 || id >= bandCount)
        return;
    const PostEqualizerBand& entry = postEqualizerBandTable[static_cast<std::size_t>(id)];
    const auto write = [this](Index parameterIndex, float& field)
    {
        // Fields the band has no parameter for are left as the display set them.
        if (parameterIndex != PostEqualizerBand::none)
            writeBandField(index(parameterIndex), field);
    };
    write(entry.frequency, band.frequency);
    write(entry.gain, band.gain);
    write(entry.bandWidth, band.bandwidth);
    write(entry.slope, band.slope);
}

// Resets the frequency, gain, bandwidth and slope of the double-clicked band, as far as it has
// them. Its enable parameter is not touched, so a band keeps being on or off.
void ChoralisUI::bandDoubleClicked(EqualizerCurveEditor*, int id)
{
    // Its own step: the clicks before it were plain clicks, whose steps went.
    pushUndoSnapshot();
    if (id >= 0 && id < bandCount)
    {
        const PostEqualizerBand& entry = postEqualizerBandTable[static_cast<std::size_t>(id)];
        for (const Index parameterIndex : {entry.frequency, entry.gain, entry.bandWidth, entry.slope})
            if (parameterIndex != PostEqualizerBand::none)
                processor.resetParameter(index(parameterIndex));
    }
    discardUnchangedUndoSnapshot();
    // The reset went to the parameters and past the display, which has to be given the new values
    // here.
    updateEqualizerDisplay();
}

void ChoralisUI::sliderDragStarted(juce::Slider*)
{
    pushUndoSnapshot();
}

void ChoralisUI::sliderDragEnded(juce::Slider*)
{
    discardUnchangedUndoSnapshot();
}

// Serves the level lock alone. The offset is dry minus effect: with an offset of 4, moving the
// effect fader to -8 sends the dry fader to -4, and moving the dry fader to -12 sends the effect
// fader to -16.
void ChoralisUI::sliderValueChanged(juce::Slider* slider)
{
    if (!lockLevelsButton->getToggleState())
        return;
    // The other fader follows with an asynchronous notification: its own change handling sets its
    // parameter at once, and its listeners (this one among them) hear of it on the next message,
    // when an equal value ends the exchange.
    const double offset = static_cast<double>(levelLockOffset);
    if (slider == effectLevelSlider.get())
        dryLevelSlider->setValue(effectLevelSlider->getValue() + offset, juce::sendNotificationAsync);
    else if (slider == dryLevelSlider.get())
        effectLevelSlider->setValue(dryLevelSlider->getValue() - offset, juce::sendNotificationAsync);
}

// Puts every button click into an undo step of its own. The lock writes no parameter when clicked,
// so its step is dropped again.
void ChoralisUI::buttonClicked(juce::Button* button)
{
    pushUndoSnapshot();
    applyButton(button);
    discardUnchangedUndoSnapshot();
}

void ChoralisUI::applyButton(juce::Button* button)
{
    if (button == bypassDryButton.get() || button == bypassEffectButton.get())
    {
        // A toggle button: the click has already flipped it. On means the path is heard.
        const Index bypass = button == bypassDryButton.get() ? Index::bypassDry : Index::bypassEffect;
        processor.setParameterValue(index(bypass), button->getToggleState() ? 0.0f : 1.0f, nullptr, true);
        return;
    }
    if (button == lockLevelsButton.get())
    {
        // The lock is a state of this editor and not a parameter, so no refresh sets it and the
        // button is flipped by hand.
        lockLevelsButton->setToggleState(!lockLevelsButton->getToggleState(), juce::dontSendNotification);
        // Taken at the moment of the click, so the distance the faders have now is the one kept:
        // dry at -6 and effect at -10 give 4.
        levelLockOffset = static_cast<float>(dryLevelSlider->getValue() - effectLevelSlider->getValue());
        return;
    }
    if (button == equalizerEnabledButton.get())
    {
        // This button still shows the state before the click, so on writes 0 and off writes 1, the
        // reverse of the bypass switches' reading.
        processor.setParameterValue(index(Index::equalizerEnabled), button->getToggleState() ? 0.0f : 1.0f,
                                    nullptr, true);
        return;
    }
    // The position found is the band's row in the table. A button that matches none of the cases
    // changes nothing.
    for (std::size_t band = 0; band < bandButtons.size(); ++band)
        if (button == bandButtons[band])
        {
            // The switch does not flip itself: the refresh after the change sets it from the
            // parameter.
            processor.setParameterValueWithGesture(index(postEqualizerBandTable[band].enable),
                                                   button->getToggleState() ? 0.0f : 1.0f);
            return;
        }
}

} // namespace velk::audio
