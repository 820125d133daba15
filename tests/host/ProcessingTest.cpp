// Audio through the plug-in as a host sends it: the chorus adds a wet signal to a sine, and the host's
// bypass returns the input unchanged.

#include "host/HostTest.h"

#include <random>

namespace
{

juce::AudioBuffer<float> sine(int channels, int samples, double sampleRate)
{
    juce::AudioBuffer<float> audio(channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            audio.setSample(c, i,
                            static_cast<float>(0.5 * std::sin(juce::MathConstants<double>::twoPi * 440.0 *
                                                              static_cast<double>(i) / sampleRate)));
    return audio;
}

class Processing : public HostTest
{
};

TEST_F(Processing, SineThroughTheChorusGainsAWetSignal)
{
    struct Case
    {
        int channels;
        double sampleRate;
        int blockSize;
    };
    const Case cases[] = {{2, 48000.0, 512}, {1, 44100.0, 100}, {2, 96000.0, 1024}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.channels) + " channels at " + juce::String(c.sampleRate) +
                     " Hz, blocks of " + juce::String(c.blockSize));
        auto plugin = loadPlugin();
        ASSERT_NE(plugin, nullptr);
        ASSERT_TRUE(plugin->setChannelCount(c.channels));
        plugin->prepare(c.sampleRate, c.blockSize);

        const int length = static_cast<int>(c.sampleRate);
        const auto input = sine(c.channels, length, c.sampleRate);
        auto output = input;
        plugin->process(output, c.blockSize, false);

        // Over the second half second the output holds a wet signal of comparable level beside the
        // dry sine: what is left after taking away the best-fitting multiple of the input is far
        // from silent (a mere gain change would leave nothing), and nothing blows up.
        const int start = length / 2;
        for (int channel = 0; channel < c.channels; ++channel)
        {
            double inputEnergy = 0.0;
            double product = 0.0;
            for (int i = start; i < length; ++i)
            {
                const double x = input.getSample(channel, i);
                const double y = output.getSample(channel, i);
                ASSERT_TRUE(std::isfinite(y));
                inputEnergy += x * x;
                product += x * y;
            }
            const double gain = product / inputEnergy;
            double residualEnergy = 0.0;
            for (int i = start; i < length; ++i)
            {
                const double residual = output.getSample(channel, i) - gain * input.getSample(channel, i);
                residualEnergy += residual * residual;
            }
            EXPECT_GT(residualEnergy, 0.05 * inputEnergy) << "channel " << channel;
            EXPECT_LT(output.getMagnitude(channel, start, length - start), 4.0f) << "channel " << channel;
        }
    }
}

TEST_F(Processing, BypassedOutputIsTheInputBitForBit)
{
    struct Case
    {
        int channels;
        int blockSize;
    };
    const Case cases[] = {{2, 512}, {1, 64}, {6, 333}, {14, 1000}};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.channels) + " channels, blocks of " + juce::String(c.blockSize));
        auto plugin = loadPlugin();
        ASSERT_NE(plugin, nullptr);
        ASSERT_TRUE(plugin->setChannelCount(c.channels));
        plugin->prepare(48000.0, c.blockSize);

        // Process normally first, so that the bypass also has to leave the chorus's state alone.
        auto warmUp = sine(c.channels, 4 * c.blockSize, 48000.0);
        plugin->process(warmUp, c.blockSize, false);

        juce::AudioBuffer<float> input(c.channels, 48000 / 4);
        for (int channel = 0; channel < c.channels; ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
                input.setSample(channel, i, noise(random));
        auto output = input;
        plugin->process(output, c.blockSize, true);

        for (int channel = 0; channel < c.channels; ++channel)
            EXPECT_EQ(std::memcmp(output.getReadPointer(channel), input.getReadPointer(channel),
                                  sizeof(float) * static_cast<size_t>(input.getNumSamples())),
                      0)
                << "channel " << channel;
    }
}

// The VST3 rules forbid blocks larger than the host announced, but hosts send them: the plug-in
// takes them in pieces of the announced size, as if the host had sent those.
TEST_F(Processing, BlocksLargerThanAnnouncedGoThroughInPieces)
{
    const auto input = sine(2, 5000, 48000.0);
    std::vector<juce::AudioBuffer<float>> outputs;
    for (const int hostBlock : {5000, 64})
    {
        auto plugin = loadPlugin();
        ASSERT_NE(plugin, nullptr);
        plugin->prepare(48000.0, 64);
        outputs.push_back(input);
        plugin->process(outputs.back(), hostBlock, false);
    }
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ(std::memcmp(outputs[0].getReadPointer(channel), outputs[1].getReadPointer(channel),
                              sizeof(float) * static_cast<size_t>(input.getNumSamples())),
                  0)
            << "channel " << channel;
    EXPECT_GT(outputs[0].getMagnitude(0, input.getNumSamples()), 0.1f);
}

// Preparing again with another rate or block size sets the plug-in up for them: the output is that
// of an instance prepared for them in the first place.
TEST_F(Processing, PreparingAgainTakesTheNewRateAndBlockSize)
{
    struct Case
    {
        double firstRate;
        int firstBlock;
        double rate;
        int block;
    };
    const Case cases[] = {
        {44100.0, 512, 48000.0, 512}, {48000.0, 64, 48000.0, 4096}, {96000.0, 128, 44100.0, 1000}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.firstRate) + "/" + juce::String(c.firstBlock) + " then " +
                     juce::String(c.rate) + "/" + juce::String(c.block));
        const auto input = sine(2, 3 * c.block, c.rate);
        std::vector<juce::AudioBuffer<float>> outputs;
        for (const bool preparedBefore : {true, false})
        {
            auto plugin = loadPlugin();
            ASSERT_NE(plugin, nullptr);
            if (preparedBefore)
                plugin->prepare(c.firstRate, c.firstBlock);
            plugin->prepare(c.rate, c.block);
            outputs.push_back(input);
            plugin->process(outputs.back(), c.block, false);
        }
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ(std::memcmp(outputs[0].getReadPointer(channel), outputs[1].getReadPointer(channel),
                                  sizeof(float) * static_cast<size_t>(input.getNumSamples())),
                      0)
                << "channel " << channel;
    }
}

} // namespace
