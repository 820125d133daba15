/*
 * Builds a noise-like phase for each channel once, then turns magnitudes into short impulse
 * responses that carry it. init alternates between the frequency and time domains to find phases
 * whose energy gathers in the first L samples, and stores them as unit rotations in split form.
 * designResponse multiplies these by a magnitude and transforms back, two channels per pass. It
 * overwrites scratch signals that init has sized, so init comes first and calls on one object must
 * not overlap.
 */
#include "engine/chorus/ChorusVoiceDecorrelator.h"

#include "engine/dsp/NoiseGenerator.h"
#include "engine/dsp/RealFftKernels.h"
#include "engine/dsp/SampleRows.h"
#include "engine/dsp/SignalConversions.h"
#include "engine/dsp/SignalKernels.h"
#include "engine/processors/ChannelFormat.h"

#include <cmath>
#include <complex>
#include <stdexcept>
#include <vector>

namespace velk::audio
{

void Chorus::VoiceDecorrelator::init(const ChannelFormat& format, float lengthSeconds, float slope, int seed)
{
    const int channels = format.getNumChannels();
    const double responseLength = static_cast<double>(lengthSeconds) * format.getSampleRate();
    // Written as a negated range so that a NaN length is rejected too. The upper bound keeps the
    // transform size at 2^29 at most, so the rows of 2 x size samples still fit an int. The check
    // comes before any member changes.
    if (!(responseLength >= 1.0 && responseLength < 1 << 28))
        throw std::invalid_argument(
            "Chorus::VoiceDecorrelator::init: the response would be empty or too long");
    // Truncates rather than rounds: 0.015f lies slightly below 0.015, so at 48000 Hz the product
    // is just under 720 and L is 719. Then 2L = 1438 gives a size of 2048 and 1025 bins.
    const int newLength = static_cast<int>(responseLength);
    int size = 1;
    while (size < 2 * newLength)
        size *= 2;
    const int bins = size / 2 + 1;

    fft.init(size);
    length = newLength;
    sampleRate = format.getSampleRate();

    // The envelope falls linearly from 1 + 2 slope over the response and is 0 after it.
    std::vector<float> envelope(static_cast<std::size_t>(size), 0.0f);
    const float s = static_cast<float>(slope);
    // With slope 0.5 the weights run from 2 down towards 1. A negative slope starts at 1 and rises
    // instead, to nearly 2 for -0.5; the max keeps the smallest weight at 1 in both cases.
    for (int i = 0; i < length; ++i)
        envelope[static_cast<std::size_t>(i)] =
            1.0f + std::max(2.0f * s, 0.0f) - 2.0f * s * static_cast<float>(i) / static_cast<float>(length);

    NoiseGenerator noise;
    noise.setUniform(channels, 1.0f, 0.0f, static_cast<unsigned>(seed));
    Signal q = noise.generate(size);
    ComplexSignal transform(channels, bins);
    for (int iteration = 0; iteration < iterations; ++iteration)
    {
        fft.forward(q, transform);
        // Unit magnitude with the phase kept: each bin divided by its magnitude (a bin of 0 has
        // phase 0).
        for (int channel = 0; channel < channels; ++channel)
        {
            auto* row = transform.getWritePointer(channel);
            for (int k = 0; k < bins; ++k)
            {
                const float magnitude = std::abs(row[k]);
                row[k] = magnitude > 0.0f ? row[k] / magnitude : std::complex<float>(1.0f, 0.0f);
            }
        }
        // A constant positive scale left in q would not matter: the next pass divides it out with
        // the magnitude, and after the loop only the phase is kept.
        fft.inverse(transform, q);
        for (int channel = 0; channel < channels; ++channel)
        {
            float* row = q.getWritePointer(channel);
            for (int i = 0; i < size; ++i)
                row[i] *= envelope[static_cast<std::size_t>(i)];
        }
    }
    fft.forward(q, transform);
    phaseSpectrum = complexPhase(transform);

    // e^(i phase) in split form, real parts and imaginary parts of each channel in two rows.
    const ComplexSignal rotations = polarToComplex(Signal(channels, bins, 1.0), phaseSpectrum);
    // Channel c takes rows 2c and 2c + 1, so channel 3 is in rows 6 and 7; designResponse relies
    // on this layout.
    splitRotations = Signal(2 * channels, bins);
    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* rotation = rotations.getReadPointer(channel);
        float* re = splitRotations.getWritePointer(2 * channel);
        float* im = splitRotations.getWritePointer(2 * channel + 1);
        for (int k = 0; k < bins; ++k)
        {
            re[k] = rotation[k].real();
            im[k] = rotation[k].imag();
        }
    }
    spectra = Signal(4, bins);
    pair = Signal(1, 2 * size);
    work = Signal(1, 2 * size);
}

Signal Chorus::VoiceDecorrelator::designResponse(const Signal& magnitude)
{
    const int channels = getNumChannels();
    const int bins = getNumBins();
    if (magnitude.getNumChannels() < 1 || magnitude.getLength() != bins)
        throw std::invalid_argument("Chorus::VoiceDecorrelator::designResponse: the magnitude needs one "
                                    "value per bin");

    Signal response(channels, length);
    if (channels <= 0 || length <= 0)
        return response;

    // Two channels at a time through one pair transform; a lone last channel pairs with silence.
    const float* m = magnitude.getReadPointer(0);
    const int size = fft.getSize();
    const float scale = 1.0f / static_cast<float>(size);
    float* samples = pair.getWritePointer(0);
    for (int channel = 0; channel < channels; channel += 2)
    {
        for (int which = 0; which < 2; ++which)
        {
            float* re = spectra.getWritePointer(2 * which);
            float* im = spectra.getWritePointer(2 * which + 1);
            if (channel + which >= channels)
            {
                // spectra keeps its contents between passes and calls, so the absent partner is
                // cleared here; its output is not copied below.
                zeroSamples(re, bins);
                zeroSamples(im, bins);
                continue;
            }
            const float* rotationRe = splitRotations.getReadPointer(2 * (channel + which));
            const float* rotationIm = splitRotations.getReadPointer(2 * (channel + which) + 1);
            throwIfError(kernels::multiply(m, rotationRe, re, bins));
            throwIfError(kernels::multiply(m, rotationIm, im, bins));
        }
        throwIfError(kernels::inverseRealFftPair(
            fft.getPlan(), spectra.getReadPointer(0), spectra.getReadPointer(1), spectra.getReadPointer(2),
            spectra.getReadPointer(3), samples, work.getWritePointer(0)));
        // Each channel has size samples in the pair buffer, the second starting at size. Only the
        // first L of them are scaled and kept.
        for (int which = 0; which < 2 && channel + which < channels; ++which)
            throwIfError(kernels::multiplyConstant(samples + which * size, scale,
                                                   response.getWritePointer(channel + which), length));
    }
    return response;
}

} // namespace velk::audio
