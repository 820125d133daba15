// The product editor's layout, the configuration of its controls and what each control does to the
// chorus's parameters, driven as the framework drives them (clicks, drags, messages).

#include "displays/Axis.h"
#include "displays/LevelMeter.h"
#include "editor/IconButton.h"
#include "editor/ProcessorHeaderComponent.h"
#include "editor/ProcessorParameterSlider.h"

#include "support/ChoralisEditorFixture.h"
#include "support/MessageDispatch.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{

using velk::audio::ChoralisUI;
using Rect = juce::Rectangle<int>;

// The expected bounds of one child, relative to the editor, at two sizes that differ by 100 pixels
// each way. Comparing the two rectangles shows how a control follows the editor: the faders grow
// taller, the lower knobs move down by 100, and the equaliser display grows both ways.
struct Placement
{
    const char* name;
    Rect first;    // at 720 x 440
    Rect enlarged; // at 820 x 540
};

// In the order the editor adds them (their z-order).
const Placement placements[] = {
    {"levelAxis", {156, 48, 44, 224}, {156, 48, 44, 324}},
    {"frequencyModulationGroup", {16, 272, 192, 154}, {16, 372, 192, 154}},
    {"EffectLevel", {88, 88, 80, 160}, {88, 88, 80, 260}},
    {"effectLevelLabel", {92, 56, 80, 32}, {92, 56, 80, 32}},
    {"FrequencyModulationRate", {32, 324, 72, 88}, {32, 424, 72, 88}},
    {"frequencyModulationRateLabel", {32, 304, 72, 16}, {32, 404, 72, 16}},
    {"FrequencyModulationDepth", {120, 324, 72, 88}, {120, 424, 72, 88}},
    {"frequencyModulationDepthLabel", {120, 304, 72, 16}, {120, 404, 72, 16}},
    {"PreDelay", {616, 322, 88, 88}, {616, 422, 88, 88}},
    {"preDelayLabel", {616, 290, 88, 32}, {616, 390, 88, 32}},
    {"StereoSpread", {528, 322, 88, 88}, {528, 422, 88, 88}},
    {"stereoSpreadLabel", {528, 290, 88, 32}, {528, 390, 88, 32}},
    {"DryLevel", {14, 88, 80, 160}, {14, 88, 80, 260}},
    {"dryLevelLabel", {16, 56, 80, 32}, {16, 56, 80, 32}},
    {"gainAxis", {228, 60, 36, 193}, {228, 60, 36, 293}},
    {"eqFrequencyAxis", {248, 236, 457, 40}, {248, 336, 557, 40}},
    {"equalizerEditor", {264, 76, 424, 160}, {264, 76, 524, 260}},
    {"VoiceCount", {439, 322, 88, 88}, {439, 422, 88, 88}},
    {"voiceCountLabel", {440, 290, 88, 32}, {440, 390, 88, 32}},
    {"BypassDry", {8, 226, 24, 24}, {8, 326, 24, 24}},
    {"BypassEffect", {82, 226, 24, 24}, {82, 326, 24, 24}},
    {"amplitudeModulationGroup", {224, 272, 192, 154}, {224, 372, 192, 154}},
    {"AmplitudeModulationRate", {240, 322, 72, 88}, {240, 422, 72, 88}},
    {"amplitudeModulationRateLabel", {240, 302, 72, 16}, {240, 402, 72, 16}},
    {"AmplitudeModulationDepth", {328, 322, 72, 88}, {328, 422, 72, 88}},
    {"amplitudeModulationDepthLabel", {328, 302, 72, 16}, {328, 402, 72, 16}},
    {"lockLevelsButton", {80, 149, 22, 22}, {80, 183, 22, 22}},
    {"header", {0, 0, 720, 48}, {0, 0, 820, 48}},
    {"EQ Low Cut Enable", {548, 56, 28, 20}, {648, 56, 28, 20}},
    {"EQ High Cut Enable", {660, 56, 28, 20}, {760, 56, 28, 20}},
    {"EQ Low Shelf Enable", {576, 56, 28, 20}, {676, 56, 28, 20}},
    {"EQ High Shelf Enable", {632, 56, 28, 20}, {732, 56, 28, 20}},
    {"EQ Peak Enable", {604, 56, 28, 20}, {704, 56, 28, 20}},
    {"EqualizerEnabled", {264, 56, 28, 20}, {264, 56, 28, 20}},
    {"eqLabel", {293, 54, 243, 24}, {293, 54, 243, 24}},
    {"levelMeter", {200, 64, 24, 192}, {200, 64, 24, 292}},
};

