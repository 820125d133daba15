#include "engine/chorus/ChorusVoice.h"

#include "engine/dsp/SampleRows.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace velk::audio
{

namespace
{
constexpr double pi = 3.14159265358979323846;

/** The depth of the longest history the buffers are prepared for: 10 ms, the chorus's deepest
    setting (100 % at 0.5 Hz). Deeper settings grow the buffers at their first block. */
constexpr double preparedDepthSeconds = 0.01;

int historyLengthFor(double depthSeconds, double sampleRate)
{
    return static_cast<int>(std::ceil(2.0 * depthSeconds * 2.0 * sampleRate)) +
           Chorus::Voice::interpolationTaps;
}

/** index[j] = 2 j + whole, fraction[j] = v - whole, with v = min (max (centre + modulation[j], 0),
    highest) and whole = v truncated. */
void splitReadOffsets(const float* modulation, float centre, float highest, int* index, float* fraction,
                      int n)
{
    int j = 0;
#if defined(__SSE2__) || defined(_M_X64)
    // The operand order of max and min keeps std::max (v, 0) and std::min (v, highest) exactly.
    const __m128 low = _mm_setzero_ps();
    const __m128 high = _mm_set1_ps(highest);
    const __m128 middle = _mm_set1_ps(centre);
    const __m128i step = _mm_set1_epi32(4 * Chorus::Voice::oversampling);
    __m128i positions = _mm_setr_epi32(0, Chorus::Voice::oversampling, 2 * Chorus::Voice::oversampling,
                                       3 * Chorus::Voice::oversampling);
    for (; j + 4 <= n; j += 4)
    {
        const __m128 v = _mm_min_ps(high, _mm_max_ps(low, _mm_add_ps(middle, _mm_loadu_ps(modulation + j))));
        const __m128i whole = _mm_cvttps_epi32(v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(index + j), _mm_add_epi32(positions, whole));
        _mm_storeu_ps(fraction + j, _mm_sub_ps(v, _mm_cvtepi32_ps(whole)));
        positions = _mm_add_epi32(positions, step);
    }
#endif
    for (; j < n; ++j)
    {
        const float v = std::min(std::max(centre + modulation[j], 0.0f), highest);
        const int whole = static_cast<int>(v);
        index[j] = Chorus::Voice::oversampling * j + whole;
        fraction[j] = v - static_cast<float>(whole);
    }
}

/** y[j] (+)= w0 + f (w1 - w0) with w0 = row[index[j]], w1 = the sample after it, f = fraction[j]:
    the linear interpolation between oversampled points. */
void readInterpolated(const float* row, const int* index, const float* fraction, float* y, int n,
                      bool accumulate)
{
    int j = 0;
#if defined(__SSE2__) || defined(_M_X64)
    // Each point and its neighbour come in with one 8-byte load; the arithmetic is the loop's
    // below, in the same order.
    const auto pointPair = [row](int i)
    {
        double pair;
        std::memcpy(&pair, row + i, sizeof(pair));
        return _mm_castpd_ps(_mm_set_sd(pair));
    };
    for (; j + 4 <= n; j += 4)
    {
        const __m128 first = _mm_unpacklo_ps(pointPair(index[j]), pointPair(index[j + 1]));
        const __m128 second = _mm_unpacklo_ps(pointPair(index[j + 2]), pointPair(index[j + 3]));
        const __m128 w0 = _mm_movelh_ps(first, second);
        const __m128 w1 = _mm_movehl_ps(second, first);
        __m128 value = _mm_add_ps(w0, _mm_mul_ps(_mm_loadu_ps(fraction + j), _mm_sub_ps(w1, w0)));
        if (accumulate)
            value = _mm_add_ps(_mm_loadu_ps(y + j), value);
        _mm_storeu_ps(y + j, value);
    }
#endif
    for (; j < n; ++j)
    {
        const int i = index[j];
        const float value = row[i] + fraction[j] * (row[i + 1] - row[i]);
        y[j] = accumulate ? y[j] + value : value;
    }
}

std::array<float, Chorus::Voice::interpolationTaps> designInterpolationTaps()
{
    std::array<float, Chorus::Voice::interpolationTaps> taps{};
    for (int i = 0; i < Chorus::Voice::interpolationTaps; ++i)
    {
        const auto x = static_cast<double>(static_cast<float>((7 - i) * 0.5 * pi));
        if (x == 0.0)
            taps[static_cast<std::size_t>(i)] = 1.0f;
        else if ((7 - i) % 2 == 0)
            taps[static_cast<std::size_t>(i)] = 0.0f; // sin of a whole multiple of pi: a half-band zero
        else
            taps[static_cast<std::size_t>(i)] =
                static_cast<float>((0.5 - 0.5 * std::cos(2.0 * pi * (i + 1) / 16.0)) * std::sin(x) / x);
    }
    return taps;
}
} // namespace

const std::array<float, Chorus::Voice::interpolationTaps>& Chorus::Voice::getInterpolationTaps()
{
    static const auto taps = designInterpolationTaps();
    return taps;
}

Chorus::Voice::Voice() = default;

void Chorus::Voice::prepare(int newChannels, double newSampleRate, int maximumBlockSize)
{
    channels = newChannels;
    sampleRate = static_cast<double>(static_cast<float>(newSampleRate));
    frequencyModulator.prepare(channels, sampleRate);

    capacity = 0;
    retained = 0;
    blockCapacity = 0;
    window = Signal();
    memory = Signal(channels, filterMemory, 0.0);
    snapshotMemory = Signal(channels, filterMemory, 0.0);
    extended = Signal();
    evenPoints = Signal();
    offsets = Signal();
    readIndex.clear();
    readFraction.clear();
    reserve(std::max(maximumBlockSize, 1),
            std::max(historyLength, historyLengthFor(preparedDepthSeconds, sampleRate)));
    reset();
}

void Chorus::Voice::reserve(int blockSize, int history)
{
    if (channels <= 0)
        return;
    if (history > retained || blockSize > blockCapacity)
    {
        // Room for the retained history and four blocks twice over, so that the history moves
        // back to the front only every few blocks and a move never overwrites the history that
        // a snapshot points at.
        const int newRetained = std::max(history, retained);
        const int newBlocks = std::max(blockSize, blockCapacity);
        const int newCapacity = 2 * newRetained + 4 * oversampling * newBlocks;
        Signal grown(channels, newCapacity);
        grown.clear();
        const int kept = std::min(stored, newRetained);
        for (int channel = 0; channel < channels && !window.isEmpty(); ++channel)
            copySamples(window.getReadPointer(channel) + writePosition - kept,
                        grown.getWritePointer(channel) + newRetained - kept, kept);
        window = grown;
        capacity = newCapacity;
        retained = newRetained;
        blockCapacity = newBlocks;
        writePosition = newRetained;
        stored = kept;
    }
    if (extended.getLength() < blockSize + filterMemory)
    {
        extended = Signal(1, blockSize + filterMemory);
        evenPoints = Signal(1, blockSize);
        offsets = Signal(1, blockSize);
        readIndex.resize(static_cast<std::size_t>(blockSize));
        readFraction.resize(static_cast<std::size_t>(blockSize));
    }
}

void Chorus::Voice::reset()
{
    stored = 0;
    if (!memory.isEmpty())
        memory.clear();
}

void Chorus::Voice::setModulation(float depthSeconds, float rateHz, float phase)
{
    modulationDepth = depthSeconds;
    modulationRate = rateHz;
    historyLength = historyLengthFor(static_cast<double>(depthSeconds), sampleRate);
    centre = static_cast<float>(static_cast<double>(depthSeconds) * oversampling * sampleRate);
    frequencyModulator.setup(0.0f, rateHz, centre, phase, 1.0f);
}

Signal Chorus::Voice::processBlock(const Signal& x)
{
    Signal output(channels, x.getLength());
    processBlock(x, output, false);
    return output;
}

void Chorus::Voice::processBlock(const Signal& x, Signal& output, bool accumulate)
{
    const int n = x.getLength();
    if (n <= 0 || channels <= 0)
        return;

    reserve(n, historyLength);
    if (writePosition + oversampling * n > capacity)
    {
        // Back to the front: the retained history moves, the block follows it.
        for (int channel = 0; channel < channels; ++channel)
        {
            float* row = window.getWritePointer(channel);
            copySamples(row + writePosition - retained, row, retained);
        }
        writePosition = retained;
    }
    alignHistory();

    float* const* rows = window.getArrayOfWritePointers();
    interpolate(x, rows, writePosition);
    readModulated(n, output, accumulate);

    writePosition += oversampling * n;
    stored = std::min(stored + oversampling * n, retained);
}

Signal Chorus::Voice::upsample(const Signal& x)
{
    const int n = x.getLength();
    Signal result(channels, oversampling * n);
    if (n <= 0 || channels <= 0)
        return result;
    reserve(n, historyLength);
    interpolate(x, result.getArrayOfWritePointers(), 0);
    return result;
}

void Chorus::Voice::alignHistory()
{
    if (stored >= historyLength)
        return;
    // What the voice never heard is silence, at the oldest end of its history.
    for (int channel = 0; channel < channels; ++channel)
        zeroSamples(window.getWritePointer(channel) + writePosition - historyLength, historyLength - stored);
    stored = historyLength;
}

void Chorus::Voice::interpolate(const Signal& x, float* const* rows, int offset)
{
    // The zero-stuffed input has zeros at the odd points and the filter's odd taps are 0 except
    // the centre, so the even outputs are an 8-tap filter of the input and the odd outputs are
    // the input itself, 3 samples late.
    const auto& h = getInterpolationTaps();
    const int n = x.getLength();
    float* ext = extended.getWritePointer(0);
    float* even = evenPoints.getWritePointer(0);
    for (int channel = 0; channel < channels; ++channel)
    {
        float* kept = memory.getWritePointer(channel);
        copySamples(kept, ext, filterMemory);
        copySamples(x.getReadPointer(channel), ext + filterMemory, n);

        for (int k = 0; k < n; ++k)
        {
            const float* p = ext + k;
            even[k] = h[0] * p[7] + h[2] * p[6] + h[4] * p[5] + h[6] * p[4] + h[8] * p[3] + h[10] * p[2] +
                      h[12] * p[1] + h[14] * p[0];
        }
        float* destination = rows[channel] + offset;
        const float* late = ext + 4;
        for (int k = 0; k < n; ++k)
        {
            destination[2 * k] = even[k];
            destination[2 * k + 1] = late[k];
        }
        copySamples(ext + n, kept, filterMemory);
    }
}

void Chorus::Voice::readModulated(int n, Signal& output, bool accumulate)
{
    offsets.setSizeForOverwrite(1, n);
    frequencyModulator.generate(offsets);

    // The read offset v = D + modulation, limited to [0, 2D], split into whole and fractional
    // oversampled samples, so that the fraction keeps its precision for any block length.
    splitReadOffsets(offsets.getReadPointer(0), centre, 2.0f * centre, readIndex.data(), readFraction.data(),
                     n);
    for (int channel = 0; channel < channels; ++channel)
        readInterpolated(window.getReadPointer(channel) + writePosition - historyLength, readIndex.data(),
                         readFraction.data(), output.getWritePointer(channel), n, accumulate);
}

void Chorus::Voice::takeSnapshot(int blockSize)
{
    reserve(blockSize, historyLength); // no growing between the snapshot and its restoring
    // A block writes only after the history (and a move to the front leaves the old place
    // alone), so the positions, the filter memory and the phase are the whole state.
    for (int channel = 0; channel < channels; ++channel)
        copySamples(memory.getReadPointer(channel), snapshotMemory.getWritePointer(channel), filterMemory);
    snapshotPosition = writePosition;
    snapshotStored = stored;
    snapshotPhase = frequencyModulator.getPhase();
}

void Chorus::Voice::restoreSnapshot()
{
    for (int channel = 0; channel < channels; ++channel)
        copySamples(snapshotMemory.getReadPointer(channel), memory.getWritePointer(channel), filterMemory);
    writePosition = snapshotPosition;
    stored = snapshotStored;
    frequencyModulator.setPhase(snapshotPhase);
}

} // namespace velk::audio
