#include "engine/processors/SampleRateConversion.h"

#include "engine/dsp/KernelStatus.h"
#include "engine/dsp/SignalConversions.h"
#include "engine/dsp/SignalKernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velk::audio
{

namespace
{

/** The longest row a signal can hold (its stride must fit an int). */
constexpr int maximumLength = std::numeric_limits<int>::max() / 16 * 16;

/** PitchScale values below this (0 at the parameter's two decimals) produce no output. */
constexpr float smallestPitchScale = 0.005f;

constexpr double pi = 3.14159265358979323846;

bool isUsableRate(double rate)
{
    return std::isfinite(rate) && rate > 0.0;
}

/** A read position split into whole input samples and a fraction in [0, 1). Advancing it gives
    the same fractions however the samples are split into blocks, because the whole part, which
    each block reduces, never takes part in the rounding. */
struct Position
{
    int64_t whole = 0;
    double fraction = 0.0;

    void advance(double step)
    {
        const double sum = fraction + step;
        const double carry = std::floor(sum);
        whole += static_cast<int64_t>(carry);
        fraction = sum - carry; // exact
    }

    /** True when the position is at most limit. */
    bool isWithin(int64_t limit) const { return whole < limit || (whole == limit && fraction == 0.0); }
};

} // namespace

SampleRateConversion::SampleRateConversion()
{
    pitchScale.setup("PitchScale", "%", {0.0f, 1000.0f}, 100.0f, 2);
    filterLengthMs.setup("FilterLength", "ms", {0.1f, 100.0f}, 1.5f, 2);
    cutOffScaling.setup("CutOffScaling", "%", {50.0f, 100.0f}, 100.0f, 2);
    upSamplingFactor.setup("UpSamplingFactor", "", {1, 4096}, 64, 0);
    upSamplingFactor.setDiscrete(true);
    linearInterpolation.setup("LinearInterpolation", "", false);

    registerParameter(pitchScaleIndex, &pitchScale);
    registerParameter(filterLengthIndex, &filterLengthMs);
    registerParameter(cutOffScalingIndex, &cutOffScaling);
    registerParameter(upSamplingFactorIndex, &upSamplingFactor);
    registerParameter(linearInterpolationIndex, &linearInterpolation);
}

SampleRateConversion::~SampleRateConversion() = default;

std::string SampleRateConversion::getName() const
{
    return "ReSample";
}

bool SampleRateConversion::prepare(const ChannelFormat& input, const ChannelFormat& output)
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    if (input.getNumChannels() != output.getNumChannels())
        return false;
    BaseAudioProcessor::prepare(input, output);
    designFilter();
    reset();
    return true;
}

ProcessingDetails SampleRateConversion::getProcessingDetails() const
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    ProcessingDetails details;
    details.latency = filterLength / 2 + 1;
    details.rateRatio = 0.0;
    if (getStep() > 0.0)
    {
        const double ratio = outputFormat.getSampleRate() * 100.0 /
                             (static_cast<double>(pitchScale.getTypedValue()) * inputFormat.getSampleRate());
        if (std::isfinite(ratio))
            details.rateRatio = ratio;
    }
    return details;
}

void SampleRateConversion::reset()
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    readPosition = 0.0;
    queue.clear();
    queue.push(Signal(inputFormat.getNumChannels(), filterLength / 2, 0.0));
}

double SampleRateConversion::getStep() const
{
    const double inputRate = inputFormat.getSampleRate();
    const double outputRate = outputFormat.getSampleRate();
    const float pitch = pitchScale.getTypedValue();
    if (!isUsableRate(inputRate) || !isUsableRate(outputRate) || !(pitch >= smallestPitchScale))
        return 0.0;
    // A step longer than any queue can hold would never produce a sample.
    const double step = static_cast<double>(pitch) * inputRate / (outputRate * 100.0);
    return step > 0.0 && step < maximumLength ? step : 0.0;
}

bool SampleRateConversion::takeFilterChanges()
{
    bool changed = false;
    for (int index = 0; index < getNumParameters(); ++index)
        if (ProcessorParameter* parameter = parameterAt(index); parameter != nullptr)
            if (parameter->clearChanged() && index != linearInterpolationIndex)
                changed = true;
    return changed;
}

