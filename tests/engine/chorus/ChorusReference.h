#pragma once

#include "engine/chorus/Chorus.h"
#include "engine/chorus/ChorusVoiceDecorrelator.h"
#include "engine/dsp/ComplexSignal.h"
#include "engine/dsp/RealFft.h"

#include "engine/chorus/ChorusTestHelpers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velk::audio::chorustest
{

/** A plain double-precision render of the chorus at fixed settings, straight from its
    definition: pre-delay, one FIR response per voice (the decorrelator's phases with the post
    equaliser's magnitude, blended for stereo spread), square root of the amplitude modulation,
    zero-stuffing and the 15-tap interpolation filter, the modulated read with linear
    interpolation, the normalised sum, and the gains, ramped over the first block after a reset
    (firstBlock samples). Reads the settings from the chorus, which must be prepared. */
class ChorusReference
{
public:
    using Rows = std::vector<std::vector<double>>;

    static constexpr double pi = 3.14159265358979323846;

    static Signal render(const Chorus& chorus, const Signal& x, double sampleRate,
                         const std::vector<int>& blocks)
    {
        const int firstBlock = blocks.front();
        const int channels = x.getNumChannels();
        const int length = x.getLength();
        const auto value = [&chorus](Index index) { return getParameter(chorus, index); };
        const int voiceCount = static_cast<int>(value(Index::voiceCount));
        const auto responses = makeResponses(chorus, channels);

        const int preDelay =
            static_cast<int>(static_cast<double>(value(Index::preDelay)) * sampleRate / 1000.0);
        Rows delayed = makeRows(channels, length);
        for (int c = 0; c < channels; ++c)
            for (int t = preDelay; t < length; ++t)
                row(delayed, c)[t] = x.getReadPointer(c)[t - preDelay];

        const double voiceRate = static_cast<double>(static_cast<float>(sampleRate));
        const float fmRate = value(Index::frequencyModulationRate);
        const float depth = (value(Index::frequencyModulationDepth) / 100.0f) * (5.0f / fmRate) / 1000.0f;
        const auto centre = static_cast<float>(static_cast<double>(depth) * 2.0 * voiceRate);
        const int history = static_cast<int>(std::ceil(2.0 * depth * 2.0 * voiceRate)) + 15;
        const double amDepth = value(Index::amplitudeModulationDepth) / 100.0f;
        const double amRate = value(Index::amplitudeModulationRate);
        const double spread = value(Index::stereoSpread) / 100.0f; // the channels' share of a cycle
        const auto tapRow = interpolationTaps();
        const double* h = tapRow.data();

        Rows wet(static_cast<std::size_t>(channels),
                 std::vector<double>(static_cast<std::size_t>(length), 0.0));
        for (int v = 0; v < voiceCount; ++v)
        {
            const auto phase = static_cast<double>(static_cast<float>(v * (2.0 * pi / voiceCount)));
            for (int c = 0; c < channels; ++c)
            {
                const auto& response = responses[static_cast<std::size_t>(v)][static_cast<std::size_t>(c)];
                const double* r = response.data();
                const int taps_ = static_cast<int>(response.size());
                const double* d = row(delayed, c);
                const auto amAngles =
                    modulatorAngles(static_cast<float>(amRate), sampleRate, static_cast<float>(phase),
                                    c * 2.0 * pi * spread / channels, blocks);
                const auto fmAngles =
                    modulatorAngles(fmRate, voiceRate, static_cast<float>(phase), 0.0, blocks);
                std::vector<double> scaledRow(static_cast<std::size_t>(length));
                double* scaled = scaledRow.data();
                for (int t = 0; t < length; ++t)
                {
                    double filtered = 0.0;
                    for (int k = 0; k < taps_ && k <= t; ++k)
                        filtered += r[k] * d[t - k];
                    const double a =
                        1.0 + std::clamp(amDepth * std::cos(amAngles[static_cast<std::size_t>(t)]), -amDepth,
                                         amDepth);
                    scaled[t] = filtered * std::sqrt(a);
                }

                // Zero-stuffed and interpolated: U[m] = sum of h[i] u[m - i], u[2k] = scaled[k].
                std::vector<double> upRow(static_cast<std::size_t>(2 * length), 0.0);
                double* up = upRow.data();
                for (int m = 0; m < 2 * length; ++m)
                    for (int i = 0; i < 15; ++i)
                        if ((m - i) >= 0 && (m - i) % 2 == 0)
                            up[m] += h[i] * scaled[(m - i) / 2];

                for (int t = 0; t < length; ++t)
                {
                    const double modulation =
                        centre > 0.0f ? centre * std::cos(fmAngles[static_cast<std::size_t>(t)]) : 0.0;
                    const double offset = std::clamp(centre + modulation, 0.0, 2.0 * centre);
                    const double position = 2.0 * t + offset - history;
                    const double whole = std::floor(position);
                    const double fraction = position - whole;
                    const auto at = [up](double index)
                    { return index < 0.0 ? 0.0 : up[static_cast<int>(index)]; };
                    row(wet, c)[t] +=
                        ((1.0 - fraction) * at(whole) + fraction * at(whole + 1.0)) / std::sqrt(voiceCount);
                }
            }
        }

        const double effectGain =
            value(Index::bypassEffect) != 0.0f ? 0.0 : std::pow(10.0, value(Index::effectLevel) / 20.0);
        const double dryGain =
            value(Index::bypassDry) != 0.0f ? 0.0 : std::pow(10.0, value(Index::dryLevel) / 20.0);
        Signal output(channels, length);
        for (int c = 0; c < channels; ++c)
            for (int t = 0; t < length; ++t)
            {
                const double ge = t < firstBlock ? ramp(0.0, effectGain, t, firstBlock) : effectGain;
                const double gd = t < firstBlock ? ramp(1.0, dryGain, t, firstBlock) : dryGain;
                output.getWritePointer(c)[t] =
                    static_cast<float>(x.getReadPointer(c)[t] * gd + row(wet, c)[t] * ge);
            }
        return output;
    }

    /** The angle of a sine modulator at every sample: its phase is kept in float from block to
        block (advanced by float (n x rate) x 2 pi / rate of samples), and within a block the angle
        grows by 2 pi x float (rate / rate of samples) per sample from the channel's phase. */
    static std::vector<double> modulatorAngles(float rate, double sampleRate, float phase,
                                               double channelOffset, const std::vector<int>& blocks)
    {
        std::vector<double> angles;
        const auto frequency =
            static_cast<double>(static_cast<float>(static_cast<double>(rate) / sampleRate));
        for (const int n : blocks)
        {
            const auto start = static_cast<double>(
                static_cast<float>(std::fmod(channelOffset + static_cast<double>(phase), 2.0 * pi)));
            for (int k = 0; k < n; ++k)
                angles.push_back(2.0 * pi * frequency * k + start);
            const float cycles = static_cast<float>(n) * rate;
            phase = static_cast<float>(std::fmod(
                static_cast<double>(cycles) * 2.0 * pi / sampleRate + static_cast<double>(phase), 2.0 * pi));
        }
        return angles;
    }

    static Rows makeRows(int channels, int length)
    {
        return Rows(static_cast<std::size_t>(channels),
                    std::vector<double>(static_cast<std::size_t>(length), 0.0));
    }

    static double* row(Rows& rows, int channel) { return rows[static_cast<std::size_t>(channel)].data(); }

    /** The raised-cosine ramp from one gain to another at sample t of length. */
    static double ramp(double from, double to, int t, int length)
    {
        if (from == to || length < 2)
            return from == to ? to : from;
        return from + (to - from) * 0.5 * (1.0 - std::cos(pi * t / length));
    }

    /** The 15 interpolation taps straight from their definition. */
    static std::vector<double> interpolationTaps()
    {
        std::vector<double> taps(15);
        for (int i = 0; i < 15; ++i)
        {
            const double x = (7 - i) * 0.5 * pi;
            taps[static_cast<std::size_t>(i)] =
                i == 7 ? 1.0 : (0.5 - 0.5 * std::cos(2.0 * pi * (i + 1) / 16.0)) * std::sin(x) / x;
        }
        return taps;
    }

    /** Per voice and channel the response: the inverse transform of the equaliser's magnitude
        with the decorrelator's phases, its first L samples over N, blended for stereo spread. */
    static std::vector<Rows> makeResponses(const Chorus& chorus, int channels)
    {
        const int voiceCount = static_cast<int>(getParameter(chorus, Index::voiceCount));
        const float spread = getParameter(chorus, Index::stereoSpread);
        std::vector<Rows> responses;
        for (int v = 0; v < voiceCount; ++v)
        {
            const auto& decorrelator = chorus.getDecorrelator(v);
            const int bins = decorrelator.getNumBins();
            const Signal magnitude = getParameter(chorus, Index::equalizerEnabled) != 0.0f
                                         ? chorus.postEqMagnitude(bins)
                                         : Signal(1, bins, 1.0);
            ComplexSignal spectrum(channels, bins);
            for (int c = 0; c < channels; ++c)
                for (int k = 0; k < bins; ++k)
                    spectrum.getWritePointer(c)[k] = std::polar(
                        magnitude.getReadPointer(0)[k], decorrelator.getPhaseSpectrum().getReadPointer(c)[k]);
            RealFft fft;
            const Signal full = fft.inverseNew(spectrum);
            Rows rows(static_cast<std::size_t>(channels));
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < decorrelator.getLength(); ++i)
                    rows[static_cast<std::size_t>(c)].push_back(full.getReadPointer(c)[i] /
                                                                static_cast<double>(full.getLength()));
            if (channels == 2 && spread < 100.0f)
            {
                const double p = std::sqrt(0.5 - spread * 0.005);
                const double q = std::sqrt(0.5 + spread * 0.005);
                for (std::size_t i = 0; i < rows[0].size(); ++i)
                {
                    const double a = rows[0][i];
                    const double b = rows[1][i];
                    rows[0][i] = a * q + b * p;
                    rows[1][i] = a * p + b * q;
                }
            }
            responses.push_back(rows);
        }
        return responses;
    }
};

} // namespace velk::audio::chorustest
