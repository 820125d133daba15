#pragma once

#include "engine/processors/BaseAudioProcessor.h"
#include "engine/processors/ChannelFormat.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velk
{

/** Which bus layouts a processor accepts in which host, and how a framework channel set becomes
    an engine channel format. Host names are the host program's file name without its extension,
    compared ignoring case by "contains". */
class BusLayoutRules
{
public:
    BusLayoutRules() = delete;

    /** The file name of a program path without its extension: the text after the last "/" (or
        "\\"), ending before the last "." when that lies in the file name. */
    static juce::String hostNameOf(const juce::String& hostPath);

    /** The most channels a main bus may have: 2 in hosts named like "edius", and in hosts named
        like "adobe premiere" whose program path contains "cs"; defaultLimit elsewhere. */
    static int channelLimit(const juce::String& hostName, const juce::String& hostPath, int defaultLimit);

    /** True when the processor accepts the layout in the host: no more buses than the processor
        takes, main input and output not empty, equal unless the processor takes different layouts
        and the host is not named like "live", neither ambisonic, none above the channel limit, and
        each with at least one channel of a framework type below 62. */
    static bool isSupported(const juce::AudioProcessor::BusesLayout& layouts,
                            const audio::BaseAudioProcessor& processor, const juce::String& hostName,
                            const juce::String& hostPath, int defaultChannelLimit);

    /** The engine speaker type of a framework channel type (0 for types the engine does not
        name). */
    static int speakerTypeOf(juce::AudioChannelSet::ChannelType type);
};

/** The engine format of a framework channel set at a sample rate: the engine's default layout for
    its channel count, then each channel's speaker type mapped from the framework's type. */
audio::ChannelFormat makeChannelFormat(const juce::AudioChannelSet& set, double sampleRate);

} // namespace velk
