#pragma once

#include "engine/dsp/Signal.h"

#include <random>
#include <vector>

namespace velk::audio::signaltest
{

using Rows = std::vector<std::vector<float>>;

/** A signal holding the given rows (all of equal length). */
inline Signal makeSignal(const Rows& rows)
{
    const int channels = static_cast<int>(rows.size());
    const int length = rows.empty() ? 0 : static_cast<int>(rows.front().size());
    Signal signal(channels, length);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < length; ++i)
            signal.getWritePointer(channel)[i] =
                rows[static_cast<std::size_t>(channel)][static_cast<std::size_t>(i)];
    return signal;
}

/** The rows of the signal's shape. */
inline Rows toRows(const Signal& signal)
{
    Rows rows(static_cast<std::size_t>(signal.getNumChannels()));
    for (int channel = 0; channel < signal.getNumChannels(); ++channel)
        if (!signal.isEmpty())
            rows[static_cast<std::size_t>(channel)].assign(
                signal.getReadPointer(channel), signal.getReadPointer(channel) + signal.getLength());
    return rows;
}

/** A signal counting up from `start` along each channel, channel c offset by 1000 * c. */
inline Signal countingSignal(int channels, int length, float start)
{
    Signal signal(channels, length);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < length; ++i)
            signal.getWritePointer(channel)[i] =
                start + static_cast<float>(i) + 1000.0f * static_cast<float>(channel);
    return signal;
}

/** Rows of uniform random values in [low, high). */
inline Rows randomRows(std::mt19937& random, int channels, int length, float low = -1.0f, float high = 1.0f)
{
    std::uniform_real_distribution<float> distribution(low, high);
    Rows rows(static_cast<std::size_t>(channels), std::vector<float>(static_cast<std::size_t>(length)));
    for (auto& row : rows)
        for (auto& value : row)
            value = distribution(random);
    return rows;
}

} // namespace velk::audio::signaltest
