#include "tools/hosting/WavFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace velk::tools
{

namespace
{

/** Reads through another stream and keeps the position at which the first read since forgetReads
    began. The framework's WAV reader keeps its data chunk's start to itself; where it reads the
    first sample shows it. */
class FirstReadWatch : public juce::InputStream
{
public:
    explicit FirstReadWatch(std::unique_ptr<juce::InputStream> watched)
        : stream(std::move(watched))
    {
    }

    void forgetReads() { firstRead.reset(); }
    std::optional<juce::int64> getFirstRead() const { return firstRead; }

    juce::int64 getTotalLength() override { return stream->getTotalLength(); }
    bool isExhausted() override { return stream->isExhausted(); }
    juce::int64 getPosition() override { return stream->getPosition(); }
    bool setPosition(juce::int64 position) override { return stream->setPosition(position); }

    int read(void* destination, int maximumBytes) override
    {
        if (!firstRead)
            firstRead = stream->getPosition();
        return stream->read(destination, maximumBytes);
    }

private:
    std::unique_ptr<juce::InputStream> stream;
    std::optional<juce::int64> firstRead;
};

} // namespace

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
    auto watched = std::make_unique<FirstReadWatch>(std::move(fileStream));
    auto* const watch = watched.get();

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(watched.release(), true));
    if (reader == nullptr || reader->numChannels == 0 || reader->bitsPerSample == 0)
        return refuse("it is no WAV file");
    if (reader->numChannels > static_cast<unsigned int>(maximumChannels))
        return refuse("it has " + juce::String(reader->numChannels) +
                      " channels; the plug-in takes at most " + juce::String(maximumChannels));
    const unsigned int bits = reader->bitsPerSample;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return refuse("its samples have " + juce::String(bits) +
                      " bits; only 8, 16, 24 and 32 bits are read");

    // The header's data size is not trusted: no more frames than the file holds from the data
    // chunk's start on.
    juce::int64 frames = 0;
    if (reader->lengthInSamples > 0)
    {
        juce::AudioBuffer<float> first(static_cast<int>(reader->numChannels), 1);
        watch->forgetReads();
        reader->read(&first, 0, 1, 0, true, true);
        const juce::int64 dataStart = watch->getFirstRead().value_or(watch->getTotalLength());
        const auto frameBytes = static_cast<juce::int64>(reader->numChannels) * (bits / 8);
        const juce::int64 heldBytes = std::max<juce::int64>(0, watch->getTotalLength() - dataStart);
        frames = std::min(reader->lengthInSamples, heldBytes / frameBytes);
    }
    if (frames > std::numeric_limits<int>::max())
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
