#pragma once

#include "engine/chorus/Chorus.h"
#include "engine/dsp/IirFilterBank.h"
#include "engine/dsp/NoiseGenerator.h"
#include "engine/dsp/Signal.h"

namespace velk::audio
{

/** A low-frequency control source: block by block a signal with one row per channel that swings
    around a centre within +- a depth. Waveforms: 1 sine, 2 low-pass-filtered noise, 3 square,
    4 triangle; any other value gives silence. The channels run the same waveform with phase
    offsets of 2 pi (1 - channel spread) / channels each: a spread of 1 gives all channels the
    same phase, 0 spreads them evenly over a cycle. The chorus runs only the sine (setup selects
    it). Not thread-safe. */
class Chorus::Modulator
{
public:
    static constexpr int sine = 1;
    static constexpr int noise = 2;
    static constexpr int square = 3;
    static constexpr int triangle = 4;

    /** Waveform noise, centre 1, depth 1, rate 1 Hz, channel spread 0, phase 0, no channels. */
    Modulator();

    /** Stores the channel count and the sample rate. */
    void prepare(int channels, double sampleRate);

    /** Selects the sine and stores the settings; seeds the noise (level 0.1 sqrt(rate of samples /
        (2 rate)), correlation = channelSpread, seed from the phase); its low-pass at the rate is
        designed when the noise next runs (keeping the filter's memory). The phase is reduced
        into [0, 2 pi). Audio-thread safe, allocates nothing. */
    void setup(float centre, float rate, float depth, float phase, float channelSpread);

    /** A new signal of channels x n (pool), filled as below. */
    Signal generate(int n);

    /** Fills every row of destination (rows 0..r-1 are channels 0..r-1, r at most the channel
        count; n = its length), clamps to [-depth, depth], adds the centre, and advances the
        phase by n samples. Fewer rows than channels cost less and advance the same. Audio-thread
        safe: the sine allocates nothing; the noise draws its scratch from the pool. */
    void generate(Signal& destination);

    /** Selects a waveform without changing the settings. */
    void setWaveform(int newWaveform) noexcept { waveform = newWaveform; }

    int getWaveform() const noexcept { return waveform; }
    int getNumChannels() const noexcept { return channels; }
    double getSampleRate() const noexcept { return sampleRate; }
    float getCentre() const noexcept { return centre; }
    float getDepth() const noexcept { return depth; }
    float getRate() const noexcept { return rate; }
    float getChannelSpread() const noexcept { return channelSpread; }
    /** Radians in [0, 2 pi). */
    float getPhase() const noexcept { return phase; }
    void setPhase(float newPhase) noexcept;

    /** The sine's frequency (cycles per sample, in float) and its rotations by k samples, for
        k = 0..7 and k = -8..-1, kept for the block routine. */
    struct Steps
    {
        static constexpr int stride = 8;
        float frequency = -1.0f; // none yet
        double strideCos = 1.0;
        double laneCos[stride] = {};
        double laneSin[stride] = {};
        double backCos[stride] = {}; // k - 8
        double backSin[stride] = {};
    };

private:
    void updateSteps() noexcept;
    void designLowPass();
    double getChannelPhase(int channel) const noexcept;
    void writeSine(Signal& destination) const;
    void writeNoise(Signal& destination);
    void writeSquareOrTriangle(Signal& destination, bool isTriangle) const;
    void advancePhase(int n) noexcept;

    int waveform = noise;
    IirFilterBank lowPass;
    NoiseGenerator noiseSource;
    int channels = 0;
    double sampleRate = 0.0;
    float centre = 1.0f;
    float depth = 1.0f;
    float rate = 1.0f;
    float channelSpread = 0.0f;
    float phase = 0.0f;
    Steps steps;
    bool lowPassPending = false;
};

} // namespace velk::audio
