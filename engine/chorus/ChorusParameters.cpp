/*
 * Gives the chorus parameters their IDs, ranges and defaults, then makes them reachable by number.
 * The constructor sets up each member and afterwards fills a table of pointers to those members;
 * at() and registerWith() both go through that table, so a position in it is a parameter's public
 * index. The pointers refer to the object itself, which is why a copy would point into its source.
 */
#include "engine/chorus/ChorusParameters.h"

#include "engine/processors/BaseAudioProcessor.h"

namespace velk::audio
{

ChorusParameters::ChorusParameters()
{
    // The arguments after the unit are range, default and decimals: 1 to 6 voices, starting at 4,
    // shown with 0 decimals. The bool parameters take just a default.
    voiceCount.setup("VoiceCount", "", {1, 6}, 4, 0);
    voiceCount.setDiscrete(true);
    dryLevel.setup("DryLevel", "dB", {-48.0f, 18.0f}, 0.0f, 1);
    effectLevel.setup("EffectLevel", "dB", {-48.0f, 18.0f}, 0.0f, 1);
    // The 0.5 Hz minimum here and the 100 % maximum depth below are the extreme for which
    // Chorus::Voice reserves its history in prepare(). Widening either can make a voice allocate
    // in its first deeper block.
    frequencyModulationRate.setup("FrequencyModulationRate", "Hz", {0.5f, 10.0f}, 1.0f, 2);
    frequencyModulationDepth.setup("FrequencyModulationDepth", "%", {0.0f, 100.0f}, 20.0f, 1);
    amplitudeModulationRate.setup("AmplitudeModulationRate", "Hz", {0.5f, 10.0f}, 1.0f, 2);
    amplitudeModulationDepth.setup("AmplitudeModulationDepth", "%", {0.0f, 100.0f}, 50.0f, 1);
    preDelay.setup("PreDelay", "ms", {0.0f, 500.0f}, 0.0f, 1);
    stereoSpread.setup("StereoSpread", "%", {0.0f, 100.0f}, 100.0f, 1);
    equalizerEnabled.setup("EqualizerEnabled", "", false);
    postHighPassCutOff.setup("PostHighPassCutOff", "Hz", {20.0f, 20000.0f}, 20.0f, 1);
    postHighPassSlope.setup("PostHighPassSlope", "dB/oct.", {3.0f, 48.0f}, 12.0f, 1);
    postLowShelfCutOff.setup("PostLowShelfCutOff", "Hz", {20.0f, 20000.0f}, 200.0f, 1);
    postLowShelfGain.setup("PostLowShelfGain", "dB", {-12.0f, 12.0f}, 0.0f, 1);
    postLowShelfSlope.setup("PostLowShelfSlope", "dB/oct.", {3.0f, 48.0f}, 12.0f, 1);
    postHighShelfCutOff.setup("PostHighShelfCutOff", "Hz", {20.0f, 20000.0f}, 2000.0f, 1);
    postHighShelfGain.setup("PostHighShelfGain", "dB", {-12.0f, 12.0f}, 0.0f, 1);
    postHighShelfSlope.setup("PostHighShelfSlope", "dB/oct.", {3.0f, 48.0f}, 12.0f, 1);
    postLowPassCutOff.setup("PostLowPassCutOff", "Hz", {20.0f, 20000.0f}, 16000.0f, 1);
    postLowPassSlope.setup("PostLowPassSlope", "dB/oct.", {3.0f, 48.0f}, 12.0f, 1);
    bypassDry.setup("BypassDry", "", false);
    bypassEffect.setup("BypassEffect", "", false);
    enableHighPass.setup("EnableHighPass", "", true);
    enableLowShelf.setup("EnableLowShelf", "", true);
    enablePeak.setup("EnablePeak", "", false);
    enableHighShelf.setup("EnableHighShelf", "", true);
    enableLowPass.setup("EnableLowPass", "", true);
    postPeakFrequency.setup("PostPeakFrequency", "Hz", {20.0f, 20000.0f}, 500.0f, 1);
    postPeakGain.setup("PostPeakGain", "dB", {-12.0f, 12.0f}, 0.0f, 1);
    postBandWidth.setup("PostBandWidth", "oct.", {0.01f, 8.0f}, 1.0f, 2);
    postPeakSlope.setup("PostPeakSlope", "dB/oct.", {3.0f, 48.0f}, 12.0f, 1);

    // The order must match ChorusParameterIndex entry for entry, e.g. postPeakFrequency is 27 in
    // both. The compiler doesn't check this: a swap silently redirects stored values, and a
    // missing entry leaves a null pointer at the end, which at() would dereference.
    table = {&voiceCount,
             &dryLevel,
             &effectLevel,
             &frequencyModulationRate,
             &frequencyModulationDepth,
             &amplitudeModulationRate,
             &amplitudeModulationDepth,
             &preDelay,
             &stereoSpread,
             &equalizerEnabled,
             &postHighPassCutOff,
             &postHighPassSlope,
             &postLowShelfCutOff,
             &postLowShelfGain,
             &postLowShelfSlope,
             &postHighShelfCutOff,
             &postHighShelfGain,
             &postHighShelfSlope,
             &postLowPassCutOff,
             &postLowPassSlope,
             &bypassDry,
             &bypassEffect,
             &enableHighPass,
             &enableLowShelf,
             &enablePeak,
             &enableHighShelf,
             &enableLowPass,
             &postPeakFrequency,
             &postPeakGain,
             &postBandWidth,
             &postPeakSlope};
}

void ChorusParameters::registerWith(BaseAudioProcessor& processor)
{
    // Ascending from 0, so each index passed equals the enum value.
    for (int index = 0; index < count; ++index)
        processor.registerParameter(index, table[static_cast<std::size_t>(index)]);
}

} // namespace velk::audio
