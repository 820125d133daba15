// The lock of the dry and effect faders: while it is on, moving either fader moves the other so that
// their difference stays, neither leaves its range, and every gesture opened on the way is closed.

#include "editor/ProcessorParameterSlider.h"

#include "support/ChoralisEditorFixture.h"
#include "support/MessageDispatch.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

namespace
{

// These indices address the parameters in setFromHost and getParameterValue and also appear in the
// recorder's event texts, such as "begin 1" or "changed 1 -4", so renumbering a parameter means
// changing the expected texts too.
constexpr int dryLevel = 1;
constexpr int effectLevel = 2;

/** Drags a fader from its thumb to where a value lies, as a user does. */
void dragFader(juce::Slider& fader, double to)
{
    SyntheticMouse mouse(fader);
    const float x = static_cast<float>(fader.getWidth()) / 2.0f;
    // The press lands on the thumb's present position, so the gesture starts from the current
    // value. The target is also turned into a position, which is why the tests allow 0.15 around a
    // dragged value but hold the difference between the faders to 1e-6.
    mouse.down({x, fader.getPositionOfValue(fader.getValue())});
    mouse.drag({x, fader.getPositionOfValue(to)});
    mouse.up({x, fader.getPositionOfValue(to)});
}

// Holds references to children of the fixture's editor, so the fixture must be declared first and
// its editor must stay open while these are used.
struct Faders
{
    explicit Faders(ChoralisEditorFixture& fixture)
        : dry(fixture.child<ProcessorParameterSlider>("DryLevel"))
        , effect(fixture.child<ProcessorParameterSlider>("EffectLevel"))
    {
    }

