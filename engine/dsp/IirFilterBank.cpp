#include "engine/dsp/IirFilterBank.h"

#include <stdexcept>

namespace velk::audio
{

void IirFilterBank::setCoefficients(int newChannels, const IirCoefficients& coefficients)
{
    const auto& [newB, newA] = coefficients;
    if (newChannels < 0)
        throw std::invalid_argument("IirFilterBank::setCoefficients: negative channel count");
    if (newB.empty() || newA.size() != newB.size())
        throw std::invalid_argument("IirFilterBank::setCoefficients: b is empty or a has another length");

    const int newOrder = static_cast<int>(newB.size()) - 1;
    if (newOrder == order && newChannels == channels && states.size() == static_cast<std::size_t>(channels))
    {
        // Same shape: each filter goes on from its current delay line with the new taps. The taps
        // are the same for every channel, so a refusal comes from the first one, before any
        // change.
        for (int channel = 0; channel < channels; ++channel)
        {
            double* const line = order > 0 ? delayLines.getWritePointer(channel) : nullptr;
            auto& state = states[static_cast<std::size_t>(channel)];
            throwIfError(state.getDelayLine(line));
            throwIfError(state.init(newB.data(), newA.data(), order, line));
        }
        b = newB;
        a = newA;
        return;
    }

    // New shape: fresh filters from silence, built aside so that a refusal changes nothing.
    std::vector<kernels::IirState> fresh(static_cast<std::size_t>(newChannels));
    for (auto& state : fresh)
        throwIfError(state.init(newB.data(), newA.data(), newOrder, nullptr));
    DoubleSignal zeroLines(newChannels, newOrder, 0.0);

    states = std::move(fresh);
    delayLines = std::move(zeroLines);
    b = newB;
    a = newA;
    order = newOrder;
    channels = newChannels;
}

void IirFilterBank::checkInput(const DoubleSignal& signal) const
{
    if (signal.getNumChannels() < channels)
        throw std::invalid_argument("IirFilterBank: the signal has fewer channels than the bank");
}

DoubleSignal IirFilterBank::process(const DoubleSignal& input)
{
    if (input.isEmpty())
        return {};
    checkInput(input);

    DoubleSignal output(channels, input.getLength());
    for (int channel = 0; channel < channels; ++channel)
        throwIfError(states[static_cast<std::size_t>(channel)].filter(
            input.getReadPointer(channel), output.getWritePointer(channel), input.getLength()));
    return output;
}

void IirFilterBank::processInPlace(DoubleSignal& signal)
{
    if (signal.isEmpty())
        return;
    checkInput(signal);

    for (int channel = 0; channel < channels; ++channel)
    {
        double* const row = signal.getWritePointer(channel);
        throwIfError(states[static_cast<std::size_t>(channel)].filter(row, row, signal.getLength()));
    }
}

} // namespace velk::audio