TEST(ChoralisUILayout, PlacesEveryChildAtTheFirstSizeAndEnlarged)
{
    ChoralisEditorFixture fixture;
    auto& editor = fixture.editor();
    // The first rectangles in the table hold for this size alone, so a different one ends the test
    // here instead of failing on child after child.
    ASSERT_EQ(editor.getWidth(), 720);
    ASSERT_EQ(editor.getHeight(), 440);

    // Besides the editor base's resize corner and tooltip window, the 36 children in their order.
    std::vector<std::string> names;
    // The base class's own two children are recognised by type, so the comparison does not depend
    // on their names or on where they stand among the others.
    for (auto* child : editor.getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*>(child) == nullptr &&
            dynamic_cast<juce::TooltipWindow*>(child) == nullptr)
            names.push_back(child->getName().toStdString());
    std::vector<std::string> expected;
    for (const auto& placement : placements)
        expected.push_back(placement.name);
    // Comparing whole vectors checks the order as well as the names. A child added, removed or
    // moved in the z-order fails here, and the table must then be changed in the same place.
    EXPECT_EQ(names, expected);

    for (const auto& placement : placements)
        EXPECT_EQ(fixture.child(placement.name).getBounds(), placement.first) << placement.name;

    // The framework lays out the children within setSize, so the bounds can be read at once
    // without dispatching messages.
    editor.setSize(820, 540);
    for (const auto& placement : placements)
        EXPECT_EQ(fixture.child(placement.name).getBounds(), placement.enlarged) << placement.name;

    // The first size is the smallest.
    editor.setInt(velk::audio::ProcessorUI::widthKey, 500, true);
    // Both stored values now lie below the first size, 500 under 720 and 400 under 440, and the
    // editor has to stop at the minimum in each direction.
    editor.setInt(velk::audio::ProcessorUI::heightKey, 400, true);
    EXPECT_EQ(editor.getBounds(), Rect(0, 0, 720, 440));
    // Back from 183 at the enlarged size: the children were laid out again when the editor shrank.
    EXPECT_EQ(fixture.child("lockLevelsButton").getY(), 149);
}

