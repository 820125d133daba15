/*
 * Drives a slider bound to a processor parameter with synthetic mouse, wheel, key and code input,
 * and checks the values and gestures that reach the processor. Input goes through SyntheticMouse
 * to the knob, from there to the processor, and back to a listener that logs it as text. Fine
 * adjustment is limited by time, so the knob reads a clock that the tests move by hand, and an
 * event sent without moving it first counts as simultaneous with the one before. The processor has
 * to outlive the knobs and the recorder that refer to it, which is why it is declared first. The
 * last test renders knobs and counts coloured pixels instead.
 */
#include "editor/ProcessorParameterSlider.h"
#include "editor/DarkTheme.h"
#include "engine/processors/TypedProcessorParameter.h"

#include "support/ComponentSnapshot.h"
#include "support/PixelProbes.h"
#include "support/ScopedDefaultLookAndFeel.h"
#include "support/SyntheticMouse.h"
#include "support/ThemePanel.h"

#include <gtest/gtest.h>

#include <functional>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using Events = std::vector<std::string>;

/** 0 "Amount" 0..100 with two decimals, default 50; 1 "Voices" 1..6, default 4. */
class KnobTestProcessor : public velk::audio::BaseAudioProcessor
{
public:
    // The parameters are registered by address after they are set up, so a processor must stay
    // where it was constructed. With two decimals "Amount" steps by 0.01; with none "Voices" steps
    // by 1.
    KnobTestProcessor()
    {
        amount.setup("Amount", "%", {0.0f, 100.0f}, 50.0f, 2);
        voices.setup("Voices", "", {1, 6}, 4, 0);
        registerParameter(0, &amount);
        registerParameter(1, &voices);
    }

private:
    velk::audio::TypedProcessorParameter<float> amount;
    velk::audio::TypedProcessorParameter<int> voices;
};

/** Records the processor's gestures and changes ("begin 0", "changed 0 30", "end 0"). */
class GestureRecorder : public velk::audio::BaseAudioProcessor::Listener
{
public:
    // Registration lasts as long as the recorder, so it must be destroyed before the processor it
    // watches. A copy would deregister itself without ever having been added, hence no copying.
    explicit GestureRecorder(velk::audio::BaseAudioProcessor& processorToWatch)
        : processor(processorToWatch)
    {
        processor.addListener(this);
    }
    ~GestureRecorder() override { processor.removeListener(this); }
    GestureRecorder(const GestureRecorder&) = delete;
    GestureRecorder& operator=(const GestureRecorder&) = delete;

    void gestureBegin(int index) override { events.push_back("begin " + std::to_string(index)); }
    void gestureEnd(int index) override { events.push_back("end " + std::to_string(index)); }
    void parameterChanged(int index, float value, const void*) override
    {
        std::ostringstream text;
        // The classic locale keeps the decimal point and omits digit grouping, so the logged text
        // does not depend on the machine's global locale.
        text.imbue(std::locale::classic());
        text << "changed " << index << " " << value;
        events.push_back(text.str());
    }

    /** The gesture events alone. */
    Events gestures() const
    {
        // rfind with position 0 matches only at the start of the string, so this drops the
        // "changed ..." entries and keeps the begin and end entries in order.
        Events result;
        for (const auto& event : events)
            if (event.rfind("changed", 0) != 0)
                result.push_back(event);
        return result;
    }

    Events events;

private:
    velk::audio::BaseAudioProcessor& processor;
};

/** A knob on the test processor with a clock the test sets, 80 × 80 pixels. */
struct TestKnob
{
    // The clock lambda captures this and the mouse refers to the knob, so a TestKnob must not be
    // moved or copied; tests that hand it around use a unique_ptr. The clock is set before
    // attaching, and no text box is shown, so the full 80 × 80 area takes the drag.
    explicit TestKnob(KnobTestProcessor& processor, int index = 0,
                      juce::Slider::SliderStyle style = juce::Slider::RotaryVerticalDrag)
        : knob("Amount")
        , mouse(knob)
    {
        knob.setSliderStyle(style);
        knob.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        knob.setBounds(0, 0, 80, 80);
        knob.setClock([this] { return time; });
        knob.attachToParameter(processor, index);
    }

