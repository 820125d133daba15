#pragma once

#include "engine/chorus/Chorus.h"
#include "engine/chorus/ChorusParameters.h"
#include "engine/processors/ChannelFormat.h"

#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace velk::audio::chorustest
{

using Index = ChorusParameterIndex;
using Settings = std::vector<std::pair<Index, float>>;

inline ChannelFormat makeFormat(int channels, double sampleRate)
{
    ChannelFormat format;
    format.setDefaultLayout(channels);
    format.setSampleRate(sampleRate);
    return format;
}

inline void setParameter(Chorus& chorus, Index index, float value)
{
    chorus.setParameterValue(static_cast<int>(index), value, nullptr, false);
}

inline float getParameter(const Chorus& chorus, Index index)
{
    return chorus.getParameterValue(static_cast<int>(index));
}

inline void apply(Chorus& chorus, const Settings& settings)
{
    for (const auto& [index, value] : settings)
        setParameter(chorus, index, value);
}

/** A chorus with the settings, prepared for that many channels at the rate. */
inline std::unique_ptr<Chorus> makeChorus(int channels, double sampleRate, const Settings& settings = {},
                                          int maximumBlockSize = 4096)
{
    auto chorus = std::make_unique<Chorus>();
    apply(*chorus, settings);
    chorus->setMaximumBlockSize(maximumBlockSize);
    const auto format = makeFormat(channels, sampleRate);
    chorus->prepare(format, format);
    return chorus;
}

/** Puts every parameter back to its default, applies the settings and prepares the chorus again
    for its format: a chorus as good as new, without working out its phase spectra again. */
inline void renew(Chorus& chorus, const Settings& settings = {})
{
    for (int index = 0; index < chorus.getNumParameters(); ++index)
        chorus.setParameterValue(index, chorus.getParameterDescriptor(index).defaultValue, nullptr, false);
    apply(chorus, settings);
    const auto format = chorus.getOutputFormat();
    chorus.prepare(format, format);
}

/** A sine of that frequency and amplitude in every channel, each channel shifted by a quarter
    turn more than the one before. */
inline Signal makeSine(int channels, int length, double frequency, double sampleRate, float amplitude = 0.5f,
                       int start = 0)
{
    Signal signal(channels, length);
    for (int channel = 0; channel < channels; ++channel)
    {
        float* row = signal.getWritePointer(channel);
        for (int i = 0; i < length; ++i)
            row[i] = amplitude * static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * frequency *
                                                                 (start + i) / sampleRate +
                                                             0.5 * 3.14159265358979323846 * channel));
    }
    return signal;
}

/** Uniform white noise in [-amplitude, amplitude), independent per channel. */
inline Signal makeNoise(int channels, int length, unsigned seed, float amplitude = 0.5f)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> distribution(-amplitude, amplitude);
    Signal signal(channels, length);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < length; ++i)
            signal.getWritePointer(channel)[i] = distribution(random);
    return signal;
}

/** Block lengths that add up to total: all of one length, or random ones in [1, longest]. */
inline std::vector<int> makeBlocks(int total, int length, unsigned seed = 0, int longest = 700)
{
    std::vector<int> blocks;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> draw(1, longest);
    for (int done = 0; done < total;)
    {
        const int next = std::min(total - done, length > 0 ? length : draw(random));
        blocks.push_back(next);
        done += next;
    }
    return blocks;
}

/** Samples from..from+length-1 of every channel as a new signal. */
inline Signal slice(const Signal& source, int from, int length)
{
    Signal part(source.getNumChannels(), length);
    for (int channel = 0; channel < source.getNumChannels(); ++channel)
        for (int i = 0; i < length; ++i)
            part.getWritePointer(channel)[i] = source.getReadPointer(channel)[from + i];
    return part;
}

/** Runs the input through the chorus in blocks of the given lengths; before block b,
    beforeBlock (b) may change parameters. Returns the joined output. */
template <typename BeforeBlock>
Signal runInBlocks(Chorus& chorus, const Signal& input, const std::vector<int>& blocks,
                   BeforeBlock&& beforeBlock)
{
    Signal output(input.getNumChannels(), input.getLength(), 0.0);
    int position = 0;
    for (std::size_t block = 0; block < blocks.size(); ++block)
    {
        beforeBlock(static_cast<int>(block));
        const Signal result = chorus.process(slice(input, position, blocks[block]), false);
        for (int channel = 0; channel < input.getNumChannels(); ++channel)
            for (int i = 0; i < blocks[block]; ++i)
                output.getWritePointer(channel)[position + i] = result.getReadPointer(channel)[i];
        position += blocks[block];
    }
    return output;
}

inline Signal runInBlocks(Chorus& chorus, const Signal& input, const std::vector<int>& blocks)
{
    return runInBlocks(chorus, input, blocks, [](int) {});
}

} // namespace velk::audio::chorustest
