#pragma once

#include "engine/chorus/Chorus.h"
#include "engine/dsp/ComplexSignal.h"
#include "engine/dsp/RealFft.h"
#include "engine/dsp/Signal.h"

namespace velk::audio
{

class ChannelFormat;

/** A fixed pseudo-random phase spectrum per output channel, worked out once per preparation:
    combined with a magnitude it becomes a short impulse response (15 ms) whose colour follows the
    magnitude while its phase is noise-like, so that voices and channels with different spectra
    sound alike but are mutually decorrelated. The same format and seed always give the same
    spectra. Not thread-safe. */
class Chorus::VoiceDecorrelator
{
public:
    static constexpr int iterations = 128;

    VoiceDecorrelator() = default;

    /** Works out the phase spectra for the format's channels: L = int(lengthSeconds x sample
        rate) samples, transform size N = the smallest power of two not below 2L. Starting from
        uniform noise seeded by seed, it alternates 128 times between a unit magnitude in
        frequency and confinement to L samples under a linear envelope from 1 + 2 slope down to
        1 - (nearly 1 for slope 0.5) in time. Slow (128 transform pairs per channel) and
        allocating: call it while preparing, never on the audio thread. Throws
        std::invalid_argument when L is below 1. */
    void init(const ChannelFormat& format, float lengthSeconds, float slope, int seed);

    /** N/2 + 1: the bins a magnitude must have. */
    int getNumBins() const noexcept { return phaseSpectrum.getLength(); }

    /** L: the response length. */
    int getLength() const noexcept { return length; }

    int getNumChannels() const noexcept { return phaseSpectrum.getNumChannels(); }
    double getSampleRate() const noexcept { return sampleRate; }

    /** The phase of every bin of every channel, radians. */
    const Signal& getPhaseSpectrum() const noexcept { return phaseSpectrum; }

    /** The impulse response for a magnitude (one channel of getNumBins() values from 0 Hz to half
        the sample rate): per channel the inverse transform of magnitude x e^(i phase), its first
        L samples scaled by 1 / N. A new signal of channels x L (pool). Audio-thread safe once
        initialised (the transform is planned). Throws std::invalid_argument for a magnitude of
        the wrong size. */
    Signal designResponse(const Signal& magnitude);

private:
    int length = 0;
    double sampleRate = 0.0;
    RealFft fft;
    Signal phaseSpectrum;
    Signal splitRotations; // e^(i phase) for every bin: per channel a row of real and one of imaginary parts
    Signal spectra;        // scratch: two channels' spectra in split form
    Signal pair;           // scratch: two channels' samples
    Signal work;           // scratch
};

} // namespace velk::audio
