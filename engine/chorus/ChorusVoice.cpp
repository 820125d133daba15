#include "engine/chorus/ChorusVoice.h"

#include "engine/dsp/SampleRows.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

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
    const float* modulation = offsets.getReadPointer(0);
    const float highest = 2.0f * centre;
    int* index = readIndex.data();
    float* fraction = readFraction.data();
    for (int j = 0; j < n; ++j)
    {
        const float v = std::min(std::max(centre + modulation[j], 0.0f), highest);
        const int whole = static_cast<int>(v);
        index[j] = oversampling * j + whole;
        fraction[j] = v - static_cast<float>(whole);
    }

    // Two channels at a time share the positions; w0 + f (w1 - w0) is the linear interpolation.
    int channel = 0;
    for (; channel + 2 <= channels; channel += 2)
    {
        const float* a = window.getReadPointer(channel) + writePosition - historyLength;
        const float* b = window.getReadPointer(channel + 1) + writePosition - historyLength;
        float* ya = output.getWritePointer(channel);
        float* yb = output.getWritePointer(channel + 1);
        for (int j = 0; j < n; ++j)
        {
            const int i = index[j];
            const float f = fraction[j];
            const float va = a[i] + f * (a[i + 1] - a[i]);
            const float vb = b[i] + f * (b[i + 1] - b[i]);
            ya[j] = accumulate ? ya[j] + va : va;
            yb[j] = accumulate ? yb[j] + vb : vb;
        }
    }
    for (; channel < channels; ++channel)
    {
        const float* a = window.getReadPointer(channel) + writePosition - historyLength;
        float* ya = output.getWritePointer(channel);
        for (int j = 0; j < n; ++j)
        {
            const int i = index[j];
            const float va = a[i] + fraction[j] * (a[i + 1] - a[i]);
            ya[j] = accumulate ? ya[j] + va : va;
        }
    }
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