    ProcessorParameterSlider knob;
    SyntheticMouse mouse;
    // Milliseconds, starting at an arbitrary non-zero value. It changes only when a test adds to
    // it, so the 50 ms limits can be hit exactly and without sleeping.
    double time = 1000.0;
};

// The middle of the 80 × 80 knob. Drags are given as absolute positions, so y = 30 means 10 pixels
// up from here.
const juce::Point<float> centre{40.0f, 40.0f};

juce::MouseWheelDetails wheelDetails(float deltaY, bool reversed = false, bool inertial = false)
{
    // Value initialisation zeroes the fields not set below, so the event has no horizontal
    // movement.
    juce::MouseWheelDetails details{};
    details.deltaY = deltaY;
    details.isReversed = reversed;
    details.isInertial = inertial;
    return details;
}

TEST(ProcessorParameterSlider, AttachingTakesTheParameterWithoutWritingToIt)
{
    KnobTestProcessor processor;
    processor.setParameterValue(0, 30.0f, nullptr, false);
    // Created after the value was set to 30, so whatever it logs can only come from attaching.
    GestureRecorder recorder(processor);
    TestKnob test(processor);

    EXPECT_EQ(test.knob.getMinimum(), 0.0);
    EXPECT_EQ(test.knob.getMaximum(), 100.0);
    EXPECT_NEAR(test.knob.getInterval(), 0.01, 1e-6);
    // Compared exactly, and 0.1f * 0.1f is not the same float as 0.01f: the product rounds to the
    // neighbouring value, about 0.0100000007. Writing 0.01f here would make the check fail.
    EXPECT_EQ(test.knob.getStep(), 0.1f * 0.1f);
    EXPECT_NEAR(test.knob.getValue(), 30.0, 1e-5);
    EXPECT_EQ(test.knob.getDoubleClickReturnValue(), 50.0);
    EXPECT_TRUE(recorder.events.empty());

    // Binding again (every refresh does) follows the processor, still without writing.
    processor.setParameterValue(0, 70.0f, nullptr, false);
    test.knob.attachToParameter(processor, 0);
    EXPECT_NEAR(test.knob.getValue(), 70.0, 1e-5);
    EXPECT_TRUE(recorder.events.empty());

    // An index without a parameter keeps the knob as it was.
    test.knob.attachToParameter(processor, 5);
    EXPECT_EQ(test.knob.getMaximum(), 100.0);
    EXPECT_NEAR(test.knob.getValue(), 70.0, 1e-5);
    // Range and value survive the failed attach, but the knob no longer drives parameter 0: even a
    // synchronous notification leaves the log empty.
    test.knob.setValue(20.0, juce::sendNotificationSync);
    EXPECT_TRUE(recorder.events.empty());
}