void SampleRateConversion::designFilter()
{
    const int phases = upSamplingFactor.getTypedValue();
    phaseCountMinus1 = phases - 1;
    plainDelayPhase = -1;
    filterLength = 0;
    coefficients = DoubleSignal();

    const double inputRate = inputFormat.getSampleRate();
    const double outputRate = outputFormat.getSampleRate();
    if (!isUsableRate(inputRate) || !isUsableRate(outputRate))
        return;

    const double exactLength = static_cast<double>(filterLengthMs.getTypedValue()) * inputRate / 1000.0;
    const int length =
        exactLength < maximumLength ? static_cast<int>(std::nearbyint(exactLength)) : maximumLength;

    // Cut-off relative to the input Nyquist frequency: lowered by the rate ratio when the output
    // rate is below the (pitch-scaled) input rate. Below the smallest pitch the ratio counts as
    // infinite, so no division by zero can occur.
    const float pitch = pitchScale.getTypedValue();
    const double scaledInputRate = pitch >= smallestPitchScale ? static_cast<double>(pitch) * inputRate : 0.0;
    const double limit = scaledInputRate > outputRate * 100.0 ? outputRate * 100.0 / scaledInputRate : 1.0;
    const float h = cutOffScaling.getTypedValue() / 100.0f * static_cast<float>(limit);

    filterLength = length;
    if (length < 1)
        return;

    coefficients = DoubleSignal(phases, length);
    const int centre = length / 2;
    const float sigma = 0.1f * static_cast<float>(length);
    for (int p = 0; p < phases; ++p)
    {
        double* row = coefficients.getWritePointer(p);
        const double offset = static_cast<double>(p) / static_cast<double>(phases);
        for (int j = 0; j < length; ++j)
        {
            const double v = static_cast<double>(j - centre) - offset;
            const double w = pi * static_cast<double>(h) * v;
            const double sinc = w == 0.0 ? 1.0 : std::sin(w) / w;
            const double z = v / static_cast<double>(sigma);
            row[j] = std::exp(-0.5 * z * z) * static_cast<double>(h) * sinc;
        }
    }
    // With the full cut-off, phase 0 samples the sinc at whole numbers: a plain delay of L / 2.
    if (h == 1.0f)
        plainDelayPhase = 0;
}

void SampleRateConversion::trimQueue()
{
    const int64_t excess = queue.getAvailable() - (static_cast<int64_t>(filterLength) + 1);
    if (excess > 0)
        queue.skip(static_cast<int>(std::min<int64_t>(excess, std::numeric_limits<int>::max())));
}

double SampleRateConversion::readAt(const double* row, int64_t k) const
{
    const int64_t phases = static_cast<int64_t>(phaseCountMinus1) + 1;
    const auto phase = static_cast<int>(k % phases);
    const int64_t base = k / phases;
    if (phase == plainDelayPhase)
        return row[base + filterLength / 2];
    if (filterLength < 1)
        return 0.0;
    double result = 0.0;
    throwIfError(kernels::dotProduct(row + base, coefficients.getReadPointer(phase), filterLength, result));
    return result;
}

Signal SampleRateConversion::process(const Signal& input, bool bypassed)
{
    if (input.isEmpty())
        return {};

    const std::lock_guard<std::recursive_mutex> guard(lock);
    if (takeFilterChanges())
        designFilter();

    const double step = getStep();
    queue.push(input);
    if (step <= 0.0)
    {
        trimQueue();
        return {};
    }

    if (bypassed || step == 1.0)
    {
        // One output sample per queued sample, as far as the filter's look-ahead allows.
        const int64_t passed = std::min<int64_t>(queue.getAvailable(), maximumLength) - filterLength - 1;
        const double byStep = std::floor(static_cast<double>(passed) / step);
        const int64_t count = std::min(passed, static_cast<int64_t>(std::min(byStep, double{maximumLength})));
        if (count <= 0)
            return {};
        return copyQueued(static_cast<int>(count));
    }
    return filterQueued(step);
}

Signal SampleRateConversion::copyQueued(int count)
{
    // The read position's fraction is kept; the whole samples passed are consumed.
    Signal output(inputFormat.getNumChannels(), count);
    queue.read(output);
    return output;
}

Signal SampleRateConversion::filterQueued(double step)
{
    const int64_t queued = std::min<int64_t>(queue.getAvailable(), maximumLength);
    const int64_t limit = queued - filterLength - 1;

    // An output sample is due when the filter window of the sample after it is queued as well
    // (its position at most queued - L - 1).
    const Position start{0, readPosition};
    Position end = start; // the read position after the last output sample due
    int count = 0;
    for (Position next = start; count < maximumLength; ++count)
    {
        next.advance(step);
        if (!next.isWithin(limit))
            break;
        end = next;
    }
    if (count == 0)
        return {};

    const DoubleSignal x = toDoubleSignal(queue.peek(static_cast<int>(queued)));
    const int channels = inputFormat.getNumChannels();
    const int usedChannels = std::min(channels, x.getNumChannels());
    DoubleSignal y(channels, count);
    for (int channel = usedChannels; channel < channels; ++channel)
        throwIfError(kernels::zero(y.getWritePointer(channel), count));

    // Every channel replays the same positions, so all channels use the same phases.
    const int phases = phaseCountMinus1 + 1;
    const bool interpolate = linearInterpolation.getTypedValue();
    for (int channel = 0; channel < usedChannels; ++channel)
    {
        const double* row = x.getReadPointer(channel);
        double* out = y.getWritePointer(channel);
        Position position = start;
        for (int i = 0; i < count; ++i)
        {
            const double fine = position.fraction * phases;
            const int finePhase = std::min(static_cast<int>(fine), phaseCountMinus1);
            const int64_t k = position.whole * phases + finePhase;
            const double a = readAt(row, k);
            if (interpolate)
            {
                const auto weight = static_cast<float>(fine - finePhase);
                out[i] = a + (readAt(row, k + 1) - a) * static_cast<double>(weight);
            }
            else
            {
                out[i] = a;
            }
            position.advance(step);
        }
    }

    queue.skip(static_cast<int>(end.whole));
    readPosition = end.fraction;
    return toSignal(y);
}

} // namespace velk::audio
