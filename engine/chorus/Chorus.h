#pragma once

#include "engine/chorus/ChorusParameters.h"
#include "engine/chorus/PostEqualizerBands.h"
#include "engine/core/MathHelpers.h"
#include "engine/dsp/Delay.h"
#include "engine/dsp/FirFilter.h"
#include "engine/dsp/Signal.h"
#include "engine/dsp/SignalRing.h"
#include "engine/processors/BaseAudioProcessor.h"
#include "engine/processors/BaseAudioWriter.h"

#include <cstdint>
#include <limits>
#include <list>
#include <mutex>
#include <string>
#include <vector>

namespace velk::audio
{

/** The chorus effect: the dry input mixed with a wet signal of up to six voices. The wet path
    delays the input (pre-delay), filters it with one FIR response per voice (the post
    equaliser's magnitude with a fixed random phase per voice and channel, so that the voices are
    decorrelated), scales each voice by the square root of an amplitude modulator and reads it
    through the voice's modulated, oversampled delay line. The voices are summed and normalised,
    and the effect and dry gains (ramped over a block whenever they change) are applied.

    Changes are click-free. Gains, "BypassDry" and "BypassEffect" ramp over a block (with the
    effect bypassed the wet path stands still once faded out, and comes back with its filters
    continuing from the input they would have heard). A filter change cross-fades from the old
    responses to the new ones, both run from the same input history. A change of a voice setting
    ("VoiceCount", the modulation rates and depths, "StereoSpread") cross-fades from the voices'
    old state to their new settings, both run from the state before the block, the new run moving
    each voice's gain from its old value (from silence for a voice that comes back) to its new.
    Voices keep what they heard, so a deeper modulation reads real past input.

    Threads: prepare, reset, process and the writer registration hold one recursive lock
    (process for the whole block, writers included). Parameters are atomics read without the
    lock. Steady-state processing allocates nothing from the system (sample memory comes from the
    pool); prepare does its slow work (the decorrelators, FFT planning) outside the lock. */
class Chorus : public BaseAudioProcessor
{
public:
    class Modulator;
    class Voice;
    class VoiceDecorrelator;

    static constexpr int maximumVoices = 6;

    /** The length of the voice responses and of the input history the cross-fades rebuild from:
        0.015 s (the float value, taken as double). */
    static constexpr float responseSeconds = 0.015f;

    Chorus();
    ~Chorus() override;

    /** Sizes everything for the output format (voices, modulators, decorrelators, filters) and
        resets. Returns false, changing nothing but the stored formats, when the input and output
        sample rates differ or the rate is not one the chorus can run at (not finite, under
        67 Hz where a response would be shorter than one sample, or above 10 MHz). Uses the
        maximum block size (4096 while unset) to plan transforms and size buffers. Message thread;
        slow (the decorrelators' phase spectra, computed only when the output format changed)
        and allocating; the processing lock is held only for the short part. */
    bool prepare(const ChannelFormat& input, const ChannelFormat& output) override;

    /** Silences voices, filters, pre-delay and input history, and restarts the gains (the next
        block fades the wet signal in from silence and the dry gain from 1 to its setting). */
    void reset() override;

    /** The chorus output for a block with the output's channel count (std::invalid_argument
        otherwise). Bypassed, the input itself is returned and nothing advances. Either way the
        result goes to every audio writer. Audio thread; holds the lock. */
    Signal process(const Signal& input, bool bypassed) override;

    /** "Choralis". */
    std::string getName() const override;

    /** Appends a writer (not owned; one added twice gets each block twice). Under the lock. */
    void addAudioWriter(BaseAudioWriter* writer);

    /** Removes every entry of the writer; one never added changes nothing. Under the lock. */
    void removeAudioWriter(BaseAudioWriter* writer);

    /** The post equaliser's linear magnitude at bins frequencies evenly spaced from 0 Hz to half
        the input sample rate, as one channel: the product of the enabled bands' magnitudes.
        Allocates. */
    Signal postEqMagnitude(int bins) const;

    /** For inspection while no block runs: the voices, their amplitude modulators and
        decorrelators, and the responses the voice filters hold (one per voice in use). */
    const Voice& getVoice(int index) const;
    const Modulator& getAmplitudeModulator(int index) const;
    const VoiceDecorrelator& getDecorrelator(int index) const;
    const std::vector<Signal>& getVoiceResponses() const noexcept { return voiceResponses; }

    /** The number of voices mixed in the last block. */
    int getMixedVoices() const noexcept { return mixedVoices; }

private:
    Signal getCrossfadeRamp(int length);
    void updateVoices(int voiceCount);
    void updatePostEq(int voiceCount);
    PostEqualizerBands::Settings getPostEqSettings() const;
    /** Whether changes (bit i for parameter i) can change the post equaliser's magnitude: its
        switch, or while it is on, a band's switch or a setting of a band that is on. */
    bool postEqualizerChanged(uint32_t changes) const;
    const Signal& processWet(const Signal& delayed);
    /** How mixVoices treats the voices' gains (square roots of their amplitude modulation):
        as they come, kept for a later blend, or blended from the kept ones (voices from
        keptVoices on start from silence) to the new ones over the block. */
    enum class Gains
    {
        plain,
        keep,
        blend,
    };
    void mixVoices(const std::vector<Signal>& filtered, int count, Signal& mix, Gains gains, int keptVoices);
    void restartWetPath();
    void pushInputHistory(const Signal& delayed);
    /** The last response length of pre-delayed input as one block (kept storage). */
    const Signal& getInputHistory();
    void writeToWriters(const Signal& block);
    int getPreDelaySamples() const;
    /** Tests and clears every parameter's changed flag in one atomic step each: bit i is set when
        parameter i changed. */
    uint32_t takeParameterChanges();
    /** Whether any of the parameters first..last is marked in changes. */
    static bool anyParameterChanged(uint32_t changes, int first, int last);

    /** decibelsToGain of the last level asked for, kept while the level stays. */
    struct LevelGain
    {
        float decibels = std::numeric_limits<float>::quiet_NaN();
        float gain = 0.0f;

        float of(float level)
        {
            if (level != decibels)
            {
                decibels = level;
                gain = decibelsToGain(level);
            }
            return gain;
        }
    };

    float previousEffectGain = 0.0f;
    float previousDryGain = 1.0f;
    LevelGain effectLevelGain;
    LevelGain dryLevelGain;
    Signal crossfadeRamp;
    SignalRing inputHistory; // the pre-delayed input: its last response length (zeros before any)
    Signal historyCopy;      // that history as one block, oldest first
    FirFilter voiceFilters;
    std::vector<Voice> voices;
    Delay<float> preDelayLine;
    std::vector<Modulator> amplitudeModulators;
    std::vector<VoiceDecorrelator> decorrelators;
    std::recursive_mutex processingLock;
    std::list<BaseAudioWriter*> audioWriters;
    ChorusParameters parameters;

    int channels = 0;
    int mixedVoices = 0;
    bool wetStandingStill = false;
    PostEqualizerBands postEqBands;
    std::vector<Signal> voiceResponses;
    std::vector<Signal> filtered;
    std::vector<Signal> refiltered;
    Signal wet;
    Signal previousMix;
    Signal amplitude;
    Signal voiceInput;
    std::vector<Signal> voiceGains;
};

} // namespace velk::audio
