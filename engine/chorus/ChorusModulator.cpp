/*
 * Generates the low-frequency control signal of a modulator as a sine, filtered noise, a square or
 * a triangle, one row per channel. prepare stores the format and setup the settings; generate then
 * picks the writer for the waveform, limits the result to the depth, adds the centre and advances
 * the phase for the next block. The sine takes a faster path, a recurrence fed by rotations that
 * updateSteps recomputes only when the frequency changes. prepare must come before setup, which
 * uses the channel count and sample rate.
 */
#include "engine/chorus/ChorusModulator.h"

#include "engine/dsp/BiquadDesign.h"
#include "engine/dsp/DoubleSignal.h"
#include "engine/dsp/SignalConversions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace velk::audio
{

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
// 1 / sqrt (2), the quality at which a second-order low pass has its maximally flat (Butterworth)
// response.
constexpr double lowPassQuality = 0.7071067811865;

/** Writes min (max (magnitude x cos (2 pi frequency k + phase), -limit), limit) + offset for
    k = 0..count-1. The cosine comes from eight interleaved recurrences in double precision,
    x(k + 8) = 2 cos (8 w) x(k) - x(k - 8), which are independent (they pipeline and vectorise);
    every segment starts afresh from the exact angle, its first values rotated from it by the kept
    rotations, so rounding cannot build up. */
void writeCosine(const Chorus::Modulator::Steps& steps, float magnitude, float phase, float limit,
                 float offset, float* destination, int count)
{
    constexpr int lanes = Chorus::Modulator::Steps::stride;
    // A multiple of the eight lanes, so only the last segment of a block can leave a remainder for
    // the final loop.
    constexpr int segment = 2048;
    const auto frequency = static_cast<double>(steps.frequency);
    const double twiceStrideCos = 2.0 * steps.strideCos;
    const auto gain = static_cast<double>(magnitude);

    for (int start = 0; start < count; start += segment)
    {
        // Dropping the whole cycles keeps the angle small and its fraction precise: a frequency of
        // 0.01 at sample 2048 is 20.48 cycles, of which 0.48 are used.
        const double cycles = frequency * start;
        const double angle = twoPi * (cycles - std::floor(cycles)) + static_cast<double>(phase);
        // The magnitude is multiplied in here, so the lanes carry scaled values and the loops need
        // no gain.
        const double c = gain * std::cos(angle);
        const double s = gain * std::sin(angle);
        // cos (a + b) = cos a cos b - sin a sin b, the lanes at k = 0..7 and 8 samples before.
        double current[lanes];
        double previous[lanes];
        for (int lane = 0; lane < lanes; ++lane)
        {
            current[lane] = c * steps.laneCos[lane] - s * steps.laneSin[lane];
            previous[lane] = c * steps.backCos[lane] - s * steps.backSin[lane];
        }

        const int end = std::min(count, start + segment);
        int i = start;
#if defined(__SSE2__) || defined(_M_X64)
        // Two lanes to a register, with the operations of the loop below in the same order.
        const __m128d twice = _mm_set1_pd(twiceStrideCos);
        const __m128 low = _mm_set1_ps(-limit);
        const __m128 high = _mm_set1_ps(limit);
        const __m128 shift = _mm_set1_ps(offset);
        __m128d now[lanes / 2];
        __m128d before[lanes / 2];
        for (int pair = 0; pair < lanes / 2; ++pair)
        {
            now[pair] = _mm_loadu_pd(current + 2 * pair);
            before[pair] = _mm_loadu_pd(previous + 2 * pair);
        }
        for (; i + lanes <= end; i += lanes)
        {
            for (int quad = 0; quad < lanes / 4; ++quad)
            {
                // Converts two pairs of doubles to float and joins them to four samples; quad 0
                // takes lanes 0 to 3 and quad 1 lanes 4 to 7. The limits are applied after the
                // conversion, as in the scalar loop.
                const __m128 values =
                    _mm_movelh_ps(_mm_cvtpd_ps(now[2 * quad]), _mm_cvtpd_ps(now[2 * quad + 1]));
                _mm_storeu_ps(destination + i + 4 * quad,
                              _mm_add_ps(_mm_min_ps(_mm_max_ps(values, low), high), shift));
            }
            for (int pair = 0; pair < lanes / 2; ++pair)
            {
                const __m128d next = _mm_sub_pd(_mm_mul_pd(twice, now[pair]), before[pair]);
                before[pair] = now[pair];
                now[pair] = next;
            }
        }
        // Hands the state back to the arrays, from which the last loop writes what is left. No
        // full group of eight remains for the scalar loop after this.
        for (int pair = 0; pair < lanes / 2; ++pair)
        {
            _mm_storeu_pd(current + 2 * pair, now[pair]);
            _mm_storeu_pd(previous + 2 * pair, before[pair]);
        }
#endif
        for (; i + lanes <= end; i += lanes)
        {
            for (int lane = 0; lane < lanes; ++lane)
                destination[i + lane] =
                    std::min(std::max(static_cast<float>(current[lane]), -limit), limit) + offset;
            for (int lane = 0; lane < lanes; ++lane)
            {
                const double next = twiceStrideCos * current[lane] - previous[lane];
                previous[lane] = current[lane];
                current[lane] = next;
            }
        }
        // Fewer than eight samples are left, one from each lane in turn. The lanes need not
        // advance, since the next segment or call starts from a fresh angle.
        for (int lane = 0; i < end; ++i, ++lane)
            destination[i] = std::min(std::max(static_cast<float>(current[lane]), -limit), limit) + offset;
    }
}

/** Clamps a row to [-depth, depth] and adds the centre unless it is 0. */
void clampAndCentre(float* row, int count, float depth, float centre)
{
    for (int i = 0; i < count; ++i)
        row[i] = std::min(std::max(row[i], -depth), depth);
    if (centre != 0.0f)
        for (int i = 0; i < count; ++i)
            row[i] += centre;
}

/** fmod (x, 2 pi), without the call for the usual arguments: x itself below 2 pi, and x - 2 pi
    (exact, as fmod) below 4 pi. */
double remainderOfCycle(double x) noexcept
{
    if (x >= 0.0 && x < twoPi)
        return x;
    if (x >= twoPi && x < 2.0 * twoPi)
        return x - twoPi;
    // Negative and larger arguments end up here, and fmod keeps the sign, so a negative x gives a
    // result of 0 or less.
    return std::fmod(x, twoPi);
}

// The result is at least 0 and below the float value of 2 pi. A phase of -1.571 becomes 4.712. A
// double just under 2 pi can round up to that float value when stored, and is then taken as 0.
float reduceToCycle(double radians) noexcept
{
    double reduced = remainderOfCycle(radians);
    if (reduced < 0.0)
        reduced += twoPi;
    const auto stored = static_cast<float>(reduced);
    return stored < static_cast<float>(twoPi) ? stored : 0.0f;
}
} // namespace

