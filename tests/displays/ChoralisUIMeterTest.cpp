// The product editor's level meter as the chorus's audio writer: fed with every block the chorus
// returns while the editor is open, prepared again when the output format changes, and out of the
// chorus's reach before the editor's children go.

#include "displays/LevelMeter.h"
#include "engine/dsp/Signal.h"

#include "support/ChoralisEditorFixture.h"
#include "support/LevelMeterFixtures.h"
#include "support/MessageDispatch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

velk::audio::Signal sine(int channels, int length, float amplitude)
{
    velk::audio::Signal block(channels, length);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < length; ++i)
            block.getWritePointer(channel)[i] = amplitude * std::sin(0.05f * static_cast<float>(i));
    return block;
}

TEST(ChoralisUIMeter, HearsEveryBlockTheChorusReturnsWhileTheEditorIsOpen)
{
    ChoralisEditorFixture fixture(48000.0);
    auto& meter = fixture.editor().getLevelMeter();
    fixture.processor.process(sine(2, 480, 0.5f), false);
    fixture.processor.process(sine(2, 480, 0.5f), true);
    EXPECT_EQ(meter.getQueuedSamples(), 960) << "processed and bypassed blocks";

    // Closing takes the meter out of the chorus before it is deleted (AddressSanitizer would see the
    // chorus write into a deleted meter); a new editor's meter hears the blocks from then on.
    fixture.close();
    fixture.processor.process(sine(2, 480, 0.5f), false);
    fixture.open();
    fixture.processor.process(sine(2, 480, 0.5f), false);
    EXPECT_EQ(fixture.editor().getLevelMeter().getQueuedSamples(), 480);
}

TEST(ChoralisUIMeter, IsPreparedAgainWhenTheOutputFormatChangesAndOnlyThen)
{
    ChoralisEditorFixture fixture;
    auto& meter = fixture.editor().getLevelMeter();
    EXPECT_EQ(meter.getSampleRate(), 0.0) << "an unprepared processor: the meter waits";

    struct Format
    {
        double rate;
        int channels;
    };
    for (const Format format :
         {Format{44100.0, 1}, Format{96000.0, 2}, Format{96000.0, 1}, Format{44100.0, 2}})
    {
        SCOPED_TRACE(juce::String(format.rate) + " Hz, " + juce::String(format.channels));
        prepareProcessor(fixture.processor, format.rate, format.channels);
        dispatchPendingMessages();
        EXPECT_EQ(meter.getSampleRate(), format.rate);
        EXPECT_EQ(meter.getFormat().getNumChannels(), format.channels);
        EXPECT_EQ(meter.getWindowLength(), juce::roundToInt(format.rate / 50.0));
        EXPECT_EQ(meter.getOversampling(), 1) << "sample peak stays";
        EXPECT_EQ(meter.getScaleMinimum(), -60.0f);

        fixture.processor.process(sine(format.channels, 4410, 0.5f), false);
        meter.timerCallback();
        ASSERT_GT(meter.getLevels().peak.front(), 0.1f);
        // Other refreshes (a parameter change, a state load) leave the meter's levels alone.
        setFromHost(fixture.processor, {{7, 10.0f}});
        fixture.processor.notifyStateLoaded();
        dispatchPendingMessages();
        EXPECT_GT(meter.getLevels().peak.front(), 0.1f);
    }
}

} // namespace
