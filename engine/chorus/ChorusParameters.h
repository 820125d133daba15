#pragma once

#include "engine/processors/BoolProcessorParameter.h"
#include "engine/processors/TypedProcessorParameter.h"

#include <array>

namespace velk::audio
{

class BaseAudioProcessor;
class ProcessorParameter;

/** The index of each chorus parameter. The order is a stored format: host automation, the
    processor state and preset files address parameters by it. */
enum class ChorusParameterIndex : int
{
    voiceCount = 0,
    dryLevel,
    effectLevel,
    frequencyModulationRate,
    frequencyModulationDepth,
    amplitudeModulationRate,
    amplitudeModulationDepth,
    preDelay,
    stereoSpread,
    equalizerEnabled,
    postHighPassCutOff,
    postHighPassSlope,
    postLowShelfCutOff,
    postLowShelfGain,
    postLowShelfSlope,
    postHighShelfCutOff,
    postHighShelfGain,
    postHighShelfSlope,
    postLowPassCutOff,
    postLowPassSlope,
    bypassDry,
    bypassEffect,
    enableHighPass,
    enableLowShelf,
    enablePeak,
    enableHighShelf,
    enableLowPass,
    postPeakFrequency,
    postPeakGain,
    postBandWidth,
    postPeakSlope,
};

/** The chorus's 31 parameters, set up with their IDs, units, ranges, defaults and decimals when
    constructed. The values are atomics: any thread sets them, the audio thread reads them. */
struct ChorusParameters
{
    static constexpr int count = 31;

    ChorusParameters();
    ChorusParameters(const ChorusParameters&) = delete;
    ChorusParameters& operator=(const ChorusParameters&) = delete;

    /** Registers every parameter with the processor at its index. Allocates. */
    void registerWith(BaseAudioProcessor& processor);

    /** The parameter at an index 0..30. */
    ProcessorParameter& at(ChorusParameterIndex index) const
    {
        return *table[static_cast<std::size_t>(index)];
    }

    TypedProcessorParameter<int> voiceCount;
    TypedProcessorParameter<float> dryLevel;
    TypedProcessorParameter<float> effectLevel;
    TypedProcessorParameter<float> frequencyModulationRate;
    TypedProcessorParameter<float> frequencyModulationDepth;
    TypedProcessorParameter<float> amplitudeModulationRate;
    TypedProcessorParameter<float> amplitudeModulationDepth;
    TypedProcessorParameter<float> preDelay;
    TypedProcessorParameter<float> stereoSpread;
    BoolProcessorParameter equalizerEnabled;
    TypedProcessorParameter<float> postHighPassCutOff;
    TypedProcessorParameter<float> postHighPassSlope;
    TypedProcessorParameter<float> postLowShelfCutOff;
    TypedProcessorParameter<float> postLowShelfGain;
    TypedProcessorParameter<float> postLowShelfSlope;
    TypedProcessorParameter<float> postHighShelfCutOff;
    TypedProcessorParameter<float> postHighShelfGain;
    TypedProcessorParameter<float> postHighShelfSlope;
    TypedProcessorParameter<float> postLowPassCutOff;
    TypedProcessorParameter<float> postLowPassSlope;
    BoolProcessorParameter bypassDry;
    BoolProcessorParameter bypassEffect;
    BoolProcessorParameter enableHighPass;
    BoolProcessorParameter enableLowShelf;
    BoolProcessorParameter enablePeak;
    BoolProcessorParameter enableHighShelf;
    BoolProcessorParameter enableLowPass;
    TypedProcessorParameter<float> postPeakFrequency;
    TypedProcessorParameter<float> postPeakGain;
    TypedProcessorParameter<float> postBandWidth;
    TypedProcessorParameter<float> postPeakSlope;

private:
    std::array<ProcessorParameter*, count> table{};
};

} // namespace velk::audio