Chorus::Modulator::Modulator() = default;

void Chorus::Modulator::prepare(int newChannels, double newSampleRate)
{
    channels = newChannels;
    sampleRate = newSampleRate;
    updateSteps();
}

void Chorus::Modulator::updateSteps() noexcept
{
    // Without a sample rate the frequency is 0 instead of a division by 0.
    const float frequency =
        sampleRate > 0.0 ? static_cast<float>(static_cast<double>(rate) / sampleRate) : 0.0f;
    if (frequency == steps.frequency)
        return;
    steps.frequency = frequency;
    // The rotations by k steps, k = 0..7, and by k - 8 steps, one step at a time from 0 and
    // from -8 steps.
    const double step = twoPi * static_cast<double>(frequency);
    const double stepCos = std::cos(step);
    const double stepSin = std::sin(step);
    steps.strideCos = std::cos(Steps::stride * step);
    double c = 1.0;
    double s = 0.0;
    // The cosine and sine of -8 steps: the cosine is the same as for +8 steps, the sine has the
    // opposite sign.
    double backC = steps.strideCos;
    double backS = -std::sin(Steps::stride * step);
    for (int k = 0; k < Steps::stride; ++k)
    {
        steps.laneCos[k] = c;
        steps.laneSin[k] = s;
        steps.backCos[k] = backC;
        steps.backSin[k] = backS;
        // Kept in a temporary because the sine on the next line still needs the old cosine.
        const double nextC = c * stepCos - s * stepSin;
        s = s * stepCos + c * stepSin;
        c = nextC;
        const double nextBackC = backC * stepCos - backS * stepSin;
        backS = backS * stepCos + backC * stepSin;
        backC = nextBackC;
    }
}

void Chorus::Modulator::setPhase(float newPhase) noexcept
{
    phase = reduceToCycle(static_cast<double>(newPhase));
}

// Rewinds the phase to newPhase and reseeds the noise, so the output can jump unless the caller
// fades around it.
void Chorus::Modulator::setup(float newCentre, float newRate, float newDepth, float newPhase,
                              float newChannelSpread)
{
    waveform = sine;
    centre = newCentre;
    rate = newRate;
    depth = newDepth;
    setPhase(newPhase);
    channelSpread = newChannelSpread;
    updateSteps();

    // White noise loses power in proportion to how narrow the low pass is, so the level grows with
    // the square root of half the sample rate over the rate. At 48000 Hz and 0.5 Hz that is 0.1 x
    // 219.1 = 21.9. The rate must be above 0.
    const double level = 0.1 * std::sqrt(sampleRate / (2.0 * static_cast<double>(rate)));
    // Keeps the fraction of the phase as 32 bits: 1.5 x 2^32 = 6442450944, whose low 32 bits are
    // 2147483648. The whole part is cut off by the last conversion. setPhase has to run first, as
    // it keeps the product well inside 64 bits.
    const auto seed = static_cast<uint32_t>(
        static_cast<uint64_t>(static_cast<int64_t>(static_cast<double>(phase) * 4294967296.0)));
    noiseSource.setUniform(channels, static_cast<float>(level), channelSpread, seed);
    lowPassPending = true; // designed when the noise next runs: the sine never needs it
}