// Runs each action against a fresh processor with two knobs on parameter 0, then compares the
// logged begin and end events and the final value. An unbalanced pair would leave a host believing
// that the parameter is still being held.
TEST(ProcessorParameterSlider, EveryGestureAKnobOpensIsClosedOnce)
{
    struct Case
    {
        const char* name;
        // Takes the owning pointer by reference so that an action can delete the knob in the
        // middle of a gesture.
        std::function<void(std::unique_ptr<TestKnob>& knob, TestKnob& second)> action;
        Events gestures;
        float value;
    };
    const auto ctrl = SyntheticMouse::ctrl();
    const Case cases[] = {
        {"a drag that changes the value",
         [](std::unique_ptr<TestKnob>& k, TestKnob&)
         {
             // From y = 40 to y = 15 is 25 pixels up, which adds 10 to the default 50. That is 250
             // pixels for the full range of 100.
             k->mouse.down(centre);
             k->mouse.drag({40.0f, 30.0f});
             k->mouse.drag({40.0f, 15.0f});
             k->mouse.up({40.0f, 15.0f});
         },
         {"begin 0", "end 0"},
         60.0f},
        {"a press and release without a change",
         [](std::unique_ptr<TestKnob>& k, TestKnob&) { k->mouse.click(centre); },
         {},
         50.0f},
        {"two knobs on one parameter",
         [](std::unique_ptr<TestKnob>& k, TestKnob& second)
         {
             k->mouse.down(centre);
             k->mouse.drag({40.0f, 30.0f});
             // The second knob's whole drag falls inside the first one's. The overlapping gestures
             // must reach the processor as a single pair, and the first knob still ends at 50 +
             // 10, measured from its own press.
             second.mouse.down(centre);
             second.mouse.drag({40.0f, 28.0f});
             second.mouse.up({40.0f, 28.0f});
             k->mouse.drag({40.0f, 15.0f});
             k->mouse.up({40.0f, 15.0f});
         },
         {"begin 0", "end 0"},
         60.0f},
        {"a fine wheel step",
         [ctrl](std::unique_ptr<TestKnob>& k, TestKnob&)
         { k->mouse.wheel(centre, wheelDetails(0.5f), ctrl); },
         {"begin 0", "end 0"},
         50.01f},
        {"a plain wheel step",
         [](std::unique_ptr<TestKnob>& k, TestKnob&) { k->mouse.wheel(centre, 0.0f, 0.5f); },
         {"begin 0", "end 0"},
         57.5f},
        {"a fine drag",
         [ctrl](std::unique_ptr<TestKnob>& k, TestKnob&)
         {
             k->mouse.down(centre, ctrl);
             // Passes the 50 ms wait after the press; without it the drag below would not move the
             // value yet.
             k->time += 60.0;
             // 40 pixels × 0.01 × 0.25 = 0.1, giving 50.1. A normal drag of that length would add
             // 16.
             k->mouse.drag({40.0f, 0.0f}, ctrl);
             k->mouse.up({40.0f, 0.0f}, ctrl);
         },
         {"begin 0", "end 0"},
         50.1f},
        {"a fine drag after Alt-click (the click resets to the default)",
         [](std::unique_ptr<TestKnob>& k, TestKnob&)
         {
             // Moves the knob off the default without notifying listeners, so that the reset is
             // visible: a fine drag starting from 30 would end at 30.1 instead of 50.1. The reset
             // and the drag are separate gestures, hence two pairs.
             k->knob.setValue(30.0, juce::dontSendNotification);
             k->mouse.down(centre, SyntheticMouse::alt());
             k->time += 60.0;
             k->mouse.drag({40.0f, 0.0f}, SyntheticMouse::alt());
             k->mouse.up({40.0f, 0.0f}, SyntheticMouse::alt());
         },
         {"begin 0", "end 0", "begin 0", "end 0"},
         50.1f},
        {"a double click",
         [](std::unique_ptr<TestKnob>& k, TestKnob&)
         {
             k->knob.setValue(30.0, juce::dontSendNotification);
             k->mouse.doubleClick(centre);
         },
         {"begin 0", "end 0"},
         50.0f},
        {"a key press",
         [](std::unique_ptr<TestKnob>& k, TestKnob&)
         { k->knob.keyPressed(juce::KeyPress(juce::KeyPress::upKey)); },
         {"begin 0", "end 0"},
         50.01f},
        {"a value set by code with notification",
         [](std::unique_ptr<TestKnob>& k, TestKnob&) { k->knob.setValue(75.0, juce::sendNotificationSync); },
         {"begin 0", "end 0"},
         75.0f},
        {"a knob deleted during its drag (an editor closed while the mouse is down)",
         [](std::unique_ptr<TestKnob>& k, TestKnob&)
         {
             k->mouse.down(centre);
             k->mouse.drag({40.0f, 15.0f});
             // The mouse is never released, so closing the gesture is left to the knob's
             // destruction. The value reached by then, 60, stays in the processor.
             k.reset();
         },
         {"begin 0", "end 0"},
         60.0f},
        {"a disabled knob under fine drag and fine wheel",
         [ctrl](std::unique_ptr<TestKnob>& k, TestKnob&)
         {
             k->knob.setEnabled(false);
             k->mouse.down(centre, ctrl);
             k->time += 60.0;
             k->mouse.drag({40.0f, 0.0f}, ctrl);
             k->mouse.up({40.0f, 0.0f}, ctrl);
             // Rules out the time limit as the reason why the fine wheel event below does nothing;
             // only the disabled state can stop it.
             k->time += 60.0;
             k->mouse.wheel(centre, wheelDetails(1.0f), ctrl);
             k->mouse.wheel(centre, 0.0f, 1.0f);
         },
         {},
         50.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Declared in this order so that both knobs and the recorder are destroyed before the
        // processor, and the recorder is still listening while the knobs go away.
        KnobTestProcessor processor;
        GestureRecorder recorder(processor);
        TestKnob second(processor);
        auto knob = std::make_unique<TestKnob>(processor);
        c.action(knob, second);
        // The action may have deleted the knob, so the null test has to come first.
        EXPECT_TRUE(knob == nullptr || !knob->knob.isGestureOpen());
        EXPECT_FALSE(second.knob.isGestureOpen());
        EXPECT_EQ(recorder.gestures(), c.gestures);
        EXPECT_NEAR(processor.getParameterValue(0), c.value, 1e-3f);
    }
}

// Checks the fine drag's distance and timing with hand-computed numbers: 0.25 × 0.01 = 0.0025 per
// pixel for "Amount", 0.25 per pixel for "Voices".
TEST(ProcessorParameterSlider, FineDragStepsAQuarterStepPerPixelAtMostEveryFiftyMilliseconds)
{
    const auto ctrl = SyntheticMouse::ctrl();
    KnobTestProcessor processor;
    processor.setParameterValue(0, 50.0f, nullptr, false);

    // Within 50 ms of the press nothing moves, and the movement is kept for the next step.
    TestKnob rotary(processor);
    rotary.mouse.down(centre, ctrl);
    // Exactly 50 ms is still too early; the 1 ms added further down is what lets the movement
    // through.
    rotary.time += 50.0;
    rotary.mouse.drag({40.0f, 30.0f}, ctrl);
    EXPECT_NEAR(rotary.knob.getValue(), 50.0, 1e-5);
    rotary.time += 1.0;
    rotary.mouse.drag({40.0f, 20.0f}, ctrl); // 20 pixels up since the press: 20 × 0.01 × 0.25
    EXPECT_NEAR(rotary.knob.getValue(), 50.05, 1e-5);
    rotary.time += 51.0;
    // Measured from the last step at y = 20, not from the press: 4 × 0.0025 = 0.01 down. The 50
    // pixels to the right must not add to it.
    rotary.mouse.drag({90.0f, 24.0f}, ctrl); // 4 pixels down; sideways counts for nothing
    EXPECT_NEAR(rotary.knob.getValue(), 50.04, 1e-5);
    rotary.mouse.up({90.0f, 24.0f}, ctrl);
    EXPECT_NEAR(processor.getParameterValue(0), 50.04f, 1e-4f);

    // Horizontal styles follow x; Alt adjusts as finely as Ctrl.
    TestKnob horizontal(processor, 0, juce::Slider::LinearHorizontal);
    horizontal.mouse.down(centre, SyntheticMouse::alt());
    // The processor stands at 50.04 from the drag before; this gives the horizontal drag a start
    // of exactly 50.
    horizontal.knob.setValue(50.0, juce::dontSendNotification);
    horizontal.time += 60.0;
    // The pointer also goes 40 pixels up, which must be ignored: 40 × 0.0025 = 0.1 comes from x
    // alone.
    horizontal.mouse.drag({80.0f, 0.0f}, SyntheticMouse::alt()); // 40 pixels right
    EXPECT_NEAR(horizontal.knob.getValue(), 50.1, 1e-5);

    // Integer parameters step by whole units: 8 pixels make 2.
    TestKnob voices(processor, 1);
    voices.mouse.down(centre, ctrl);
    voices.time += 60.0;
    // 8 × 0.25 × 1 = 2 takes the default 4 to 6, which is also the top of the range.
    voices.mouse.drag({40.0f, 32.0f}, ctrl);
    voices.mouse.up({40.0f, 32.0f}, ctrl);
    EXPECT_EQ(processor.getParameterValue(1), 6.0f);
}

TEST(ProcessorParameterSlider, ASlowFineDragMovesByTheDistanceNotByTheMouseSpeed)
{
    // 60 pixels up in events of a few pixels, each more than 50 ms after the last: a quarter step per
    // pixel adds up to 0.15 whatever the size of the events.
    struct Case
    {
        const char* name;
        float pixelsPerEvent;
    };
    const Case cases[] = {{"1 pixel per event", 1.0f},
                          {"2 pixels per event", 2.0f},
                          {"3 pixels per event", 3.0f},
                          {"10 pixels per event", 10.0f},
                          {"60 pixels at once", 60.0f}};
    const auto ctrl = SyntheticMouse::ctrl();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KnobTestProcessor processor;
        processor.setParameterValue(0, 50.0f, nullptr, false);
        TestKnob test(processor);
        test.mouse.down(centre, ctrl);
        // 60 is a multiple of each event size and these floats are exact, so every case ends at
        // exactly 60 pixels. The pointer leaves the knob on the way, at y = -20, and the drag goes
        // on.
        for (float moved = c.pixelsPerEvent; moved <= 60.0f; moved += c.pixelsPerEvent)
        {
            test.time += 60.0;
            test.mouse.drag({40.0f, 40.0f - moved}, ctrl);
        }
        test.mouse.up({40.0f, -20.0f}, ctrl);
        // The tolerance is below half a step, so a result one step off fails.
        EXPECT_NEAR(processor.getParameterValue(0), 50.15f, 0.004f);
    }

    // Moving on beyond an end of the range is not kept: turning back moves at once.
    KnobTestProcessor processor;
    processor.setParameterValue(0, 99.99f, nullptr, false);
    TestKnob test(processor);
    test.mouse.down(centre, ctrl);
    test.time += 60.0;
    test.mouse.drag({40.0f, 0.0f}, ctrl); // 40 pixels up: the end of the range
    // 99.99 + 0.1 would be 100.09. If the extra 0.09 were kept, moving 4 pixels back would only
    // come down to 100.08 and the knob would seem stuck at 100.
    EXPECT_EQ(test.knob.getValue(), 100.0);
    test.time += 60.0;
    test.mouse.drag({40.0f, 4.0f}, ctrl); // 4 pixels down: one step
    EXPECT_NEAR(test.knob.getValue(), 99.99, 1e-5);
    test.mouse.up({40.0f, 4.0f}, ctrl);
}

