#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace velk::tools
{

/** One instance of a VST3 plug-in, loaded from its bundle through JUCE's VST3 hosting the way a host
    loads it. Create, set up and destroy it on the message thread. */
class HostedPlugin
{
public:
    /** The descriptions of the plug-in classes that the bundle's factory lists; empty when the bundle
        cannot be loaded. */
    static juce::OwnedArray<juce::PluginDescription> describe(const juce::File& bundle);

    /** The lowest and highest sample rates the plug-in runs at, in whole hertz as WAV files give
        them: its voice responses last 15 ms and need a sample at least, and it takes no rate above
        10 MHz. At any other rate its preparation fails, which it does not tell a host (its blocks
        then come out silent). */
    static constexpr int lowestSampleRate = 67;
    static constexpr int highestSampleRate = 10000000;

    /** Loads the first plug-in class of the bundle; null with the reason in error when that fails. */
    static std::unique_ptr<HostedPlugin> load(const juce::File& bundle, juce::String& error);

    explicit HostedPlugin(std::unique_ptr<juce::AudioPluginInstance> instance);

    juce::AudioPluginInstance& getInstance() { return *instance; }

    /** Asks for channelSetFor(channelCount) on the main input and output bus; false when the plug-in
        refuses it. Call before prepare. */
    bool setChannelCount(int channelCount);

    /** Prepares the plug-in for playback, again with another rate or block size. */
    void prepare(double sampleRate, int blockSize);

    /** The host parameter whose name is name, or null. */
    juce::AudioProcessorParameter* findParameter(const juce::String& name) const;

    /** Sets the parameter called name from a value text in the parameter's own terms; false with the
        reason in error for an unknown name, or for a text that is not one of the parameter's values
        (the reason names the parameter and the values it takes). A continuous parameter takes
        exactly a number (blanks around it aside) from its lowest to its highest value as its texts
        show them; nothing is clamped. A discrete one takes one of its step texts (in any case) or,
        when those are numbers, their number; one whose steps are not numbers also the index of a
        step, and a switch also Off and On. The message thread only. */
    bool setParameterFromText(const juce::String& name, const juce::String& text, juce::String& error);

    /** Processes audio in place in blocks of at most blockSize samples (bypassed: the host's bypass)
        and returns the processor time the calling thread spent in the plug-in, in seconds. The
        buffer has one channel per channel of the main buses; prepare first. */
    double process(juce::AudioBuffer<float>& audio, int blockSize, bool bypassed);

    /** The channel set used for a main bus of channelCount channels: mono, stereo, the usual
        surround set of that size (up to 7.1, 7.1.4 and 7.1.6), else discrete channels. */
    static juce::AudioChannelSet channelSetFor(int channelCount);

private:
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

} // namespace velk::tools
