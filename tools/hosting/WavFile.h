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

    /** The file's samples and rate, or nothing when it cannot be read as WAV. A header that
        declares more samples than the file holds gives the samples the file holds. */
    static std::optional<Audio> read(const juce::File& file);

    /** Writes the samples as 32-bit float WAV, replacing the file; false when it cannot. */
    static bool write(const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate);
};

} // namespace velk::tools