TEST(ChoralisUIControls, AreConfiguredAndBoundToTheirParameters)
{
    // The rate matters further down: the meter must report 48000 and the frequency axis must end
    // at half of it, 24000.
    ChoralisEditorFixture fixture(48000.0);

    // What one slider must look like after it is bound to its parameter. A fader is a vertical
    // linear slider with a narrower text box; the others are rotary and turned by vertical drags.
    struct Knob
    {
        const char* name;
        int index;
        bool fader;
        // A skew below 1 gives the low values more of the travel. With 0.5 on a range of 0.5 to
        // 10, the middle of the travel is 0.5 + 9.5 * 0.5^2 = 2.875 rather than 5.25.
        double skew;
        double minimum, maximum, interval, defaultValue;
        const char* tooltip;
    };
    const Knob knobs[] = {
        {"VoiceCount", 0, false, 1.0, 1, 6, 1, 4, "The number of voices in the ensemble"},
        {"DryLevel", 1, true, 1.0, -48, 18, 0.1, 0, "The amount of dry signal in the output mix in dB."},
        {"EffectLevel", 2, true, 1.0, -48, 18, 0.1, 0, "The amount of effect in the output mix in dB."},
        {"FrequencyModulationRate", 3, false, 0.5, 0.5, 10, 0.01, 1,
         "The frequency modulation rate in Hertz"},
        {"FrequencyModulationDepth", 4, false, 0.7, 0, 100, 0.1, 20,
         "The frequency modulation depth in percent"},
        {"AmplitudeModulationRate", 5, false, 0.5, 0.5, 10, 0.01, 1,
         "The amplitude modulation rate in Hertz"},
        {"AmplitudeModulationDepth", 6, false, 0.7, 0, 100, 0.1, 50,
         "The amplitude modulation depth in percent"},
        {"PreDelay", 7, false, 0.4, 0, 500, 0.1, 0, "The pre-delay in milliseconds"},
        {"StereoSpread", 8, false, 1.0, 0, 100, 0.1, 100, "The stereo width in percent (0% = mono)"},
    };
    for (const Knob& k : knobs)
    {
        SCOPED_TRACE(k.name);
        auto& slider = fixture.child<ProcessorParameterSlider>(k.name);
        EXPECT_EQ(slider.getParameterIndex(), k.index);
        EXPECT_EQ(slider.getSliderStyle(),
                  k.fader ? juce::Slider::LinearVertical : juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ(slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE(slider.isTextBoxEditable());
        EXPECT_EQ(slider.getTextBoxWidth(), k.fader ? 46 : 60);
        EXPECT_EQ(slider.getTextBoxHeight(), 20);
        EXPECT_NEAR(slider.getSkewFactor(), k.skew, 1e-9) << "the binding keeps the skew";
        // The limits are compared exactly because values such as -48, 0.5 and 500 have no rounding
        // error as floats. An interval of 0.1 does, about 1.5e-9 after conversion to double, so
        // the interval is compared with a tolerance.
        EXPECT_EQ(slider.getMinimum(), k.minimum);
        EXPECT_EQ(slider.getMaximum(), k.maximum);
        EXPECT_NEAR(slider.getInterval(), k.interval, 1e-6);
        EXPECT_NEAR(slider.getDoubleClickReturnValue(), k.defaultValue, 1e-6);
        // Nothing has set a parameter in this fixture yet, so the slider must already show the
        // default it returns to on a double click.
        EXPECT_NEAR(slider.getValue(), k.defaultValue, 1e-6);
        EXPECT_EQ(slider.getTooltip(), k.tooltip);
    }

    struct Caption
    {
        const char* name;
        const char* text;
    };
    // The captions with a line break belong to labels 32 pixels high, which hold two lines of the
    // 13 pixel font; the labels of the modulation knobs are 16 high and take one.
    for (const Caption& c :
         {Caption{"effectLevelLabel", "Effect\nlevel (dB)"}, Caption{"dryLevelLabel", "Dry level\n(dB)"},
          Caption{"frequencyModulationRateLabel", "Rate (Hz)"},
          Caption{"amplitudeModulationDepthLabel", "Depth (%)"}, Caption{"preDelayLabel", "Pre-delay\n(ms)"},
          Caption{"voiceCountLabel", "Voice count\n(#)"}, Caption{"stereoSpreadLabel", "Stereo\nspread (%)"},
          Caption{"eqLabel", "EQUALIZER"}})
    {
        SCOPED_TRACE(c.name);
        auto& label = fixture.child<juce::Label>(c.name);
        EXPECT_EQ(label.getText(), c.text);
        EXPECT_EQ(label.getFont().getHeight(), 13.0f);
        EXPECT_FALSE(label.isEditableOnSingleClick() || label.isEditableOnDoubleClick());
        // The equaliser's caption is the one title among these labels: bold and set to the left,
        // where the others are plain and centred over their control.
        const bool isTitle = juce::String(c.name) == "eqLabel";
        EXPECT_EQ(label.getFont().isBold(), isTitle);
        EXPECT_EQ(label.getJustificationType(),
                  isTitle ? juce::Justification::centredLeft : juce::Justification::centred);
    }

    struct Switch
    {
        const char* name;
        const char* text;
        int edges;
        const char* tooltip;
    };
    using Edge = juce::Button::ConnectedEdgeFlags;
    // The five band switches form one strip, so the inner three join a neighbour on both sides and
    // the outer two on one. The bottom edge is joined because the switches end at 56 + 20 = 76,
    // where the equaliser display begins.
    const int sides = Edge::ConnectedOnLeft | Edge::ConnectedOnRight;
    for (const Switch& s :
         {Switch{"EQ Low Cut Enable", "LC", Edge::ConnectedOnRight | Edge::ConnectedOnBottom,
                 "Low cut filter"},
          Switch{"EQ Low Shelf Enable", "LS", sides | Edge::ConnectedOnBottom, "Low shelf filter"},
          Switch{"EQ Peak Enable", "P", sides | Edge::ConnectedOnBottom, "Peak filter"},
          Switch{"EQ High Shelf Enable", "HS", sides | Edge::ConnectedOnBottom, "High shelf filter"},
          Switch{"EQ High Cut Enable", "HC", Edge::ConnectedOnLeft | Edge::ConnectedOnBottom,
                 "High cut filter"},
          Switch{"EqualizerEnabled", "EQ", Edge::ConnectedOnBottom, "Switch the equalizer on or off"},
          Switch{"lockLevelsButton", "L", 0,
                 "Activate this to lock the relationship between the dry and the effect level."}})
    {
        SCOPED_TRACE(s.name);
        auto& button = fixture.child<IconButton>(s.name);
        EXPECT_EQ(button.getButtonText(), s.text);
        EXPECT_EQ(button.getConnectedEdgeFlags(), s.edges);
        EXPECT_EQ(button.getTooltip(), s.tooltip);
        // A click does not flip these buttons by itself. Their state has to come from elsewhere,
        // for the switches with a parameter from its value, unlike the two bypass toggles below.
        EXPECT_FALSE(button.getClickingTogglesState());
        EXPECT_GT(button.getIdealWidth(20), 0) << "a drawing or a glyph";
    }
    for (const char* name : {"BypassDry", "BypassEffect"})
    {
        auto& toggle = fixture.child<juce::ToggleButton>(name);
        EXPECT_TRUE(toggle.getButtonText().isEmpty());
        EXPECT_TRUE(toggle.getClickingTogglesState());
        // The toggles show the opposite of their parameter: a bypass at 0 is a toggle that is on.
        EXPECT_TRUE(toggle.getToggleState()) << name << ": the path is heard";
    }

    // The meter: compact, sample peak on the digital full scale from -60 dB, prepared for the output.
    auto& meter = fixture.child<LevelMeter>("levelMeter");
    EXPECT_TRUE(meter.isCompact());
    EXPECT_FALSE(meter.getSettingsButton().isVisible());
    EXPECT_EQ(meter.getOversampling(), 1);
    EXPECT_EQ(meter.getMeterMode(), LevelMeterModes::DigitalFullScale);
    EXPECT_EQ(meter.getScaleThreshold(), -60.0f);
    EXPECT_EQ(meter.getScaleMinimum(), -60.0f);
    EXPECT_EQ(meter.findColour(LevelMeter::backgroundColourId), juce::Colour(0x1000000a));
    EXPECT_EQ(meter.getFormat().getNumChannels(), 2);
    EXPECT_EQ(meter.getSampleRate(), 48000.0);

    auto& levelAxis = fixture.child<Axis>("levelAxis");
    // The same span as the meter's scale above; if one changes without the other, the ticks no
    // longer match the bars.
    EXPECT_EQ(levelAxis.getRange().min, -60.0);
    EXPECT_EQ(levelAxis.getRange().max, 0.0);
    auto& gainAxis = fixture.child<Axis>("gainAxis");
    EXPECT_EQ(gainAxis.getRange().min, -12.0);
    EXPECT_EQ(gainAxis.getRange().max, 12.0);
    // front() and back() on an empty list are undefined, so the test must stop here if there are
    // no ticks.
    ASSERT_FALSE(gainAxis.getTicks().empty());
    EXPECT_EQ(gainAxis.getTicks().front().label, "-12");
    EXPECT_EQ(gainAxis.getTicks().back().label, "12");
    auto& frequencyAxis = fixture.child<Axis>("eqFrequencyAxis");
    EXPECT_EQ(frequencyAxis.getSide(), Axis::bottomSide);
    EXPECT_EQ(frequencyAxis.getRange().min, 20.0);
    EXPECT_EQ(frequencyAxis.getRange().max, 24000.0);

    auto& header = fixture.child<ProcessorHeaderComponent>("header");
    EXPECT_EQ(header.getTitle(), "Choralis");
}

TEST(ChoralisUIBindings, EachSwitchSetsItsParameterAndFollowsIt)
{
    // One click on one switch and what must follow. The band switches wrap their change in a begin
    // and an end, the two bypasses and the equaliser switch send the change alone, and the lock
    // sends nothing.
    struct Case
    {
        const char* name;
        std::vector<std::string> events; // the processor's notifications
        bool stateAfter;                 // the switch's state once the editor has refreshed
        std::size_t undoSteps = 1;       // per click
    };
    // The states follow from the defaults: the bypasses start at 0, so a click writes 1 and the
    // toggle goes off. Four bands start on and are switched off, while the peak band and the
    // equaliser start off and are switched on.
    const Case cases[] = {
        {"BypassDry", {"changed 20 1"}, false},
        {"BypassEffect", {"changed 21 1"}, false},
        {"EqualizerEnabled", {"changed 9 1"}, true},
        {"EQ Low Cut Enable", {"begin 22", "changed 22 0", "end 22"}, false},
        {"EQ Low Shelf Enable", {"begin 23", "changed 23 0", "end 23"}, false},
        {"EQ Peak Enable", {"begin 24", "changed 24 1", "end 24"}, true},
        {"EQ High Shelf Enable", {"begin 25", "changed 25 0", "end 25"}, false},
        {"EQ High Cut Enable", {"begin 26", "changed 26 0", "end 26"}, false},
        {"lockLevelsButton", {}, true, 0}, // the lock is no setting: nothing to undo
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each switch keeps the defaults, and with them the expected values,
        // independent of the order of the table.
        ChoralisEditorFixture fixture;
        auto& button = fixture.child<juce::Button>(c.name);
        // Without this check a switch that ignored the click could pass by standing in the
        // expected state from the start.
        EXPECT_NE(button.getToggleState(), c.stateAfter);
        const Recording recording = record(fixture, [&] { click(fixture, c.name); });
        EXPECT_EQ(recording.events, c.events);
        EXPECT_EQ(recording.undoSteps, c.undoSteps);
        EXPECT_EQ(button.getToggleState(), c.stateAfter);

        // And back, by the same path.
        const Recording back = record(fixture, [&] { click(fixture, c.name); });
        // The numbers of events are compared, not their texts, because the values are reversed:
        // "changed 20 1" is now "changed 20 0".
        EXPECT_EQ(back.events.size(), c.events.size());
        EXPECT_EQ(back.undoSteps, c.undoSteps);
        EXPECT_NE(button.getToggleState(), c.stateAfter);
    }
}

TEST(ChoralisUIBindings, SwitchesFollowTheirParametersWhateverSetsThem)
{
    ChoralisEditorFixture fixture;
    int host = 0;
    // Each parameter is flipped from its default whatever that is, so the states expected below
    // are the opposite of those at the start.
    for (const int index : {9, 20, 21, 22, 23, 24, 25, 26})
        fixture.processor.setParameterValue(
            index, fixture.processor.getParameterValue(index) > 0.5f ? 0.0f : 1.0f, &host, true);
    // The switches refresh when messages are dispatched; read before this, they could still show
    // the old states.
    dispatchPendingMessages();
    EXPECT_TRUE(fixture.child<juce::Button>("EqualizerEnabled").getToggleState());
    EXPECT_FALSE(fixture.child<juce::Button>("BypassDry").getToggleState());
    EXPECT_FALSE(fixture.child<juce::Button>("BypassEffect").getToggleState());
    EXPECT_FALSE(fixture.child<juce::Button>("EQ Low Cut Enable").getToggleState());
    EXPECT_FALSE(fixture.child<juce::Button>("EQ Low Shelf Enable").getToggleState());
    EXPECT_TRUE(fixture.child<juce::Button>("EQ Peak Enable").getToggleState());
    EXPECT_FALSE(fixture.child<juce::Button>("EQ High Shelf Enable").getToggleState());
    EXPECT_FALSE(fixture.child<juce::Button>("EQ High Cut Enable").getToggleState());
    EXPECT_FALSE(fixture.child<juce::Button>("lockLevelsButton").getToggleState()) << "no parameter";
}

TEST(ChoralisUIBindings, EachKnobAndFaderWritesItsDragInsideOneGestureAfterAnUndoStep)
{
    const std::pair<const char*, int> controls[] = {
        {"VoiceCount", 0},
        {"DryLevel", 1},
        {"EffectLevel", 2},
        {"FrequencyModulationRate", 3},
        {"FrequencyModulationDepth", 4},
        {"AmplitudeModulationRate", 5},
        {"AmplitudeModulationDepth", 6},
        {"PreDelay", 7},
        {"StereoSpread", 8},
    };
    for (const auto& [name, index] : controls)
    {
        SCOPED_TRACE(name);
        ChoralisEditorFixture fixture;
        auto& slider = fixture.child<ProcessorParameterSlider>(name);
        // A quarter up the range, so that there is room upwards.
        float minimum = 0.0f;
        float maximum = 0.0f;
        fixture.processor.getParameterRange(index, minimum, maximum);
        int host = 0;
        // A quarter of the range as a value, not of the slider's travel: -48 + 0.25 * 66 = -31.5
        // dB for the dry level and 125 ms for the pre-delay.
        fixture.processor.setParameterValue(index, minimum + 0.25f * (maximum - minimum), &host, true);
        dispatchPendingMessages();
        // Read after the dispatch, when the slider has taken over the new value; otherwise the
        // comparison at the end would be against the default.
        const double before = slider.getValue();
        const Recording recording = record(fixture,
                                           [&]
                                           {
                                               // Down in the control's upper half, then further up:
                                               // every control ends above where it started.
                                               SyntheticMouse mouse(slider);
                                               const float x = static_cast<float>(slider.getWidth()) / 2.0f;
                                               // 30 pixels down lies above the text box also on the
                                               // lowest controls, which are 88 high with the box in
                                               // their last 20. The drag then goes 70 pixels up and
                                               // leaves the control, which must not end the
                                               // gesture.
                                               mouse.down({x, 30.0f});
                                               mouse.drag({x, 10.0f});
                                               mouse.drag({x, -40.0f});
                                               mouse.up({x, -40.0f});
                                           });
        const std::string id = std::to_string(index);
        EXPECT_EQ(recording.count("begin " + id), 1);
        EXPECT_EQ(recording.count("end " + id), 1);
        // The space after the index keeps 1 from also matching 10 and higher. The number of
        // changes is left open, since two drag steps may produce one or several.
        EXPECT_GE(recording.count("changed " + id + " "), 1);
        // All changes plus one begin and one end: three changes make five events. An event of
        // another kind, or a begin or end for another parameter, breaks the sum.
        EXPECT_EQ(recording.events.size(), static_cast<std::size_t>(recording.count("changed ") + 2))
            << "no other parameter moves";
        // One step for the whole drag, so a single undo takes back the gesture and not its last
        // movement.
        EXPECT_EQ(recording.undoSteps, 1u);
        EXPECT_GT(slider.getValue(), before);
        // The parameter is a float and the slider's value a double, so the latter is narrowed
        // before the two are compared.
        EXPECT_FLOAT_EQ(fixture.processor.getParameterValue(index), static_cast<float>(slider.getValue()));
        EXPECT_FALSE(slider.isGestureOpen());
    }
}

TEST(ChoralisUIBindings, KnobsShowParameterChangesWithoutWritingThemBack)
{
    ChoralisEditorFixture fixture;
    const Recording recording = record(fixture,
                                       [&]
                                       {
                                           int host = 0;
                                           // A non-null source stands for a host as the origin of
                                           // the change, as opposed to the slider itself.
                                           fixture.processor.setParameterValue(7, 123.4f, &host, true);
                                           fixture.processor.setParameterValue(0, 2.0f, &host, true);
                                       });
    // Exactly the two changes made above, in their order. A slider that wrote its value back would
    // add events here or an undo step below.
    EXPECT_EQ(recording.events, (std::vector<std::string>{"changed 7 123.4", "changed 0 2"}));
    EXPECT_EQ(recording.undoSteps, 0u);
    // 123.4 has no exact float form; the parameter's value differs from the double by about
    // 1.5e-6, which the tolerance allows. The voice count of 2 is exact and needs none.
    EXPECT_NEAR(fixture.child<juce::Slider>("PreDelay").getValue(), 123.4, 1e-4);
    EXPECT_EQ(fixture.child<juce::Slider>("VoiceCount").getValue(), 2.0);
}

} // namespace
