#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <optional>

namespace velk::tools
{

/** Reading and writing WAV files as float samples. */
class WavFile
{
public:
    struct Audio
    {
        juce::AudioBuffer<float> samples;
        double sampleRate = 0.0;
    };

    /** The most channels read accepts: the widest bus the plug-in takes. */
    static constexpr int maximumChannels = 14;

    /** The file's samples and rate, or nothing (with the reason in reason, when given) when it does
        not exist, is a folder, cannot be opened or read, is no WAV file, or has more than
        maximumChannels channels or samples of another size than 8, 16, 24 or 32 bits. Those are
        refused from the header, before any sample is read: the framework's reader never ends on a
        frame of more than 5,760 bytes and reads other sample sizes as garbage. A header that
        declares more samples than the file holds gives the whole frames the file holds from its
        data chunk's start on. */
    static std::optional<Audio> read(const juce::File& file, juce::String* reason = nullptr);

    /** Writes the samples as 32-bit float WAV, replacing the file; false when it cannot, and then the
        file is as it was (the samples go to a hidden file beside it, which replaces it once
        complete). */
    static bool write(const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate);
};

} // namespace velk::tools
