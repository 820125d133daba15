/*
 * Drives BaseAnalyzer through a subclass that records the windows it is handed, with the tests
 * calling timerCallback themselves. Samples enter through write, a tick cuts them into windows for
 * analyze, and the answer decides whether the analyzer goes idle. prepare comes before the writes,
 * since the window length follows from the sample rate.
 */
#include "displays/BaseAnalyzer.h"

#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <vector>

namespace
{

using velk::audio::ChannelFormat;
using velk::audio::Signal;

ChannelFormat stereoAt(double rate)
{
    ChannelFormat format;
    format.setDefaultLayout(2);
    format.setSampleRate(rate);
    return format;
}

/** Records what the base hands it; analyze answers as told. */
class RecordingAnalyzer : public BaseAnalyzer
{
public:
    bool analyze(const Signal& window, int64_t position) override
    {
        lengths.push_back(window.getLength());
        positions.push_back(position);
        return keepRunning;
    }

    void reset() override
    {
        ++resets;
        BaseAnalyzer::reset();
    }

    void applySettings() override { ++applied; }
    bool hasSettings() const override { return offersSettings; }

    std::vector<int> lengths;
    std::vector<int64_t> positions;
    // False lets the base go idle, after which silent windows no longer reach analyze.
    bool keepRunning = true;
    bool offersSettings = false;
    int resets = 0;
    int applied = 0;
};

/** Catches what goes to the standard error stream while it lives. */
class CapturedErrors
{
public:
    CapturedErrors()
        : previous(std::cerr.rdbuf(text.rdbuf()))
    {
    }
    // Must run before text is destroyed, or std::cerr would keep a dangling buffer.
    ~CapturedErrors() { std::cerr.rdbuf(previous); }
    std::string get() const { return text.str(); }

private:
    std::ostringstream text;
    std::streambuf* previous;
};

TEST(BaseAnalyzer, EachTickAnalysesTheQueuedWindowsUntilNothingIsLeftToShow)
{
    RecordingAnalyzer analyzer;
    EXPECT_TRUE(analyzer.isIdle()) << "idle until prepared";
    analyzer.prepare(stereoAt(48000.0));
    EXPECT_EQ(analyzer.getWindowLength(), 960);
    EXPECT_EQ(analyzer.getFormat().getNumChannels(), 2);

    // At 48 kHz a window is 960 samples, so 2500 fill two and leave 2500 - 1920 = 580 queued.
    analyzer.write(Signal(2, 2500, 0.5));
    analyzer.timerCallback();
    EXPECT_EQ(analyzer.lengths, (std::vector<int>{960, 960}));
    EXPECT_EQ(analyzer.positions, (std::vector<int64_t>{0, 0}));
    EXPECT_EQ(analyzer.getQueuedSamples(), 580);

    analyzer.keepRunning = false;
    // 580 + 500 = 1080 samples hold one more window, the third, and its false answer makes the
    // analyzer idle.
    analyzer.write(Signal(2, 500, 0.5));
    analyzer.timerCallback();
    EXPECT_TRUE(analyzer.isIdle());
    analyzer.write(Signal(2, 2000, 0.0));
    analyzer.timerCallback();
    EXPECT_EQ(analyzer.lengths.size(), 3u) << "silence after the last analysis is not analysed";

    // analyze still answers false here, yet both loud windows of this tick are analysed.
    analyzer.write(Signal(2, 2000, 0.5));
    analyzer.timerCallback();
    EXPECT_EQ(analyzer.lengths.size(), 5u) << "a louder block wakes it up";
}

TEST(BaseAnalyzer, TheTimerReportsAnOverflowNotTheAudioThread)
{
    RecordingAnalyzer analyzer;
    analyzer.prepare(stereoAt(48000.0));
    CapturedErrors errors;
    for (int block = 0; block < 100; ++block)
        analyzer.write(Signal(2, 512, 0.5));
    EXPECT_EQ(errors.get(), "") << "nothing printed while writing";
    // 93 blocks make 47616 samples and the 94th brings 48128, past one second at 48 kHz; those 94
    // go, the last six (3072 samples) stay.
    EXPECT_EQ(analyzer.getQueuedSamples(), 512 * 100 - 512 * 94) << "the stalled second was dropped";
    analyzer.timerCallback();
    EXPECT_EQ(errors.get(), "Analyzer queue overflow occurred\n");
    analyzer.timerCallback();
    EXPECT_EQ(errors.get(), "Analyzer queue overflow occurred\n") << "reported once";
}

TEST(BaseAnalyzer, DoubleClickResetsAndTheSettingsButtonFollowsHasSettings)
{
    RecordingAnalyzer analyzer;
    analyzer.setSize(200, 100);
    SyntheticMouse(analyzer).doubleClick({50.0f, 50.0f});
    EXPECT_EQ(analyzer.resets, 1);

    auto& button = analyzer.getSettingsButton();
    EXPECT_FALSE(button.isVisible());
    analyzer.offersSettings = true;
    // The height has to differ, as JUCE calls resized only on a change of size; the button then
    // ends at the bottom edge, 92 + 28 = 120.
    analyzer.setSize(200, 120);
    EXPECT_TRUE(button.isVisible());
    EXPECT_EQ(button.getBounds(), juce::Rectangle<int>(4, 92, 28, 28));
    EXPECT_EQ(button.getTooltip(), "Show Analyzer Settings");

    analyzer.getSettings().setInt(7, 1, false);
    EXPECT_EQ(analyzer.applied, 0) << "a silent store is not applied";
    analyzer.getSettings().setInt(7, 2, true);
    EXPECT_EQ(analyzer.applied, 1);
}

} // namespace
