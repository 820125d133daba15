// The equaliser display of the product editor: its five bands come from the chorus's parameters, and
// its handles set them; a refresh writes nothing back.

#include "displays/Axis.h"

#include "support/ChoralisEditorFixture.h"
#include "support/MessageDispatch.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{

using Type = EqualizerBandType;

/** Where a band's handle is, in the display's pixels. */
juce::Point<float> handleOf(const EqualizerCurveEditor& display, int id)
{
    // getPoint answers in fractions of the display, with x on a logarithmic frequency scale, so
    // both coordinates still have to be turned into pixels.
    const auto point = display.getPoint(id);
    return {display.toPixelX(point.x), display.toPixelY(point.y)};
}

// Plays a whole drag as press, halfway move, final move and release. The start is read from the
// display before the press, so each call begins where the handle stands now, not where an earlier
// drag aimed.
void dragHandle(EqualizerCurveEditor& display, int id, juce::Point<float> to)
{
    SyntheticMouse mouse(display);
    const auto from = handleOf(display, id);
    mouse.down(from);
    mouse.drag(from + (to - from) * 0.5f);
    mouse.drag(to);
    mouse.up(to);
}

TEST(ChoralisUIEqualizer, ShowsTheBandsOfTheParametersInTheirColoursOrGreyWhenOff)
{
    ChoralisEditorFixture fixture;
    // Pairs of parameter index and value. With 25 at 0, band 3 is expected as off while still
    // showing its 6000 Hz and -3 dB; its slope of 12 is not in this list, so it comes from a
    // parameter left as it was.
    setFromHost(fixture.processor, {{9, 1.0f},
                                    {24, 1.0f},
                                    {25, 0.0f},
                                    {10, 40.0f},
                                    {11, 18.0f},
                                    {12, 160.0f},
                                    {13, 4.0f},
                                    {14, 6.0f},
                                    {27, 1200.0f},
                                    {28, -6.0f},
                                    {29, 1.5f},
                                    {30, 24.0f},
                                    {15, 6000.0f},
                                    {16, -3.0f},
                                    {18, 16000.0f},
                                    {19, 36.0f}});

    struct Expected
    {
        Type type;
        float frequency, gain, bandwidth, slope, hue;
    };
    // Indexed by band id. The hue grows by 0.2 per band, and fields that a kind of band takes from
    // no parameter hold fixed values, such as gain 0 for the two pass filters and bandwidth 1 for
    // all but the peak.
    const Expected expected[] = {
        {Type::highPass, 40.0f, 0.0f, 1.0f, 18.0f, 0.0f},   {Type::lowShelf, 160.0f, 4.0f, 1.0f, 6.0f, 0.2f},
        {Type::peak, 1200.0f, -6.0f, 1.5f, 24.0f, 0.4f},    {Type::off, 6000.0f, -3.0f, 1.0f, 12.0f, 0.6f},
        {Type::lowPass, 16000.0f, 0.0f, 1.0f, 36.0f, 0.8f},
    };
    auto& display = fixture.editor().getEqualizerEditor();
    for (int id = 0; id < 5; ++id)
    {
        SCOPED_TRACE(id);
        const auto& e = expected[id];
        const EqualizerBand band = display.getBand(id);
        EXPECT_EQ(band.type, e.type);
        EXPECT_FLOAT_EQ(band.frequency, e.frequency);
        EXPECT_FLOAT_EQ(band.gain, e.gain);
        EXPECT_FLOAT_EQ(band.bandwidth, e.bandwidth);
        EXPECT_FLOAT_EQ(band.slope, e.slope);
        EXPECT_EQ(band.resonance, 0.0f);
        EXPECT_EQ(band.channel, EqualizerBandChannel::both);
        EXPECT_FALSE(band.solo || band.bypassed || band.slopeFixed);
        // The cast picks the JUCE constructor with an 8-bit alpha; a plain int 255 would fit that
        // one and the float alpha equally well and not compile.
        EXPECT_EQ(band.colour, juce::Colour(e.hue, 1.0f, 1.0f, static_cast<juce::uint8>(255)));
    }
    EXPECT_EQ(display.findColour(EqualizerCurveEditor::curveColourId), juce::Colour(0x264682b4));

    // Parameter 9 switches the colours only: at 0 every band and the curve turn grey, the curve
    // keeping its alpha of 0x26, while the band types stay as they were.
    setFromHost(fixture.processor, {{9, 0.0f}});
    for (int id = 0; id < 5; ++id)
    {
        EXPECT_EQ(display.getBand(id).colour, juce::Colour(0xff808080)) << id;
        EXPECT_EQ(display.getBand(id).type, expected[id].type) << id << " keeps its kind";
    }
    EXPECT_EQ(display.findColour(EqualizerCurveEditor::curveColourId), juce::Colour(0x26808080));
}

