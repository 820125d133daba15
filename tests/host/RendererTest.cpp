// The command-line renderer, end to end: a WAV file through the built plug-in.

#include "host/HostTest.h"

#include "tools/hosting/WavFile.h"

#include <cstring>

namespace
{

class Renderer : public HostTest
{
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        folder = juce::File::createTempFile("choralis-render-test");
        ASSERT_TRUE(folder.createDirectory());
        input = folder.getChildFile("in.wav");
        juce::AudioBuffer<float> sine(2, 24000);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < sine.getNumSamples(); ++i)
                sine.setSample(c, i,
                               0.5f *
                                   std::sin(juce::MathConstants<float>::twoPi * (c == 0 ? 440.0f : 330.0f) *
                                            static_cast<float>(i) / 48000.0f));
        ASSERT_TRUE(velk::tools::WavFile::write(input, sine, 48000.0));
    }

    void TearDown() override
    {
        folder.deleteRecursively();
        HostTest::TearDown();
    }

    /** Runs the renderer on the input file with these further arguments; its exit code and output. */
    std::pair<int, juce::String> render(const juce::StringArray& arguments)
    {
        juce::StringArray command{CHORALIS_RENDERER, "--plugin", pluginBundle().getFullPathName(),
                                  input.getFullPathName(), folder.getChildFile("out.wav").getFullPathName()};
        command.addArray(arguments);
        juce::ChildProcess process;
        if (!process.start(command))
            return {-1, "cannot start the renderer"};
        const auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish(-1);
        return {static_cast<int>(process.getExitCode()), output};
    }

    juce::File folder;
    juce::File input;
};

TEST_F(Renderer, RendersThroughThePlugin)
{
    const auto dry = velk::tools::WavFile::read(input);
    ASSERT_TRUE(dry.has_value());

    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        enum
        {
            unchanged,
            wetOnly,
            silent
        } expected;
    };
    const Case cases[] = {
        {"bypassed", {"--bypass", "--block", "300"}, Case::unchanged},
        {"wet signal only", {"BypassDry=On"}, Case::wetOnly},
        {"dry and wet muted", {"BypassDry=On", "BypassEffect=On", "--block", "256"}, Case::silent},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto [exitCode, output] = render(c.arguments);
        ASSERT_EQ(exitCode, 0) << output;
        EXPECT_FALSE(output.contains("JUCE Assertion failure")) << output;
        EXPECT_TRUE(output.contains("CPU time per second of audio: ")) << output;

        const auto wet = velk::tools::WavFile::read(folder.getChildFile("out.wav"));
        ASSERT_TRUE(wet.has_value());
        ASSERT_EQ(wet->sampleRate, 48000.0);
        ASSERT_EQ(wet->samples.getNumChannels(), 2);
        ASSERT_EQ(wet->samples.getNumSamples(), dry->samples.getNumSamples());
        const int length = wet->samples.getNumSamples();
        for (int channel = 0; channel < 2; ++channel)
        {
            SCOPED_TRACE("channel " + juce::String(channel));
            const auto* in = dry->samples.getReadPointer(channel);
            const auto* out = wet->samples.getReadPointer(channel);
            switch (c.expected)
            {
            case Case::unchanged:
                EXPECT_EQ(std::memcmp(in, out, sizeof(float) * static_cast<size_t>(length)), 0);
                break;
            case Case::wetOnly:
                EXPECT_GT(wet->samples.getRMSLevel(channel, length / 2, length / 2), 0.05f);
                EXPECT_NE(std::memcmp(in, out, sizeof(float) * static_cast<size_t>(length)), 0);
                break;
            case Case::silent:
                // The gains ramp to silence over the first block.
                EXPECT_EQ(wet->samples.getMagnitude(channel, 256, length - 256), 0.0f);
                break;
            }
        }
    }
}

TEST_F(Renderer, RefusesAnUnknownParameter)
{
    const auto [exitCode, output] = render({"NoSuchParameter=1"});
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(output.contains("unknown parameter NoSuchParameter")) << output;
    EXPECT_TRUE(output.contains("DryLevel")) << output;
}

} // namespace