    ProcessorParameterSlider& dry;
    ProcessorParameterSlider& effect;
};

TEST(ChoralisUILevelLock, KeepsTheDifferenceOfTheFadersAndClosesEveryGesture)
{
    ChoralisEditorFixture fixture;
    Faders faders(fixture);
    setFromHost(fixture.processor, {{dryLevel, -6.0f}, {effectLevel, -12.0f}});
    click(fixture, "lockLevelsButton");
    ASSERT_TRUE(fixture.child<juce::Button>("lockLevelsButton").getToggleState());
    // The offset is dry minus effect: -6 - (-12) = 6.
    EXPECT_FLOAT_EQ(fixture.editor().getLevelLockOffset(), 6.0f);

    // Recording and the undo count start after the setup and the click, so what follows is due to
    // the drag alone.
    EventRecorder recorder(fixture.processor);
    const auto undoBefore = fixture.processor.getUndoDepth();
    dragFader(faders.effect, -3.0);
    // The dry fader and its parameter follow at once; its listeners hear of it on the next message.
    EXPECT_NEAR(faders.effect.getValue(), -3.0, 0.15);
    // Compared with the value the effect fader really reached, not with -3, since the drag may
    // land slightly beside its target.
    EXPECT_NEAR(faders.dry.getValue(), faders.effect.getValue() + 6.0, 1e-6);
    EXPECT_NEAR(fixture.processor.getParameterValue(dryLevel), faders.dry.getValue(), 1e-4);
    dispatchPendingMessages();

    EXPECT_NEAR(faders.dry.getValue() - faders.effect.getValue(), 6.0, 1e-6);
    EXPECT_NEAR(fixture.processor.getParameterValue(dryLevel), faders.dry.getValue(), 1e-4);
    EXPECT_NEAR(fixture.processor.getParameterValue(effectLevel), faders.effect.getValue(), 1e-4);
    EXPECT_EQ(fixture.processor.getUndoDepth() - undoBefore, 1u) << "one step, for the drag";
    // The fader that is only carried along must open and close gestures for its own parameter as
    // well. More than one pair is accepted, as long as begins and ends balance.
    for (const int index : {dryLevel, effectLevel})
    {
        const auto begins = recorder.eventsOfKind("begin " + std::to_string(index));
        EXPECT_GE(begins.size(), 1u) << index;
        EXPECT_EQ(begins.size(), recorder.eventsOfKind("end " + std::to_string(index)).size()) << index;
    }
    EXPECT_FALSE(faders.dry.isGestureOpen());
    EXPECT_FALSE(faders.effect.isGestureOpen());

    // The other way round.
    dragFader(faders.dry, 0.0);
    dispatchPendingMessages();
    EXPECT_NEAR(faders.dry.getValue(), 0.0, 0.15);
    // The offset is subtracted in this direction: dry at about 0 puts effect at about -6.
    EXPECT_NEAR(faders.effect.getValue(), faders.dry.getValue() - 6.0, 1e-6);
    EXPECT_FALSE(faders.effect.isGestureOpen());
}

TEST(ChoralisUILevelLock, StopsBothFadersWhereOneReachesTheEndOfItsRange)
{
    ChoralisEditorFixture fixture;
    Faders faders(fixture);
    setFromHost(fixture.processor, {{dryLevel, 12.0f}, {effectLevel, 0.0f}});
    click(fixture, "lockLevelsButton");

    // The locked difference is 12 - 0 = 12, so effect at 10 would need dry at 22. Dry stops at 18,
    // which holds effect at 18 - 12 = 6.
    dragFader(faders.effect, 10.0);
    dispatchPendingMessages();
    EXPECT_DOUBLE_EQ(faders.dry.getValue(), 18.0);
    EXPECT_NEAR(faders.effect.getValue(), 6.0, 1e-6) << "back to the dry maximum less the difference";
    EXPECT_FLOAT_EQ(fixture.processor.getParameterValue(dryLevel), 18.0f);
    EXPECT_FLOAT_EQ(fixture.processor.getParameterValue(effectLevel), 6.0f);
    EXPECT_FALSE(faders.dry.isGestureOpen());
    EXPECT_FALSE(faders.effect.isGestureOpen());
}

TEST(ChoralisUILevelLock, RecordsTheDifferenceAtEachClickAndIgnoresChangesFromElsewhere)
{
    ChoralisEditorFixture fixture;
    Faders faders(fixture);
    setFromHost(fixture.processor, {{dryLevel, -6.0f}, {effectLevel, -12.0f}});

    // The first click takes -6 - (-12) = 6. The host then moves dry alone to -4, so the second
    // click takes -4 - (-12) = 8.
    const Recording twice = record(fixture,
                                   [&]
                                   {
                                       click(fixture, "lockLevelsButton");
                                       setFromHost(fixture.processor, {{dryLevel, -4.0f}});
                                       click(fixture, "lockLevelsButton");
                                   });
    EXPECT_FALSE(fixture.child<juce::Button>("lockLevelsButton").getToggleState());
    EXPECT_FLOAT_EQ(fixture.editor().getLevelLockOffset(), 8.0f) << "taken again when switched off";
    EXPECT_EQ(twice.undoSteps, 0u) << "the lock is no setting: nothing to undo";
    // The whole list is compared, so an extra event from either click, or from the effect
    // parameter, would fail here.
    EXPECT_EQ(twice.events, (std::vector<std::string>{"changed 1 -4"})) << "the lock itself sets nothing";
    EXPECT_FLOAT_EQ(fixture.processor.getParameterValue(effectLevel), -12.0f)
        << "the host's change moved no fader";

    // Off, a fader moves alone.
    dragFader(faders.dry, 0.0);
    dispatchPendingMessages();
    // Were the last offset of 8 still applied, effect would have gone to about -8.
    EXPECT_NEAR(faders.effect.getValue(), -12.0, 1e-5);

    // On, host automation, presets and undo reach the faders without the lock.
    click(fixture, "lockLevelsButton");
    // The lock now holds a difference of about 12, so a linked dry fader would drop to about -32 +
    // 24 = -8; the checks below show it staying near 0.
    setFromHost(fixture.processor, {{effectLevel, -20.0f}});
    EXPECT_NEAR(faders.effect.getValue(), -20.0, 1e-5);
    EXPECT_NEAR(faders.dry.getValue(), fixture.processor.getParameterValue(dryLevel), 1e-6);
    EXPECT_NEAR(faders.dry.getValue(), 0.0, 0.15);
}

} // namespace