// Feeds one knob a sequence of wheel events in which each expected value builds on the one before,
// so the order of the calls matters.
TEST(ProcessorParameterSlider, FineWheelStepsOncePerEventAndIgnoresTheMomentumAfterIt)
{
    const auto ctrl = SyntheticMouse::ctrl();
    KnobTestProcessor processor;
    TestKnob test(processor);
    auto& knob = test.knob;
    // Moves the clock first and then sends the event, so after is the gap since the previous
    // event.
    const auto fine = [&](const juce::MouseWheelDetails& details, double after)
    {
        test.time += after;
        test.mouse.wheel(centre, details, ctrl);
    };

    // The slider's listeners hear each fine step as a drag of its own (the product editor records an
    // undo step when a drag starts).
    struct DragCounter : juce::Slider::Listener
    {
        void sliderValueChanged(juce::Slider*) override {}
        void sliderDragStarted(juce::Slider*) override { ++started; }
        void sliderDragEnded(juce::Slider*) override { ++ended; }
        int started = 0;
        int ended = 0;
    } drags;
    knob.addListener(&drags);

    fine(wheelDetails(3.0f), 60.0); // a large delta is still one step
    EXPECT_NEAR(knob.getValue(), 50.01, 1e-5);
    EXPECT_EQ(drags.started, 1);
    EXPECT_EQ(drags.ended, 1);
    fine(wheelDetails(1.0f), 10.0); // too soon: dropped
    EXPECT_NEAR(knob.getValue(), 50.01, 1e-5);
    fine(wheelDetails(0.0f), 60.0); // no vertical movement counts as up
    EXPECT_NEAR(knob.getValue(), 50.02, 1e-5);
    // Down by one step to 50.01; the reversed event after it has a positive delta but also steps
    // down, to 50.00.
    fine(wheelDetails(-0.2f), 60.0);
    fine(wheelDetails(0.2f, true), 60.0); // reversed
    EXPECT_NEAR(knob.getValue(), 50.0, 1e-5);
    fine(wheelDetails(1.0f, false, true), 60.0); // inertial: no step
    EXPECT_NEAR(knob.getValue(), 50.0, 1e-5);

    // The momentum after a fine sequence arrives without the modifier: ignored until a wheel event
    // of the user's own.
    test.mouse.wheel(centre, wheelDetails(1.0f, false, true));
    EXPECT_NEAR(knob.getValue(), 50.0, 1e-5);
    // An event of the user's own without the modifier ends the ignoring and moves by the normal,
    // delta-dependent amount. From here on momentum counts again, as the inertial event below
    // shows.
    test.mouse.wheel(centre, wheelDetails(0.1f));
    const double afterPlainStep = knob.getValue();
    EXPECT_GT(afterPlainStep, 50.0);
    test.mouse.wheel(centre, wheelDetails(0.1f, false, true));
    EXPECT_GT(knob.getValue(), afterPlainStep);
    EXPECT_NEAR(processor.getParameterValue(0), static_cast<float>(knob.getValue()), 1e-4f);
    // The counter is declared after the knob and so is destroyed first; left registered, it would
    // be a dangling listener.
    knob.removeListener(&drags);
}