TEST(ChoralisUIEqualizer, HandleDragsSetTheBandWithoutAGestureAndShowWhatTheEngineStored)
{
    ChoralisEditorFixture fixture(48000.0);
    setFromHost(fixture.processor, {{9, 1.0f}, {24, 1.0f}});
    auto& display = fixture.editor().getEqualizerEditor();

    const Recording drag =
        record(fixture,
               [&]
               {
                   const auto from = handleOf(display, 2);
                   // Right and up, so both frequency and gain rise. The uneven pixel offsets lead
                   // to values that need not lie on a parameter step, which is what makes the
                   // comparison with the stored values telling.
                   dragHandle(display, 2, from + juce::Point<float>(37.3f, -21.7f));
                   // Before any refresh: the display holds the stored values.
                   EXPECT_EQ(display.getBand(2).frequency, fixture.processor.getParameterValue(27));
                   EXPECT_EQ(display.getBand(2).gain, fixture.processor.getParameterValue(28));
               });
    EXPECT_EQ(drag.undoSteps, 1u);
    EXPECT_EQ(drag.count("begin"), 0);
    EXPECT_EQ(drag.count("end"), 0);
    // The blank after the index ends the number, so a longer index that starts with 27 would not
    // be counted.
    EXPECT_GE(drag.count("changed 27 "), 1);
    EXPECT_GE(drag.count("changed 28 "), 1);
    // The two counts add up to all events, so the drag touched no other parameter of the band,
    // such as its bandwidth (29) or slope (30).
    EXPECT_EQ(drag.events.size(),
              static_cast<std::size_t>(drag.count("changed 27 ") + drag.count("changed 28 ")));
    EXPECT_GT(fixture.processor.getParameterValue(27), 500.0f);
    EXPECT_GT(fixture.processor.getParameterValue(28), 0.0f);

    // A move of the gain by less than the parameter's resolution (0.05 dB) changes no parameter: the
    // handle stays with the engine instead of drifting away from it, however many such steps follow.
    const float gain = fixture.processor.getParameterValue(28);
    // Each round starts from the handle's present place. If the display kept the unrounded gain,
    // the 0.2 pixel steps would add up over the rounds and finally change the parameter.
    for (int step = 0; step < 3; ++step)
        dragHandle(display, 2, handleOf(display, 2) + juce::Point<float>(4.0f, 0.2f));
    EXPECT_EQ(fixture.processor.getParameterValue(28), gain);
    EXPECT_EQ(display.getBand(2).gain, gain);
    EXPECT_EQ(display.getBand(2).frequency, fixture.processor.getParameterValue(27));

    // Beyond the parameter's range (the display reaches 24 kHz, the high cut 20 kHz): the band stops
    // at its end, and so does the handle.
    const Recording beyond =
        record(fixture,
               [&]
               {
                   const auto from = handleOf(display, 4);
                   // The target lies 40 pixels past the right edge, at the handle's own height, so
                   // only the frequency is pushed against its limit.
                   dragHandle(display, 4, {static_cast<float>(display.getWidth()) + 40.0f, from.y});
               });
    EXPECT_EQ(fixture.processor.getParameterValue(18), 20000.0f);
    EXPECT_EQ(display.getBand(4).frequency, 20000.0f);
    // The handle's expected place on the logarithmic axis from 20 Hz to 24 kHz: log10(1000) /
    // log10(1200) = 3 / 3.079, about 0.974, so it stops short of the right edge.
    const float x = std::log10(20000.0f / 20.0f) / std::log10(24000.0f / 20.0f);
    EXPECT_NEAR(display.getPoint(4).x, x, 1e-4);
    EXPECT_EQ(beyond.count("begin"), 0);
}

TEST(ChoralisUIEqualizer, WheelStepsWriteWithoutAnUndoStepAndDoubleClicksResetTheBandInGestures)
{
    ChoralisEditorFixture fixture(48000.0);
    setFromHost(fixture.processor,
                {{9, 1.0f}, {24, 1.0f}, {27, 1200.0f}, {28, 6.0f}, {29, 1.5f}, {30, 24.0f}});
    auto& display = fixture.editor().getEqualizerEditor();
    SyntheticMouse mouse(display);
    mouse.click(handleOf(display, 2)); // selects the peak
    dispatchPendingMessages();
    // Stops the test on failure, since the steps below rely on the peak being the selected band.
    ASSERT_EQ(display.getSelectedBand(), 2);

    // One wheel step takes the bandwidth from 1.5 to 2. It arrives as a bare change, with no begin
    // or end around it and no undo step.
    const Recording wheel = record(fixture, [&] { mouse.wheel(handleOf(display, 2), 0.0f, 1.0f); });
    EXPECT_EQ(wheel.undoSteps, 0u);
    EXPECT_EQ(wheel.events, (std::vector<std::string>{"changed 29 2"})) << "half an octave wider";

    // A double click is played with the press and release that come before it, and that press
    // accounts for the single undo step. The reset then wraps each of the four parameters in a
    // gesture of its own. All four stood away from their reset values (1200, 6, 2 and 24 against
    // 500, 0, 1 and 12), and the band's switch, 24, is left alone.
    const Recording reset = record(fixture,
                                   [&]
                                   {
                                       mouse.down(handleOf(display, 2));
                                       mouse.up(handleOf(display, 2));
                                       mouse.doubleClick(handleOf(display, 2));
                                   });
    EXPECT_EQ(reset.events, (std::vector<std::string>{"begin 27", "changed 27 500", "end 27", "begin 28",
                                                      "changed 28 0", "end 28", "begin 29", "changed 29 1",
                                                      "end 29", "begin 30", "changed 30 12", "end 30"}));
    EXPECT_EQ(reset.undoSteps, 1u) << "the press on the handle";
    EXPECT_FLOAT_EQ(display.getBand(2).frequency, 500.0f);
    EXPECT_FLOAT_EQ(display.getBand(2).gain, 0.0f);
}