void Chorus::Modulator::designLowPass()
{
    lowPass.setCoefficients(channels,
                            designLowPassBiquad(static_cast<double>(rate), sampleRate, lowPassQuality));
    lowPassPending = false;
}

Signal Chorus::Modulator::generate(int n)
{
    Signal result(channels, std::max(n, 0));
    generate(result);
    return result;
}

void Chorus::Modulator::generate(Signal& destination)
{
    const int n = destination.getLength();
    if (n <= 0 || destination.getNumChannels() <= 0)
        return;

    switch (waveform)
    {
    case sine:
        // Returns before the shared clamp below, which would be wrong after centring: with centre
        // 1 and depth 0.3, a peak of 1.3 would be cut to 0.3.
        writeSine(destination); // clamped and centred as it is written
        advancePhase(n);
        return;
    case noise:
        writeNoise(destination);
        break;
    case square:
        writeSquareOrTriangle(destination, false);
        break;
    case triangle:
        writeSquareOrTriangle(destination, true);
        break;
    default:
        // An unknown waveform becomes a constant at the centre, which is added below.
        destination.clear();
        break;
    }

    for (int channel = 0; channel < destination.getNumChannels(); ++channel)
        clampAndCentre(destination.getWritePointer(channel), n, depth, centre);
    advancePhase(n);
}

double Chorus::Modulator::getChannelPhase(int channel) const noexcept
{
    // Divides the cycle among the channels, scaled by 1 - channelSpread: with two channels,
    // channel 1 is pi ahead at 0, pi / 2 at 0.5 and level with channel 0 at 1.
    const double offset =
        channels > 0 ? channel * twoPi * (1.0 - static_cast<double>(channelSpread)) / channels : 0.0;
    return remainderOfCycle(offset + static_cast<double>(phase));
}

void Chorus::Modulator::writeSine(Signal& destination) const
{
    const int n = destination.getLength();
    for (int channel = 0; channel < destination.getNumChannels(); ++channel)
    {
        float* row = destination.getWritePointer(channel);
        // With a depth of 0 the row is simply the centre, without running the recurrence.
        if (depth > 0.0f)
            writeCosine(steps, depth, static_cast<float>(getChannelPhase(channel)), depth, centre, row, n);
        else
            std::fill(row, row + n, std::min(std::max(0.0f, -depth), depth) + centre);
    }
}

void Chorus::Modulator::writeNoise(Signal& destination)
{
    if (lowPassPending)
        designLowPass();
    const int rows = std::min(destination.getNumChannels(), noiseSource.getNumChannels());
    // Without rows or a low pass that covers the noise channels the row is cleared, so generate
    // returns the centre.
    if (rows <= 0 || lowPass.getNumChannels() < noiseSource.getNumChannels())
    {
        destination.clear();
        return;
    }
    Signal values = noiseSource.generate(destination.getLength());
    values *= depth;
    // Filtered in double precision, because a cutoff this far below the sample rate is sensitive
    // to rounding in the filter state.
    DoubleSignal filtered = toDoubleSignal(values);
    lowPass.processInPlace(filtered);
    // Cleared first, so that whatever the copy does not cover is 0.
    destination.clear();
    destination.copyFrom(0, toSignal(filtered));
}

void Chorus::Modulator::writeSquareOrTriangle(Signal& destination, bool isTriangle) const
{
    const int n = destination.getLength();
    const auto step = static_cast<float>(static_cast<double>(rate) * twoPi / sampleRate);
    const auto pi = static_cast<float>(twoPi / 2.0);
    const auto quarter = static_cast<float>(twoPi / 4.0);
    for (int channel = 0; channel < destination.getNumChannels(); ++channel)
    {
        float* row = destination.getWritePointer(channel);
        auto running = static_cast<float>(getChannelPhase(channel));
        for (int i = 0; i < n; ++i)
        {
            // The triangle rises from -1 at phase 0 through 0 at pi / 2 to 1 at pi, then falls: at
            // 3 pi / 2 it is 3 - 3 = 0.
            if (isTriangle)
                row[i] = (running < pi ? running / quarter - 1.0f : 3.0f - running / quarter) * depth;
            else
                row[i] = running < pi ? depth : -depth;
            running = static_cast<float>(std::fmod(static_cast<double>(running + step), twoPi));
        }
    }
}

// Moves the stored phase to where the next block starts: 480 samples at 25 Hz and 48000 Hz are a
// quarter cycle, so it grows by pi / 2. Noise has no phase to advance.
void Chorus::Modulator::advancePhase(int n) noexcept
{
    if (waveform == sine)
    {
        const float cycles = static_cast<float>(n) * rate;
        phase = reduceToCycle(static_cast<double>(cycles) * twoPi / sampleRate + static_cast<double>(phase));
    }
    else if (waveform == square || waveform == triangle)
    {
        // The same float step as in writeSquareOrTriangle, so that the next block carries on
        // closely from where the running phase stopped.
        const auto step = static_cast<float>(static_cast<double>(rate) * twoPi / sampleRate);
        phase = reduceToCycle(static_cast<double>(static_cast<float>(n) * step) + static_cast<double>(phase));
    }
}

} // namespace velk::audio
