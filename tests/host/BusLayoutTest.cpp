// Channel layouts the plug-in accepts and refuses when a host negotiates them, and processing in the
// accepted ones.

#include "host/HostTest.h"

namespace
{

using Set = juce::AudioChannelSet;

class BusLayouts : public HostTest
{
};

TEST_F(BusLayouts, EqualLayoutsUpToFourteenChannelsAreAccepted)
{
    struct Case
    {
        const char* name;
        Set input;
        Set output;
        bool accepted;
    };
    // The pairs put the limit between 14 and 16 channels. First-order ambisonics has only 4
    // channels, so its refusal shows that the kind of layout counts and not just the size.
    const Case cases[] = {
        {"mono", Set::mono(), Set::mono(), true},
        {"stereo", Set::stereo(), Set::stereo(), true},
        {"5.1 (6 channels)", Set::create5point1(), Set::create5point1(), true},
        {"7.1.6 (14 channels)", Set::create7point1point6(), Set::create7point1point6(), true},
        {"9.1.6 (16 channels)", Set::create9point1point6(), Set::create9point1point6(), false},
        {"first-order ambisonic", Set::ambisonic(1), Set::ambisonic(1), false},
        {"mono in, stereo out", Set::mono(), Set::stereo(), false},
        {"stereo in, mono out", Set::stereo(), Set::mono(), false},
        {"5.1 in, stereo out", Set::create5point1(), Set::stereo(), false},
    };

    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    auto& instance = plugin->getInstance();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(c.input);
        layout.outputBuses.add(c.output);
        EXPECT_EQ(instance.checkBusesLayoutSupported(layout), c.accepted);
    }
}

TEST_F(BusLayouts, AcceptedLayoutsProcessEveryChannel)
{
    // These counts match the accepted layouts above. Each gets a fresh instance, with the channel
    // count set before prepare.
    for (const int channels : {1, 2, 6, 14})
    {
        SCOPED_TRACE(juce::String(channels) + " channels");
        auto plugin = loadPlugin();
        ASSERT_NE(plugin, nullptr);
        ASSERT_TRUE(plugin->setChannelCount(channels));
        EXPECT_EQ(plugin->getInstance().getMainBusNumInputChannels(), channels);
        EXPECT_EQ(plugin->getInstance().getMainBusNumOutputChannels(), channels);
        plugin->prepare(48000.0, 256);

        // A different tone on each channel; every output channel must carry signal, and only finite
        // samples.
        juce::AudioBuffer<float> audio(channels, 48000 / 2);
        // Channel c carries a sine of 200 * (c + 1) Hz: 200 Hz on the first, 2800 Hz on the
        // fourteenth. At a peak of 0.25 its RMS level is about 0.177.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample(c, i,
                                0.25f *
                                    std::sin(juce::MathConstants<float>::twoPi * 200.0f *
                                             static_cast<float>(c + 1) * static_cast<float>(i) / 48000.0f));
        plugin->process(audio, 256, false);

        for (int c = 0; c < channels; ++c)
        {
            SCOPED_TRACE("channel " + juce::String(c));
            const auto* samples = audio.getReadPointer(c);
            // Checked apart from the level, because an infinite sample could give an infinite
            // level, which would pass the comparison below.
            EXPECT_TRUE(std::all_of(samples, samples + audio.getNumSamples(),
                                    [](float x) { return std::isfinite(x); }));
            // Measures only the second half, samples 12000 to 23999, so that a start still
            // settling does not decide the result. The threshold of 0.01 lies about 25 dB below
            // the input level, which leaves room for the processing to change the gain.
            EXPECT_GT(audio.getRMSLevel(c, audio.getNumSamples() / 2, audio.getNumSamples() / 2), 0.01f);
        }
    }
}

} // namespace