// Renders four knobs side by side and judges them by pixel counts, which tolerate small drawing
// differences better than an exact image comparison.
TEST(ProcessorParameterSlider, SnapshotAtTheEndsAndDisabled)
{
    DarkTheme theme;
    // Declared after the theme, so the default look is released before the theme it refers to is
    // destroyed.
    const ScopedDefaultLookAndFeel defaultLook(theme);
    KnobTestProcessor processor;
    ThemePanel panel(theme, 400, 130);

    // Knobs as the product editor styles them: 88 × 88 with the value box below.
    const auto place = [&](float value, bool enabled, int x)
    {
        // The knobs share one parameter, and each takes the value it has when attaching. The later
        // writes pass false for the last argument and must not move the knobs already placed, or
        // the four would not show different values.
        auto knob = std::make_unique<ProcessorParameterSlider>("Amount");
        knob->setSliderStyle(juce::Slider::RotaryVerticalDrag);
        knob->setTextBoxStyle(juce::Slider::TextBoxBelow, false, 60, 20);
        processor.setParameterValue(0, value, nullptr, false);
        knob->attachToParameter(processor, 0);
        knob->setEnabled(enabled);
        return &panel.place(std::move(knob), {x, 20, 88, 88});
    };
    // Knobs of 88 pixels with gaps of 8, so each starts 96 further right; the pixel checks below
    // use the same x positions.
    place(0.0f, true, 8);
    place(50.0f, true, 104);
    place(100.0f, true, 200);
    place(50.0f, false, 296);
    const auto image = renderSnapshot(panel, "knob-ends-disabled");

    const auto amber = [&](int x)
    {
        // The height of 68 stops above the 20-pixel value box, so its text is not counted. Hue
        // runs from 0 to 1 here, so the accepted band is roughly 25 to 54 degrees, and the
        // saturation limit leaves out greys.
        return countPixels(image, {x, 20, 88, 68},
                           [](juce::Colour c)
                           { return c.getSaturation() > 0.5f && c.getHue() > 0.07f && c.getHue() < 0.15f; });
    };
    EXPECT_LT(amber(8), 20) << "no arc at the minimum";
    EXPECT_GT(amber(104), 100);
    EXPECT_GT(amber(200), amber(104)) << "the whole arc at the maximum";
    EXPECT_LT(amber(296), 20) << "a disabled knob's arc is grey";
    EXPECT_GT(countPixels(image, {200, 88, 88, 20}, [](juce::Colour c) { return c.getBrightness() < 0.3f; }),
              20)
        << "the value text in its box";
}

} // namespace
