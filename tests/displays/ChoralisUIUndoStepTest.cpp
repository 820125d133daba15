// Undo steps of the product editor's controls: an action records a step before it changes anything,
// and a click that changes nothing leaves none.

#include "displays/EqualizerCurveEditor.h"
#include "editor/ProcessorParameterSlider.h"

#include "support/ChoralisEditorFixture.h"
#include "support/MessageDispatch.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

// Copies the parameter values in index order, so two states of the processor can be compared as
// whole vectors with == and !=. The comparison is exact, without a tolerance.
std::vector<float> valuesOf(const velk::audio::BaseAudioProcessor& processor)
{
    std::vector<float> values;
    for (int index = 0; index < processor.getNumParameters(); ++index)
        values.push_back(processor.getParameterValue(index));
    return values;
}

// Converts the handle's current normalised position to display pixels. The result goes stale once
// the handle moves, so callers ask again before each mouse event.
juce::Point<float> handleOf(const EqualizerCurveEditor& display, int id)
{
    const auto point = display.getPoint(id);
    return {display.toPixelX(point.x), display.toPixelY(point.y)};
}

/** A press and release on the knob's or fader's thumb, without movement. */
void plainClick(ProcessorParameterSlider& slider)
{
    SyntheticMouse mouse(slider);
    // On a vertical slider the thumb sits at the pixel of the present value, so the press lands
    // where the value already is. Other sliders are pressed at the centre of their bounds.
    const juce::Point<float> thumb = slider.isVertical()
                                         ? juce::Point<float>(static_cast<float>(slider.getWidth()) / 2.0f,
                                                              slider.getPositionOfValue(slider.getValue()))
                                         : slider.getLocalBounds().getCentre().toFloat();
    mouse.click(thumb);
}

void doubleClick(ProcessorParameterSlider& slider)
{
    SyntheticMouse mouse(slider);
    const juce::Point<float> centre = slider.getLocalBounds().getCentre().toFloat();
    mouse.click(centre);
    // The second press carries a click count of 2, and the double click follows its release, the
    // order in which JUCE delivers them. The plain presses before it must add no step of their
    // own.
    mouse.down(centre, {}, 2);
    mouse.up(centre);
    mouse.doubleClick(centre);
}

// Runs each row on its own fixture and checks two things separately: how many undo steps the
// action left, and whether a parameter value differs afterwards.
TEST(ChoralisUIUndoSteps, AClickThatChangesNothingLeavesNoStepAndAChangeLeavesOne)
{
    struct Case
    {
        const char* name;
        std::function<void(ChoralisEditorFixture&)> action;
        std::size_t undoSteps;
        bool changes;
    };
    // Looks the control up when the action runs, because no fixture exists yet while the table is
    // built.
    const auto slider = [](ChoralisEditorFixture& fixture, const char* name) -> ProcessorParameterSlider&
    { return fixture.child<ProcessorParameterSlider>(name); };
    const Case cases[] = {
        {"a plain click on a knob", [&](auto& f) { plainClick(slider(f, "VoiceCount")); }, 0, false},
        {"a plain click on a fader", [&](auto& f) { plainClick(slider(f, "DryLevel")); }, 0, false},
        {"a plain click on an equaliser handle",
         [](auto& f)
         {
             auto& display = f.editor().getEqualizerEditor();
             SyntheticMouse(display).click(handleOf(display, 2));
         },
         0, false},
        {"the padlock between the faders", [](auto& f) { click(f, "lockLevelsButton"); }, 0, false},
        {"a double click on a knob away from its default: one step for the reset",
         [&](auto& f) { doubleClick(slider(f, "FrequencyModulationRate")); }, 1, true},
        {"a double click on a knob at its default", [&](auto& f) { doubleClick(slider(f, "VoiceCount")); }, 0,
         false},
        {"a double click on a moved equaliser handle: one step for the reset",
         [](auto& f)
         {
             auto& display = f.editor().getEqualizerEditor();
             SyntheticMouse mouse(display);
             // Two clicks precede the double click as with a real mouse. The expected count of 1
             // therefore also shows that neither click left a step.
             mouse.click(handleOf(display, 2));
             mouse.click(handleOf(display, 2));
             mouse.doubleClick(handleOf(display, 2));
         },
         1, true},
        {"a switch", [](auto& f) { click(f, "BypassDry"); }, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ChoralisEditorFixture fixture;
        // Away from the defaults that a double click returns to; the peak band in use.
        setFromHost(fixture.processor, {{3, 4.0f}, {9, 1.0f}, {24, 1.0f}, {29, 2.0f}});
        // Taken after the host's values are set, so the preparation does not count as a change
        // made by the action.
        const std::vector<float> before = valuesOf(fixture.processor);
        const Recording recording = record(fixture, [&] { c.action(fixture); });
        EXPECT_EQ(recording.undoSteps, c.undoSteps);
        EXPECT_EQ(valuesOf(fixture.processor) != before, c.changes);
    }
}

TEST(ChoralisUIUndoSteps, PlainClicksNeitherAddStepsToUndoNorForgetTheStepsToRedo)
{
    ChoralisEditorFixture fixture;
    auto& voices = fixture.child<ProcessorParameterSlider>("VoiceCount");
    auto& dry = fixture.child<ProcessorParameterSlider>("DryLevel");
    const std::vector<float> start = valuesOf(fixture.processor);

    // Two plain clicks, then one real change: one press of undo goes back to the start.
    plainClick(voices);
    plainClick(dry);
    click(fixture, "BypassEffect");
    dispatchPendingMessages();
    // Stops here if the switch changed nothing, since the comparison after the undo would then
    // pass without proving anything.
    ASSERT_NE(valuesOf(fixture.processor), start);
    fixture.processor.undo();
    EXPECT_EQ(valuesOf(fixture.processor), start);
    // Had the two plain clicks left steps as well, two of three would remain after one undo.
    EXPECT_EQ(fixture.processor.getUndoDepth(), 0u);

    // A plain click after the undo keeps the change to redo.
    plainClick(voices);
    // A new step recorded by the click would discard the redo history, and the values would stay
    // equal to the start.
    fixture.processor.redo();
    EXPECT_NE(valuesOf(fixture.processor), start) << "the switch is off again";
}

} // namespace
