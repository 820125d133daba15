#pragma once

#include "engine/dsp/DoubleSignal.h"
#include "engine/dsp/Signal.h"
#include "engine/dsp/SignalFifo.h"
#include "engine/processors/BaseAudioProcessor.h"
#include "engine/processors/BoolProcessorParameter.h"
#include "engine/processors/TypedProcessorParameter.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace velk::audio
{

/** Resamples a multi-channel signal by an arbitrary ratio with a polyphase windowed-sinc filter
    ("ReSample"). Input is queued; every call emits as many output samples as the queued input
    allows and keeps the fractional read position for the next call, so the output does not depend
    on how the input is split into blocks. The output has the input format's channel count.

    The filter has L = FilterLength x input rate / 1000 taps and UpSamplingFactor phases; its
    cut-off is CutOffScaling % of the input Nyquist frequency, lowered by the rate ratio when the
    output rate is the lower one. The queue starts with L / 2 zeros, which centre the filter on
    the read position; the first blocks therefore return fewer samples than they receive. When one
    output sample is exactly one input sample (step 1) or the converter is bypassed, queued samples
    are copied without filtering, never more than one per queued sample.

    No output at all comes from a converter whose input or output rate is not a positive finite
    number (before prepare, for example), whose PitchScale is below 0.005 % (0 at the parameter's
    resolution) or whose step (input samples per output sample) is longer than a signal can be;
    its queue then keeps only the last L + 1 samples. A filter shorter than one sample (L = 0)
    gives silence.

    Threads: prepare, reset, process and getProcessingDetails lock the converter's own mutex;
    parameters may be set from any thread and are picked up by the next process call. */
class SampleRateConversion : public BaseAudioProcessor
{
public:
    /** Parameter indices. */
    enum ParameterIndex
    {
        pitchScaleIndex = 0,
        filterLengthIndex = 1,
        cutOffScalingIndex = 2,
        upSamplingFactorIndex = 3,
        linearInterpolationIndex = 4
    };

    /** Registers the parameters with their defaults; no filter and an empty queue until prepare.
        Allocates. */
    SampleRateConversion();
    ~SampleRateConversion() override;

    /** Returns false and keeps everything when the two formats have different channel counts.
        Otherwise stores the formats, designs the filter, resets and returns true. Allocates (the
        coefficient table holds UpSamplingFactor x L doubles). */
    bool prepare(const ChannelFormat& input, const ChannelFormat& output) override;

    /** Latency L / 2 + 1 samples; rate ratio output rate x 100 / (PitchScale x input rate), or 0
        when the converter produces no output (see the class comment). */
    ProcessingDetails getProcessingDetails() const override;

    /** Read position 0; the queue holds L / 2 zero samples per input channel. Allocates from the
        sample pool only. */
    void reset() override;

    /** Queues input and returns the output samples that the queued input completes: an empty
        signal when there are none or input is empty. A change of PitchScale, FilterLength,
        CutOffScaling or UpSamplingFactor since the last call first redesigns the filter, which
        allocates the coefficient table. Otherwise audio-thread safe: samples come from the pool.
        Channels of the input format that input lacks come out silent; channels beyond the format
        are ignored. */
    Signal process(const Signal& input, bool bypassed) override;

    /** "ReSample". */
    std::string getName() const override;

private:
    /** Input samples per output sample, or 0 when the converter produces no output. */
    double getStep() const;

    /** Clears every changed flag; true when one of the filter's parameters was set. */
    bool takeFilterChanges();

    void designFilter();

    /** Drops all but the last L + 1 queued samples. */
    void trimQueue();

    /** The filter's phase (k modulo F) applied to row from sample k / F on. */
    double readAt(const double* row, int64_t k) const;

    Signal copyQueued(int count);
    Signal filterQueued(double step);

    TypedProcessorParameter<float> pitchScale;
    TypedProcessorParameter<float> filterLengthMs;
    TypedProcessorParameter<float> cutOffScaling;
    TypedProcessorParameter<int> upSamplingFactor;
    BoolProcessorParameter linearInterpolation;

    mutable std::recursive_mutex lock;
    int32_t phaseCountMinus1 = 0;
    int32_t filterLength = 0;
    int32_t plainDelayPhase = -1;
    DoubleSignal coefficients;
    SignalFifo queue;
    // Position of the next output sample in input samples from the start of the queue; always in
    // [0, 1) between calls.
    double readPosition = 0.0;
};

} // namespace velk::audio
