/*
 * Turns windows of samples into meter levels for each channel. measure adapts to the window's
 * channel count, oversamples when the factor is above 1 and passes the block to measureBlock,
 * which updates the levels that getLevels copies out. Until prepare has supplied channels and a
 * positive, finite rate, measure returns false without measuring. The methods ending in Locked, as
 * well as measureBlock and hasSomethingToShow, expect the caller to hold meterLock; it is not
 * recursive, so they must not take it themselves.
 */
#include "engine/analysis/LevelMeasurement.h"

#include "engine/dsp/SignalKernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velk::audio
{

namespace
{

/** A measured level as the displays can take it: NaN (a broken block) reads 0 and infinity the
    largest float, so that one bad block cannot leave a display stuck. */
float finiteLevel(float value)
{
    // The comparison is false for NaN, which therefore takes the 0 branch; std::min alone would
    // hand the NaN through.
    return value >= 0.0f ? std::min(value, std::numeric_limits<float>::max()) : 0.0f;
}

bool hasRate(const ChannelFormat& format)
{
    return format.getNumChannels() > 0 && format.getSampleRate() > 0.0 &&
           std::isfinite(format.getSampleRate());
}

} // namespace

LevelMeasurement::LevelMeasurement() = default;

void LevelMeasurement::prepare(const ChannelFormat& newFormat, int newWindowLength)
{
    const std::lock_guard<std::mutex> guard(meterLock);
    prepareLocked(newFormat, newWindowLength);
}

void LevelMeasurement::prepareLocked(const ChannelFormat& newFormat, int newWindowLength)
{
    format = newFormat;
    windowLength = std::max(newWindowLength, 0);
    // The converter gets the new format first, because resetLocked then resets it.
    prepareResamplerLocked();
    resetLocked();
}

void LevelMeasurement::prepareResamplerLocked()
{
    if (oversampling <= 1 || !hasRate(format))
        return;
    resampler.setParameterValue(SampleRateConversion::linearInterpolationIndex, 0.0f, nullptr, true);
    resampler.setParameterValue(SampleRateConversion::upSamplingFactorIndex, static_cast<float>(oversampling),
                                nullptr, true);
    resampler.setParameterValue(SampleRateConversion::cutOffScalingIndex, 100.0f, nullptr, true);
    ChannelFormat output = format;
    // For example, 48000 Hz with a factor of 4 gives an output rate of 192000 Hz.
    output.setSampleRate(format.getSampleRate() * oversampling);
    resampler.prepare(format, output);
}

void LevelMeasurement::reset()
{
    const std::lock_guard<std::mutex> guard(meterLock);
    resetLocked();
}

void LevelMeasurement::resetLocked()
{
    const auto channels = static_cast<std::size_t>(format.getNumChannels());
    // Minima start from full scale, so that the first lower reading shows at once.
    const float start = inverted ? 1.0f : 0.0f;
    rmsLevels.assign(channels, start);
    peakLevels.assign(channels, start);
    heldLevels.assign(channels, start);
    peakHistory.clear();
    if (oversampling > 1 && hasRate(format))
        resampler.reset();
    overallMaximum = 0.0f;
}

void LevelMeasurement::setOversampling(int factor)
{
    const std::lock_guard<std::mutex> guard(meterLock);
    oversampling = std::max(factor, 1);
    // Drops the peaks measured with the old factor. The displayed levels stay and carry on from
    // where they are.
    peakHistory.clear();
    prepareResamplerLocked();
}

int LevelMeasurement::getOversampling() const
{
    const std::lock_guard<std::mutex> guard(meterLock);
    return oversampling;
}

void LevelMeasurement::setPeakHoldTime(float seconds)
{
    const std::lock_guard<std::mutex> guard(meterLock);
    peakHoldTime = seconds;
}

void LevelMeasurement::setDropRate(float decibelsPerSecond)
{
    const std::lock_guard<std::mutex> guard(meterLock);
    dropRate = decibelsPerSecond > 0.0f ? decibelsPerSecond : 0.0f;
}

void LevelMeasurement::setInverted(bool shouldMeasureMinima)
{
    const std::lock_guard<std::mutex> guard(meterLock);
    inverted = shouldMeasureMinima;
}

void LevelMeasurement::clearMaximum()
{
    const std::lock_guard<std::mutex> guard(meterLock);
    overallMaximum = 0.0f;
}

LevelMeasurement::Levels LevelMeasurement::getLevels() const
{
    const std::lock_guard<std::mutex> guard(meterLock);
    // Copying all four under one lock keeps them from the same window.
    return {rmsLevels, peakLevels, heldLevels, overallMaximum};
}

int LevelMeasurement::getNumChannels() const
{
    const std::lock_guard<std::mutex> guard(meterLock);
    return format.getNumChannels();
}

bool LevelMeasurement::measure(const Signal& window)
{
    const std::lock_guard<std::mutex> guard(meterLock);
    if (!hasRate(format))
        return false;
    // Only the channel count is taken from the window; the rate and window length stay. The new
    // format is kept, so further windows with this count do not restart the levels again.
    if (window.getNumChannels() > 0 && window.getNumChannels() != format.getNumChannels())
    {
        ChannelFormat adapted;
        adapted.setDefaultLayout(window.getNumChannels());
        adapted.setSampleRate(format.getSampleRate());
        prepareLocked(adapted, windowLength);
    }
    // An empty window is not measured, so the displays do not fall during it.
    if (!window.isEmpty() && window.getNumChannels() > 0)
    {
        // The converter returns nothing until its filter has seen enough input.
        const Signal block = oversampling > 1 ? resampler.process(window, false) : window;
        if (!block.isEmpty())
            measureBlock(block);
    }
    return inverted || hasSomethingToShow();
}

void LevelMeasurement::measureBlock(const Signal& block)
{
    const int channels = block.getNumChannels();
    const int length = block.getLength();
    const auto count = static_cast<std::size_t>(channels);

    std::vector<float> rms = block.getRms();
    // The old contents do not matter: each row is filled by absolute before it is read.
    magnitudes.setSizeForOverwrite(channels, length);
    std::vector<float> peaks(count, 0.0f);
    for (int channel = 0; channel < channels; ++channel)
    {
        float* row = magnitudes.getWritePointer(channel);
        throwIfError(kernels::absolute(block.getReadPointer(channel), row, length));
        auto& peak = peaks[static_cast<std::size_t>(channel)];
        throwIfError(inverted ? kernels::minimum(row, length, peak) : kernels::maximum(row, length, peak));
        peak = finiteLevel(peak);
        // The factor is the square root of 2: a full-scale sine has an RMS of 0.7071 and so reads
        // 1.0, the same as its peak.
        rms[static_cast<std::size_t>(channel)] =
            finiteLevel(rms[static_cast<std::size_t>(channel)] * 1.4142135f);
    }
    // In inverted mode peaks holds minima, so this keeps the largest minimum. Reading the result
    // of max_element needs at least one channel.
    overallMaximum = std::max(overallMaximum, *std::max_element(peaks.begin(), peaks.end()));
    rmsLevels.resize(count, 0.0f);
    peakLevels.resize(count, 0.0f);

    // Over a block of T seconds at the base rate the displays fall by dropRate x T dB.
    const auto product = static_cast<float>(static_cast<double>(length) * static_cast<double>(dropRate));
    // The length counts oversampled samples, so the rate is multiplied too. With 960 samples at
    // 48000 Hz, factor 4 and 48 dB/s: 3840 x 48 / 192000 gives x = -0.96 dB, and e is about 0.895.
    const float x = -product / static_cast<float>(oversampling * format.getSampleRate());
    const auto e = static_cast<float>(std::pow(10.0, static_cast<double>(x / 20.0f)));
    const auto follow = [this, e](float measured, float& shown)
    {
        const bool jumps = inverted ? measured < shown : measured > shown;
        // Moves from the shown level towards the measured one without passing it. With e = 0.895
        // and a silent window, 1.0 falls to 0.895; a drop rate of 0 gives e = 1 and the level
        // stands still.
        shown = jumps ? measured : measured * (1.0f - e) + shown * e;
    };
    for (std::size_t channel = 0; channel < count; ++channel)
    {
        follow(peaks[channel], peakLevels[channel]);
        follow(rms[channel], rmsLevels[channel]);
    }

    // The history covers the last peakHoldTime seconds of windows (at the base rate). A hold time
    // that is no number keeps nothing beyond the current window.
    peakHistory.push_back(peaks);
    // Each entry counts as one full window, whatever its real length. Windows of 960 samples at
    // 48000 Hz last 0.02 s, so a hold time of 3 s keeps up to 150 entries. The minimum of 1 keeps
    // the duration above zero.
    const double windowSeconds = static_cast<double>(std::max(windowLength, 1)) / format.getSampleRate();
    while (!peakHistory.empty() &&
           !(windowSeconds * static_cast<double>(peakHistory.size()) <= static_cast<double>(peakHoldTime)))
        peakHistory.pop_front();

    // Starts from the current peaks because a hold time shorter than one window removes even the
    // entry just added. Entries may differ in channel count, hence the smaller size as the loop's
    // bound.
    heldLevels = peaks;
    for (const auto& entry : peakHistory)
        for (std::size_t channel = 0; channel < std::min(count, entry.size()); ++channel)
            heldLevels[channel] = inverted ? std::min(heldLevels[channel], entry[channel])
                                           : std::max(heldLevels[channel], entry[channel]);
}

// After a level of 1.0 followed by silence, the peak must fall 200 dB to reach the threshold,
// about 4.2 s at 48 dB/s. With a drop rate of 0 it never gets there, and the result stays true
// until a reset.
bool LevelMeasurement::hasSomethingToShow() const
{
    const auto above = [](const std::vector<float>& levels)
    { return std::any_of(levels.begin(), levels.end(), [](float level) { return level > silenceLevel; }); };
    return above(heldLevels) || above(peakLevels) || above(rmsLevels);
}

} // namespace velk::audio