/** Stands for the host: changes a parameter while the display is told of a band change. */
class AutomationDuringRefresh : public EqualizerCurveEditor::Listener
{
public:
    // May be empty; bandChanged then does nothing.
    std::function<void(int id)> onBandChanged;

    void bandChanged(EqualizerCurveEditor*, int id, EqualizerBand&) override
    {
        if (onBandChanged)
            onBandChanged(id);
    }
};

TEST(ChoralisUIEqualizer, ARefreshWritesNothingBackOverTheHostsChanges)
{
    ChoralisEditorFixture fixture(48000.0);
    auto& processor = fixture.processor;
    auto& display = fixture.editor().getEqualizerEditor();

    // The host moves the low cut and the low shelf. While the editor hands the display the low cut,
    // the host moves both again (automation runs on its own thread, at any moment).
    AutomationDuringRefresh host;
    display.addListener(&host);
    host.onBandChanged = [&](int id)
    {
        if (id != 0)
            return;
        host.onBandChanged = nullptr;
        processor.setParameterValue(10, 90.0f, &host, false);
        processor.setParameterValue(12, 333.0f, &host, false);
    };
    // These writes give the refresh something to hand over: 80 and 250 are newer than what the
    // display shows, and the callback replaces them with 90 and 333 midway. An editor that wrote
    // its own copy back would restore the older pair.
    processor.setParameterValue(10, 80.0f, &host, false);
    processor.setParameterValue(12, 250.0f, &host, false);

    // Listens from here on, after the host's first two writes. The two made during the refresh
    // pass false as their last argument and leave no event either, so whatever is recorded comes
    // from the editor.
    EventRecorder recorder(processor);
    fixture.editor().refresh();
    // The host is declared after the fixture and so destroyed before it; the display must let go
    // of it first.
    display.removeListener(&host);
    // The message is evaluated only when the check fails, which means there is an event, so front
    // is not called on an empty list.
    EXPECT_TRUE(recorder.events.empty()) << "the editor wrote " << recorder.events.front();
    EXPECT_EQ(processor.getParameterValue(10), 90.0f) << "the host's latest value";
    EXPECT_EQ(processor.getParameterValue(12), 333.0f) << "the host's latest value";
    // The first refresh may have read values from before the host's second change; this one has to
    // bring the display to the latest.
    fixture.editor().refresh();
    EXPECT_EQ(display.getBand(0).frequency, 90.0f);
    EXPECT_EQ(display.getBand(1).frequency, 333.0f);
}

TEST(ChoralisUIEqualizer, SpansTwentyHertzToHalfTheSampleRate)
{
    ChoralisEditorFixture fixture;
    auto& editor = fixture.editor();
    auto& axis = fixture.child<Axis>("eqFrequencyAxis");
    EXPECT_EQ(editor.getMaxFrequency(), 24000.0f) << "unprepared: 48 kHz is assumed";
    EXPECT_EQ(axis.getRange().max, 24000.0);

    prepareProcessor(fixture.processor, 96000.0, 2);
    // The new rate has to reach the editor first, so pending messages are run before its range is
    // read.
    dispatchPendingMessages();
    EXPECT_EQ(editor.getMinFrequency(), 20.0f);
    EXPECT_EQ(editor.getMaxFrequency(), 48000.0f);
    EXPECT_EQ(axis.getRange().min, 20.0);
    EXPECT_EQ(axis.getRange().max, 48000.0);
    // Band 4 stands at 16 kHz without being set here: log10(800) / log10(2400) is about 0.859.
    // With the earlier upper end of 24 kHz it would be about 0.943, so the check tells the two
    // ranges apart.
    const float x = std::log10(16000.0f / 20.0f) / std::log10(48000.0f / 20.0f);
    EXPECT_NEAR(editor.getEqualizerEditor().getPoint(4).x, x, 1e-4) << "the display's range too";
}

} // namespace
