/*
 * Mixes the dry input with a wet signal of several modulated voices, block by block. A block goes
 * from process through the pre-delay line to processWet, which filters it once per voice and
 * passes the results to mixVoices; process then applies the gain ramps and sums. processWet
 * collects parameter changes as one bit mask, and a change that touches filters or voices makes
 * that stage run twice, with old and new state, and blends the two. The previous gains,
 * mixedVoices and the input history carry state between blocks. A successful prepare has to come
 * before the first block.
 */
#include "engine/chorus/Chorus.h"

#include "engine/chorus/ChorusModulator.h"
#include "engine/chorus/ChorusVoice.h"
#include "engine/chorus/ChorusVoiceDecorrelator.h"
#include "engine/chorus/PostEqualizerBandTable.h"
#include "engine/core/MathHelpers.h"
#include "engine/dsp/Generators.h"
#include "engine/dsp/SampleRows.h"
#include "engine/dsp/ScopedDenormalFlush.h"
#include "engine/dsp/SignalKernels.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace velk::audio
{

namespace
{
using Index = ChorusParameterIndex;

constexpr double twoPi = 6.283185307179586476925286766559;
constexpr int defaultBlockSize = 4096;
constexpr float decorrelatorSlope = 0.5f;

constexpr int indexOf(Index index)
{
    return static_cast<int>(index);
}

// Places a parameter at the same bit as takeParameterChanges does, so index 3 gives the mask 8.
// The masks are 32 bits wide, so an index must stay below 32.
constexpr uint32_t bitOf(Index index)
{
    return uint32_t{1} << indexOf(index);
}

/** The samples of the response length and of the input history at a sample rate. */
int responseLengthFor(double sampleRate)
{
    // The product is truncated, and the float 0.015 lies just under the decimal value: 48000 Hz
    // gives 719.99998 and so 719 samples, not 720, and 44100 Hz gives 661.
    return static_cast<int>(static_cast<double>(Chorus::responseSeconds) * sampleRate);
}

/** a = a (1 - ramp) + b ramp, count samples. */
void crossfade(float* a, const float* b, const float* ramp, int count)
{
    for (int i = 0; i < count; ++i)
        a[i] = a[i] * (1.0f - ramp[i]) + b[i] * ramp[i];
}

/** b = a (1 - ramp) + b ramp, count samples. */
void crossfadeInto(const float* a, float* b, const float* ramp, int count)
{
    for (int i = 0; i < count; ++i)
        b[i] = a[i] * (1.0f - ramp[i]) + b[i] * ramp[i];
}
} // namespace

Chorus::Chorus()
    : voices(maximumVoices)
    , amplitudeModulators(maximumVoices)
    , decorrelators(maximumVoices)
    , voiceGains(maximumVoices)
{
    parameters.registerWith(*this);
    // Room for one entry per voice up front, so that updatePostEq and processWet can append during
    // a block without these vectors reallocating.
    voiceResponses.reserve(maximumVoices);
    filtered.reserve(maximumVoices);
    refiltered.reserve(maximumVoices);
}

// Defined here because the header only forward-declares Voice, Modulator and VoiceDecorrelator,
// and destroying the vectors of them needs the complete types.
Chorus::~Chorus() = default;

std::string Chorus::getName() const
{
    return "Choralis";
}

const Chorus::Voice& Chorus::getVoice(int index) const
{
    // A negative index becomes a huge size_t, so at throws std::out_of_range for it just as for
    // one past the last voice.
    return voices.at(static_cast<std::size_t>(index));
}

const Chorus::Modulator& Chorus::getAmplitudeModulator(int index) const
{
    return amplitudeModulators.at(static_cast<std::size_t>(index));
}

const Chorus::VoiceDecorrelator& Chorus::getDecorrelator(int index) const
{
    return decorrelators.at(static_cast<std::size_t>(index));
}

bool Chorus::prepare(const ChannelFormat& input, const ChannelFormat& output)
{
    const double rate = output.getSampleRate();
    // The rate is capped before the conversion because a double too large for an int has no
    // defined result there. The cap lets nothing through: 20 MHz gets the length for 10 MHz and is
    // then refused by the test of rate itself. An infinite or NaN rate gets length 0 and fails as
    // well.
    const int responseLength = std::isfinite(rate) ? responseLengthFor(std::min(rate, 1.0e7)) : 0;
    const bool usable = input.getSampleRate() == rate && responseLength >= 1 && rate <= 1.0e7;
    const int newChannels = output.getNumChannels();
    const int blockSize = maximumBlockSize > 0 ? maximumBlockSize : defaultBlockSize;

    // The slow part runs before the lock: the phase spectra (only for a new output format; they
    // depend on nothing else), the plans of every transform size the filters will use, the
    // voices' buffers and the equaliser's bands.
    std::vector<VoiceDecorrelator> fresh;
    std::vector<Voice> freshVoices;
    PostEqualizerBands bands;
    if (usable)
    {
        freshVoices = std::vector<Voice>(maximumVoices);
        for (auto& voice : freshVoices)
            voice.prepare(newChannels, rate, blockSize);
        // Read without the lock: only prepare replaces the decorrelators, so this relies on calls
        // of prepare not overlapping. Zero bins force a rebuild even when rate and channel count
        // match.
        const VoiceDecorrelator& current = decorrelators.front();
        if (current.getSampleRate() != rate || current.getNumChannels() != newChannels ||
            current.getNumBins() == 0)
        {
            fresh = std::vector<VoiceDecorrelator>(maximumVoices);
            for (int voice = 0; voice < maximumVoices; ++voice)
                fresh[static_cast<std::size_t>(voice)].init(output, responseSeconds, decorrelatorSlope,
                                                            voice);
        }
        FirFilter::planTransforms(blockSize, responseLength);
        const int bins = fresh.empty() ? current.getNumBins() : fresh.front().getNumBins();
        // The rate is passed in because inputFormat still describes the previous format until the
        // base class has run below.
        bands.magnitude(getPostEqSettings(), bins, rate); // designs the bands for the new rate
    }

    // Declared after fresh, freshVoices and bands, so on return the lock is released before those
    // three are destroyed. The old objects that the swaps put into them are therefore freed
    // without holding up a block.
    std::lock_guard<std::recursive_mutex> lock(processingLock);
    BaseAudioProcessor::prepare(input, output);
    if (!usable)
        return false;
    if (!fresh.empty())
        decorrelators.swap(fresh);
    std::swap(postEqBands, bands);
    voices.swap(freshVoices);

    channels = newChannels;
    for (auto& modulator : amplitudeModulators)
        modulator.prepare(channels, rate);
    voiceFilters.prepare(blockSize);
    // Room for the response length plus one block, such as 719 + 4096 = 4815 samples at 48000 Hz
    // with the default block size.
    inputHistory = SignalRing(responseLength + blockSize);
    inputHistory.write(Signal(channels, responseLength, 0.0)); // fixes the channels
    historyCopy = Signal(channels, responseLength);
    wet = Signal(channels, blockSize);
    previousMix = Signal(channels, blockSize);
    amplitude = Signal(channels, blockSize);
    voiceInput = Signal(channels, blockSize);
    for (auto& gains : voiceGains)
        gains = Signal(channels, blockSize);

    // The order matters from here: updateVoices needs the modulators' channels and rate,
    // updatePostEq the decorrelators and bands swapped in above. Setting mixedVoices to the
    // current count keeps the first block from seeing a difference in the number of voices.
    reset();
    const int voiceCount = parameters.voiceCount.getTypedValue();
    updateVoices(voiceCount);
    mixedVoices = voiceCount;
    updatePostEq(voiceCount);
    preDelayLine.setDelay(getPreDelaySamples());
    return true;
}

// Leaves the parameters, mixedVoices and the amplitude modulators' phases as they are.
void Chorus::reset()
{
    std::lock_guard<std::recursive_mutex> lock(processingLock);
    for (auto& voice : voices)
        voice.reset();
    voiceFilters.reset();
    preDelayLine.reset();
    inputHistory.silence();
    previousEffectGain = 0.0f;
    previousDryGain = 1.0f;
    // Voices, filters and history are silent together now, so the next block can run the wet path
    // without restartWetPath.
    wetStandingStill = false;
}

void Chorus::addAudioWriter(BaseAudioWriter* writer)
{
    std::lock_guard<std::recursive_mutex> lock(processingLock);
    audioWriters.push_back(writer);
}

void Chorus::removeAudioWriter(BaseAudioWriter* writer)
{
    std::lock_guard<std::recursive_mutex> lock(processingLock);
    audioWriters.remove(writer);
}

// Called by process with the lock held, so a slow writer delays the audio and whoever waits to add
// or remove a writer.
void Chorus::writeToWriters(const Signal& block)
{
    for (auto* writer : audioWriters)
        writer->write(block);
}

int Chorus::getPreDelaySamples() const
{
    // The setting is in milliseconds and the result is truncated to whole samples: 1.5 ms at 44100
    // Hz is 66.15, so 66.
    return static_cast<int>(static_cast<double>(parameters.preDelay.getTypedValue()) *
                            inputFormat.getSampleRate() / 1000.0);
}

// Rebuilds the 0 to 1 ramp only when the block length or channel count differs from the last call,
// so blocks of a constant length reuse it. Callers read row 0 for all channels.
Signal Chorus::getCrossfadeRamp(int length)
{
    if (crossfadeRamp.getNumChannels() != channels || crossfadeRamp.getLength() != length)
        crossfadeRamp = makeRamp(channels, length, 0.0f, 1.0f);
    return crossfadeRamp;
}

// Only processWet calls this, so changes made while the wet path stands still keep their flags and
// are applied in the first block after it returns.
uint32_t Chorus::takeParameterChanges()
{
    // Each flag is tested and cleared in one atomic step, so a change landing meanwhile stays
    // set for the next block.
    uint32_t changes = 0;
    for (int index = 0; index < ChorusParameters::count; ++index)
        if (parameters.at(static_cast<Index>(index)).clearChanged())
            changes |= uint32_t{1} << index;
    return changes;
}

// Both ends are included; passing the same index twice asks about a single parameter. A range of
// several relies on the order of ChorusParameterIndex.
bool Chorus::anyParameterChanged(uint32_t changes, int first, int last)
{
    for (int index = first; index <= last && index < ChorusParameters::count; ++index)
        if ((changes >> index) & 1u)
            return true;
    return false;
}

void Chorus::updateVoices(int voiceCount)
{
    const float rate = parameters.frequencyModulationRate.getTypedValue();
    const float depthPercent = parameters.frequencyModulationDepth.getTypedValue();
    // Dividing by the rate makes a slow modulation sweep further, so that depth times rate depends
    // on the percentage alone. At 50 % and 0.5 Hz this is 0.5 x 10 / 1000 = 0.005; at 1 Hz it is
    // 0.0025. The rate must not be 0.
    const float depth = (depthPercent / 100.0f) * (5.0f / rate) / 1000.0f;
    const float amplitudeRate = parameters.amplitudeModulationRate.getTypedValue();
    const float amplitudeDepth = parameters.amplitudeModulationDepth.getTypedValue() / 100.0f;
    // Runs opposite to the setting: 100 % gives 0, which puts two channels half a cycle apart in
    // the modulator, and 0 % gives 1, which keeps the channels in phase.
    const float channelSpread = 1.0f - parameters.stereoSpread.getTypedValue() / 100.0f;

    for (int voice = 0; voice < voiceCount && voice < maximumVoices; ++voice)
    {
        // Spreads the voices evenly over a cycle: three voices start at 0, 2.094 and 4.189
        // radians. The amplitude modulators jump to these phases on each call, whatever setting
        // changed, which is why processWet cross-fades around it.
        const auto phase = static_cast<float>(voice * (twoPi / voiceCount));
        voices[static_cast<std::size_t>(voice)].setModulation(depth, rate, phase);
        amplitudeModulators[static_cast<std::size_t>(voice)].setup(1.0f, amplitudeRate, amplitudeDepth, phase,
                                                                   channelSpread);
    }
}

// Ignoring a setting here loses nothing: updatePostEq reads the current values, so whatever moved
// while a switch was off takes effect when that switch turns on.
bool Chorus::postEqualizerChanged(uint32_t changes) const
{
    // With the equaliser off its magnitude is flat, and a band that is off leaves it alone: their
    // settings can move without changing a response.
    if ((changes & bitOf(Index::equalizerEnabled)) != 0)
        return true;
    if (!parameters.equalizerEnabled.getTypedValue())
        return false;
    for (const PostEqualizerBand& band : postEqualizerBandTable)
    {
        // Tested before the band's state, because a band that was just switched off changes the
        // magnitude too.
        if ((changes & bitOf(band.enable)) != 0)
            return true;
        if (parameters.at(band.enable).getValue() == 0.0f)
            continue;
        for (const Index index : {band.frequency, band.gain, band.slope, band.bandWidth})
            if (index != PostEqualizerBand::none && (changes & bitOf(index)) != 0)
                return true;
    }
    return false;
}

// Relies on postEqualizerBandTable having a row for each entry of the settings, in the same order.
// A setting that a band does not have is passed as 0.
PostEqualizerBands::Settings Chorus::getPostEqSettings() const
{
    const auto valueOf = [this](Index index)
    { return index == PostEqualizerBand::none ? 0.0f : parameters.at(index).getValue(); };

    PostEqualizerBands::Settings settings;
    for (std::size_t band = 0; band < settings.size(); ++band)
    {
        const PostEqualizerBand& row = postEqualizerBandTable[band];
        settings[band] = {valueOf(row.enable) != 0.0f, valueOf(row.frequency), valueOf(row.gain),
                          valueOf(row.slope), valueOf(row.bandWidth)};
    }
    return settings;
}

Signal Chorus::postEqMagnitude(int bins) const
{
    // A local object, so that this const call leaves postEqBands, which the processing uses,
    // untouched.
    PostEqualizerBands bands;
    return bands.magnitude(getPostEqSettings(), bins, inputFormat.getSampleRate());
}

void Chorus::updatePostEq(int voiceCount)
{
    voiceResponses.clear();
    if (channels <= 0)
    {
        voiceFilters.setImpulseResponses(voiceResponses);
        return;
    }

    const int bins = decorrelators.front().getNumBins();
    // With the equaliser off the voices still need their phases, so designResponse gets a flat
    // magnitude of 1 with the same number of bins.
    const Signal magnitude =
        parameters.equalizerEnabled.getTypedValue()
            ? postEqBands.magnitude(getPostEqSettings(), bins, inputFormat.getSampleRate())
            : Signal(1, bins, 1.0);
    const float spread = parameters.stereoSpread.getTypedValue();
    const bool blend = spread < 100.0f && channels == 2;
    // The squares of p and q add up to 1, so mixing two uncorrelated channels keeps their power.
    // Spread 0 gives p = q = 0.707 and identical channels; 50 gives p = 0.5 and q = 0.866; 100
    // would give p = 0 and q = 1, which changes nothing, so blend skips it.
    const float p = std::sqrt(0.5f - spread * 0.005f);
    const float q = std::sqrt(0.5f + spread * 0.005f);

    for (int voice = 0; voice < voiceCount && voice < maximumVoices; ++voice)
    {
        Signal response = decorrelators[static_cast<std::size_t>(voice)].designResponse(magnitude);
        if (blend)
        {
            float* left = response.getWritePointer(0);
            float* right = response.getWritePointer(1);
            for (int i = 0; i < response.getLength(); ++i)
            {
                // Both inputs are read before either is written, as each output needs the two
                // original values.
                const float a = left[i];
                const float b = right[i];
                left[i] = a * q + b * p;
                right[i] = a * p + b * q;
            }
        }
        voiceResponses.push_back(response);
    }
    voiceFilters.setImpulseResponses(voiceResponses);
}

void Chorus::restartWetPath()
{
    // The filters continue from the input they would have heard (the input history ran on), so
    // they start without a transient; the voices start from silence and fade their input in.
    for (auto& voice : voices)
        voice.reset();
    voiceFilters.resetWithHistory(getInputHistory());
    // With no voices counted as mixed, processWet takes its cross-fading branch and treats each
    // voice as new: reset, with its gain ramped up from 0.
    mixedVoices = 0;
}

void Chorus::pushInputHistory(const Signal& delayed)
{
    inputHistory.write(delayed);
}

// The returned reference is to a shared buffer that the next call overwrites.
const Signal& Chorus::getInputHistory()
{
    for (int channel = 0; channel < historyCopy.getNumChannels(); ++channel)
        inputHistory.copyLatest(channel, 0, historyCopy.getLength(), historyCopy.getWritePointer(channel));
    return historyCopy;
}

// Runs the first count voices over their filtered signals and leaves the normalised sum in mix. A
// blend reads the gains that a keep pass stored in voiceGains, so that pass must come first, with
// the same block length.
void Chorus::mixVoices(const std::vector<Signal>& filteredSignals, int count, Signal& mix, Gains gains,
                       int keptVoices)
{
    const int n = filteredSignals.empty() ? 0 : filteredSignals.front().getLength();
    mix.setSizeForOverwrite(channels, n);
    amplitude.setSizeForOverwrite(channels, n);
    voiceInput.setSizeForOverwrite(channels, n);
    mix.clear();
    count = std::min(count, static_cast<int>(filteredSignals.size()));
    // Held for the whole function, because ramp points into it.
    const Signal rampSignal = gains == Gains::blend ? getCrossfadeRamp(n) : Signal();
    const float* ramp = rampSignal.isEmpty() ? nullptr : rampSignal.getReadPointer(0);

    for (int voice = 0; voice < count; ++voice)
    {
        // Advances the modulator by a block, so the two passes of a change do not see the same
        // gains.
        amplitudeModulators[static_cast<std::size_t>(voice)].generate(amplitude);
        const Signal& source = filteredSignals[static_cast<std::size_t>(voice)];
        Signal& kept = voiceGains[static_cast<std::size_t>(voice)];
        if (gains == Gains::keep)
            kept.setSizeForOverwrite(channels, n);
        for (int channel = 0; channel < channels; ++channel)
        {
            float* gain = amplitude.getWritePointer(channel);
            // The modulation swings around 1 by at most the depth, so a depth up to 100 % never
            // takes the root of a negative value. For two or more evenly spaced voices the squares
            // of the gains sum to the voice count, which the final scaling brings back to 1.
            throwIfError(kernels::squareRoot(gain, gain, n));
            if (gains == Gains::keep)
            {
                copySamples(gain, kept.getWritePointer(channel), n);
            }
            else if (gains == Gains::blend)
            {
                // From the gain the voice had (none when it starts from silence) to its new one.
                if (voice < keptVoices)
                    crossfadeInto(kept.getReadPointer(channel), gain, ramp, n);
                else
                    throwIfError(kernels::multiply(gain, ramp, gain, n));
            }
            // The product goes to a separate buffer because a change runs the same filtered
            // signals through a second pass.
            throwIfError(kernels::multiply(source.getReadPointer(channel), gain,
                                           voiceInput.getWritePointer(channel), n));
        }
        voices[static_cast<std::size_t>(voice)].processBlock(voiceInput, mix, true);
    }
    // Four voices are scaled by 0.5, two by 0.707. With no voices mix stays silent and the
    // division by 0 is avoided.
    if (count > 0)
        mix *= static_cast<float>(std::sqrt(1.0 / count));
}

const Signal& Chorus::processWet(const Signal& delayed)
{
    const int n = delayed.getLength();
    const int voiceCount = parameters.voiceCount.getTypedValue();

    const uint32_t changes = takeParameterChanges();
    const bool voiceCountChanged =
        anyParameterChanged(changes, indexOf(Index::voiceCount), indexOf(Index::voiceCount));
    const bool spreadChanged =
        anyParameterChanged(changes, indexOf(Index::stereoSpread), indexOf(Index::stereoSpread));
    // The spread counts as both kinds of change: updatePostEq blends the responses by it and
    // updateVoices sets the channels' phase offset from it.
    const bool filterChange = voiceCountChanged || spreadChanged || postEqualizerChanged(changes);
    const bool voiceChange = voiceCountChanged || spreadChanged ||
                             anyParameterChanged(changes, indexOf(Index::frequencyModulationRate),
                                                 indexOf(Index::amplitudeModulationDepth));
    // process has already delayed the current block, so the new delay applies from the next one.
    if (anyParameterChanged(changes, indexOf(Index::preDelay), indexOf(Index::preDelay)))
        preDelayLine.setDelay(getPreDelaySamples());

    // The filtered signals of the responses loaded so far; on a filter change, the new responses
    // run from the same input history and the two are cross-faded.
    const int oldCount = voiceFilters.getNumOutputs();
    voiceFilters.process(delayed, filtered);
    if (filterChange)
    {
        updatePostEq(voiceCount);
        voiceFilters.resetWithHistory(getInputHistory());
        voiceFilters.process(delayed, refiltered);
        const Signal ramp = getCrossfadeRamp(n);
        // Going from 5 voices to 3, the first three are cross-faded and the last two keep their
        // old filtering, which the old mix below still reads. Going from 3 to 5, the loop after
        // this one copies voices 3 and 4 whole; their gains start at 0, so they need no fade here.
        const int common = std::min(oldCount, static_cast<int>(refiltered.size()));
        for (int voice = 0; voice < common; ++voice)
            for (int channel = 0; channel < channels; ++channel)
                crossfade(filtered[static_cast<std::size_t>(voice)].getWritePointer(channel),
                          refiltered[static_cast<std::size_t>(voice)].getReadPointer(channel),
                          ramp.getReadPointer(0), n);
        for (int voice = oldCount; voice < static_cast<int>(refiltered.size()); ++voice)
        {
            if (static_cast<int>(filtered.size()) <= voice)
                filtered.emplace_back();
            filtered[static_cast<std::size_t>(voice)] = refiltered[static_cast<std::size_t>(voice)];
        }
    }

    const int previousVoices = mixedVoices;
    const int currentVoices = std::min(voiceCount, static_cast<int>(filtered.size()));
    if (voiceChange || previousVoices != currentVoices)
    {
        // The voices' old state and their new settings both run from the state before the block;
        // the new run moves each voice's gain from its old value (from silence for a voice that
        // comes back) to the new one, so that no step enters the delay lines.
        for (int voice = 0; voice < previousVoices; ++voice)
            voices[static_cast<std::size_t>(voice)].takeSnapshot(n);
        mixVoices(filtered, previousVoices, previousMix, Gains::keep, 0);
        for (int voice = 0; voice < previousVoices; ++voice)
            voices[static_cast<std::size_t>(voice)].restoreSnapshot();

        // Has to follow the old run, which must still use the old rates, depths and phases.
        if (voiceChange)
            updateVoices(voiceCount);
        for (int voice = previousVoices; voice < currentVoices; ++voice)
            voices[static_cast<std::size_t>(voice)].reset(); // back in use: from silence
        mixVoices(filtered, currentVoices, wet, Gains::blend, previousVoices);

        const Signal ramp = getCrossfadeRamp(n);
        for (int channel = 0; channel < channels; ++channel)
            crossfadeInto(previousMix.getReadPointer(channel), wet.getWritePointer(channel),
                          ramp.getReadPointer(0), n);
        mixedVoices = currentVoices;
    }
    else
    {
        mixVoices(filtered, currentVoices, wet, Gains::plain, 0);
    }

    // Comes last because a filter change above restarts from the history as it was before this
    // block; with the block already in it, the filters would hear it twice.
    pushInputHistory(delayed);
    return wet;
}

Signal Chorus::process(const Signal& input, bool bypassed)
{
    std::lock_guard<std::recursive_mutex> lock(processingLock);
    if (bypassed)
    {
        writeToWriters(input);
        return input;
    }
    if (input.getNumChannels() != channels)
        throw std::invalid_argument(
            "Chorus::process: the block's channel count differs from the prepared output's");
    const int n = input.getLength();
    // An empty block returns before the gains or the history move, so a pending gain change ramps
    // over the next block that has samples.
    if (n <= 0 || channels <= 0)
        return Signal(channels, n);

    ScopedDenormalFlush flushDenormals;
    // Runs even when the wet path stands still, since the input history has to continue from the
    // delayed signal.
    const Signal delayed = preDelayLine.process(input);

    const bool effectOn = !parameters.bypassEffect.getTypedValue();
    const float effectGain = effectOn ? effectLevelGain.of(parameters.effectLevel.getTypedValue()) : 0.0f;
    const float dryGain =
        parameters.bypassDry.getTypedValue() ? 0.0f : dryLevelGain.of(parameters.dryLevel.getTypedValue());

    // With the effect bypassed the wet path stands still once its gain has faded to 0 (only the
    // input history runs on), and starts again when the effect returns.
    const bool wetRuns = effectOn || previousEffectGain != 0.0f;
    const Signal* wetSignal = nullptr;
    if (wetRuns)
    {
        if (wetStandingStill)
            restartWetPath();
        wetStandingStill = false;
        wetSignal = &processWet(delayed);
    }
    else
    {
        wetStandingStill = true;
        pushInputHistory(delayed);
    }

    Signal dryRamp;
    // The new gain is stored as soon as its ramp is made, so the change is spread over exactly
    // this block and later ones use the constant.
    if (dryGain != previousDryGain)
    {
        dryRamp = makeRamp(1, n, previousDryGain, dryGain);
        previousDryGain = dryGain;
    }
    Signal wetRamp;
    if (wetRuns && effectGain != previousEffectGain)
    {
        wetRamp = makeRamp(1, n, previousEffectGain, effectGain);
        previousEffectGain = effectGain;
    }

    Signal output(channels, n);
    for (int channel = 0; channel < channels; ++channel)
    {
        // The dry part reads the undelayed input, so the pre-delay shifts only the wet signal
        // against it.
        const float* x = input.getReadPointer(channel);
        float* y = output.getWritePointer(channel);
        if (dryRamp.isEmpty())
            for (int i = 0; i < n; ++i)
                y[i] = x[i] * dryGain;
        else
        {
            const float* g = dryRamp.getReadPointer(0);
            for (int i = 0; i < n; ++i)
                y[i] = x[i] * g[i];
        }
        if (wetSignal == nullptr)
            continue;
        const float* w = wetSignal->getReadPointer(channel);
        if (wetRamp.isEmpty())
            for (int i = 0; i < n; ++i)
                y[i] = y[i] + w[i] * effectGain;
        else
        {
            const float* g = wetRamp.getReadPointer(0);
            for (int i = 0; i < n; ++i)
                y[i] = y[i] + w[i] * g[i];
        }
    }

    writeToWriters(output);
    return output;
}

} // namespace velk::audio
