#pragma once

#include "engine/chorus/Chorus.h"
#include "engine/chorus/ChorusModulator.h"
#include "engine/dsp/Signal.h"

#include <array>
#include <vector>

namespace velk::audio
{

/** One chorus voice: reads its input through a twice-oversampled delay line whose read position
    a sine modulator (shared by all channels) moves around a centre, with linear interpolation
    between the oversampled points. The oversampling zero-stuffs the input and runs it through a
    15-tap half-band interpolation filter (a sinc under a Hann window of period 16), so each input
    sample reappears unchanged 7 oversampled samples later with interpolated values between.

    The history is what the voice heard: it keeps as many oversampled samples as the deepest
    modulation it is prepared for needs, whatever the current depth, so a deeper setting reads
    real past input; only what the voice never heard (after a reset) is silence, at the oldest
    end. Not thread-safe; after prepare the block routines allocate nothing for blocks up to the
    prepared size. */
class Chorus::Voice
{
public:
    static constexpr int oversampling = 2;
    static constexpr int interpolationTaps = 15;

    Voice();

    /** Stores the channel count and the sample rate (taken at float precision), prepares the
        frequency modulator the same way, empties the history and sizes the buffers for blocks of
        up to maximumBlockSize samples and the longest history the chorus sets. Allocates. */
    void prepare(int channels, double sampleRate, int maximumBlockSize = 4096);

    /** Empties the history and silences the interpolation filter: the voice continues as if its
        input had been silent. */
    void reset();

    /** Sets the delay modulation: depth (seconds) and rate (Hz) give the centre
        D = depth x 2 x sample rate and the history length ceil(2 x depth x 2 x sample rate) + 15
        (both in oversampled samples), and the modulator runs a cosine of amplitude D at the
        rate from the phase (the same on every channel). Audio-thread safe. */
    void setModulation(float depthSeconds, float rateHz, float phase);

    /** The voice's output for x (the voice's channels, n samples): a new signal of that shape. */
    Signal processBlock(const Signal& x);

    /** The same, written into output's rows (at least the voice's channels and n samples), or
        added to them when accumulate is true. Audio-thread safe; allocates nothing once prepared
        for the block size. */
    void processBlock(const Signal& x, Signal& output, bool accumulate);

    /** x zero-stuffed by 2 and interpolated: a new signal of 2n samples (the filter runs on). */
    Signal upsample(const Signal& x);

    /** Keeps the state the block routine changes (history, interpolation filter, modulator
        phase), so that restoreSnapshot can run a block of up to blockSize samples again from
        it. Cheap (the history stays where it is); allocates only for a block longer than
        prepared. */
    void takeSnapshot(int blockSize);
    void restoreSnapshot();

    /** The 15 interpolation taps. */
    static const std::array<float, interpolationTaps>& getInterpolationTaps();

    int getNumChannels() const noexcept { return channels; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getHistoryLength() const noexcept { return historyLength; }
    /** Oversampled samples held from earlier blocks. */
    int getStoredHistory() const noexcept { return stored; }
    float getCentre() const noexcept { return centre; }
    float getModulationDepth() const noexcept { return modulationDepth; }
    float getModulationRate() const noexcept { return modulationRate; }
    const Modulator& getFrequencyModulator() const noexcept { return frequencyModulator; }

private:
    static constexpr int filterMemory = interpolationTaps / 2; // input samples the filter keeps

    void reserve(int blockSize, int history);
    void alignHistory();
    void interpolate(const Signal& x, float* const* rows, int offset);
    void readModulated(int n, Signal& output, bool accumulate);

    int channels = 0;
    double sampleRate = 0.0;
    int historyLength = interpolationTaps;
    int stored = 0;
    float modulationDepth = 0.0f;
    float modulationRate = 0.0f;
    float centre = 0.0f;
    Modulator frequencyModulator;

    int capacity = 0;      // samples per row of the window
    int retained = 0;      // the longest history kept
    int blockCapacity = 0; // the longest block the window has room for
    int writePosition = 0; // where the next block's oversampled samples go
    Signal window;         // the history up to writePosition, then the block's samples
    Signal memory;         // the last filterMemory input samples, per channel
    Signal extended;       // scratch: memory followed by the block
    Signal evenPoints;     // scratch: the interpolated points of one row
    Signal offsets;        // scratch: the modulator's row
    std::vector<int> readIndex;
    std::vector<float> readFraction;

    Signal snapshotMemory;
    int snapshotPosition = 0;
    int snapshotStored = 0;
    float snapshotPhase = 0.0f;
};

} // namespace velk::audio
