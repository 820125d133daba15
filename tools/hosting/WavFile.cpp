#include "tools/hosting/WavFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace velk::tools
{

std::optional<WavFile::Audio> WavFile::read(const juce::File& file, juce::String* reason)
{
    const auto refuse = [reason](const juce::String& why) -> std::optional<Audio>
    {
        if (reason != nullptr)
            *reason = why;
        return std::nullopt;
    };

    if (!file.exists())
        return refuse("there is no such file");
    if (file.isDirectory())
        return refuse("it is a folder");
    auto fileStream = std::make_unique<juce::FileInputStream>(file);
    if (fileStream->failedToOpen())
        return refuse("it cannot be opened (" + fileStream->getStatus().getErrorMessage() + ")");
    const auto* const opened = fileStream.get();

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(fileStream.release(), true));
    if (reader == nullptr || reader->numChannels == 0 || reader->bitsPerSample == 0)
        return refuse("it is no WAV file");
    if (reader->numChannels > static_cast<unsigned int>(maximumChannels))
        return refuse("it has " + juce::String(reader->numChannels) +
                      " channels; the plug-in takes at most " + juce::String(maximumChannels));
    const unsigned int bits = reader->bitsPerSample;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return refuse("its samples have " + juce::String(bits) +
                      " bits; only 8, 16, 24 and 32 bits are read");

    // The header's data size is not trusted: no more frames than the file's bytes can hold.
    const auto frameBytes = static_cast<juce::int64>(reader->numChannels) * (bits / 8);
    const juce::int64 frames = std::min(reader->lengthInSamples, file.getSize() / frameBytes);
    if (frames < 0 || frames > std::numeric_limits<int>::max())
        return refuse("it holds more samples than can be read");

    Audio audio;
    audio.sampleRate = reader->sampleRate;
    audio.samples.setSize(static_cast<int>(reader->numChannels), static_cast<int>(frames));
    if (!reader->read(&audio.samples, 0, audio.samples.getNumSamples(), 0, true, true))
        return refuse("its samples cannot be read");
    if (opened->getStatus().failed())
        return refuse("its samples cannot be read (" + opened->getStatus().getErrorMessage() + ")");
    return audio;
}

bool WavFile::write(const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate)
{
    // Written beside the file and moved over it once complete: a failed write leaves no part of it.
    const juce::TemporaryFile temporary(file, juce::TemporaryFile::useHiddenFile);
    {
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            return false;
        const auto* const fileStream = stream.get();

        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(
            stream.get(), sampleRate, static_cast<unsigned int>(samples.getNumChannels()), 32, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns the stream now

        // The writer's flush writes the header and passes on every byte the stream holds.
        if (!writer->writeFromAudioSampleBuffer(samples, 0, samples.getNumSamples()) || !writer->flush() ||
            fileStream->getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

} // namespace velk::tools
