/*
 * Runs one section of the filter in the frequency domain. load turns taps into spectra; writeBlock
 * and addAhead then share one path: pushFrame transforms the newest input, fillFrames supplies
 * older frames that are missing and refreshes the row pointers, and convolveRows multiplies, sums
 * and transforms back two output rows at a time. That order matters, since the products read the
 * frames through those pointers. pairInput, work, pairOutput and accumulator are scratch that each
 * step overwrites, while the ring of input spectra and the ahead queue carry state from block to
 * block.
 */
#include "engine/dsp/FirFilterStage.h"

#include "engine/dsp/FirKernels.h"
#include "engine/dsp/SampleRows.h"
#include "engine/dsp/SignalKernels.h"

#include <algorithm>
#include <cstddef>

namespace velk::audio
{

namespace
{
/** The bins rounded up to whole vectors of the product kernel. */
int productLength(int bins) noexcept
{
    // Sixteen floats is the step of the widest product loop, so a rounded count leaves it no
    // remainder: p = 32 has 33 bins, which become (33 + 15) / 16 * 16 = 48.
    constexpr int vector = 16;
    return (bins + vector - 1) / vector * vector;
}

/** destination = source × scale, count samples (none when count <= 0). */
void scaleSamples(const float* source, float scale, float* destination, int count)
{
    if (count > 0)
        throwIfError(kernels::multiplyConstant(source, scale, destination, count));
}

} // namespace

// The initialisers rely on the declaration order: the row pointers, strides and productBins are
// read from spectra and ring, which must be built before them. productBins is capped by both
// strides, so that the products never run past a row into the next one.
FirFilter::Stage::Stage(Kind stageKind, int numOutputs, int numChannels, int partitionSize,
                        int partitionOffset, int partitionCount, const kernels::RealFftPlan* transformPlan)
    : kind(stageKind)
    , outputs(numOutputs)
    , channels(numChannels)
    , size(partitionSize)
    , offset(partitionOffset)
    , partitions(partitionCount)
    , bins(partitionSize + 1)
    , plan(transformPlan)
    , spectra(numOutputs * numChannels * partitionCount * 2, partitionSize + 1)
    , ring(numChannels * partitionCount * 2, partitionSize + 1)
    , pairInput(1, 4 * partitionSize)
    , pairOutput(1, 4 * partitionSize)
    , work(1, 4 * partitionSize)
    , accumulator(4, partitionSize + 1)
    , spectraRows(spectra.getWritePointer(0))
    , ringRows(ring.getWritePointer(0))
    , spectraStride(spectra.getStride())
    , ringStride(ring.getStride())
    , responseRows(static_cast<std::size_t>(numOutputs * numChannels * partitionCount * 2))
    , frameRows(static_cast<std::size_t>(numChannels * partitionCount * 2))
    , productBins(std::min(productLength(bins), std::min(spectra.getStride(), ring.getStride())))
{
    // The products run over whole vectors, into the rows' padding, which stays 0.
    for (Signal* rows : {&spectra, &ring, &accumulator})
        for (int row = 0; row < rows->getNumChannels(); ++row)
            zeroSamples(rows->getWritePointer(row) + bins, rows->getStride() - bins);
    // These pointers are set once, because load rewrites the spectra in place. With 3 partitions,
    // the imaginary part of partition 2 of row 1 is entry (1 * 2 + 1) * 3 + 2 = 11.
    for (int row = 0; row < getRows(); ++row)
        for (int part = 0; part < 2; ++part)
            for (int partition = 0; partition < partitions; ++partition)
                responseRows[static_cast<std::size_t>((row * 2 + part) * partitions + partition)] =
                    spectrumRow(row, partition, part);
}

// The oldest kept frame ends (K - 1) p samples before the newest one and spans 2p, which gives (K
// + 1) p: 3 partitions of 64 taps reach back 256 samples. For an ahead stage the result is an
// upper bound, as its newest frame has an age of at most blockSize + offset - p.
int FirFilter::Stage::getHistoryReach(int blockSize) const noexcept
{
    const int frames = (partitions + 1) * size;
    return kind == Kind::block ? frames : blockSize + offset + frames;
}

// With kept at 0 the next fillFrames recomputes the older frames, and with queued at 0 the next
// ahead frame starts at that block's first sample. The value of newest can stay, since a ring may
// start at any slot.
void FirFilter::Stage::clear() noexcept
{
    kept = 0;
    queueStart = 0;
    queued = 0;
}

void FirFilter::Stage::reserve(int blockSize)
{
    if (kind != Kind::ahead)
        return;
    // addAhead computes a frame only while fewer than blockSize samples wait, so at most blockSize
    // - 1 + p samples are queued at once.
    const int needed = blockSize + size;
    if (queue.getLength() >= needed)
        return;
    // Twice the need lets the waiting samples move along the queue for a while before they must
    // return to the front: blocks of 64 with p = 256 get 640 samples, room for frames at 0 and
    // 256.
    Signal grown(getRows(), 2 * needed);
    for (int row = 0; row < getRows() && queued > 0; ++row)
        copySamples(queue.getReadPointer(row) + queueStart, grown.getWritePointer(row), queued);
    queue = grown;
    queueStart = 0;
}

// Channels are paired within an output and each gets its own spectrum, so convolveRows is free to
// pair rows differently. Kept input spectra do not depend on the responses and stay usable after a
// load.
void FirFilter::Stage::load(const std::vector<Signal>& responses, const std::vector<bool>* changed)
{
    const float scale = 1.0f / static_cast<float>(2 * size);
    const int length = 2 * size;
    float* a = pairInput.getWritePointer(0);
    float* b = a + length;
    for (int output = 0; output < outputs; ++output)
    {
        if (changed != nullptr && !(*changed)[static_cast<std::size_t>(output)])
            continue;
        const Signal& response = responses[static_cast<std::size_t>(output)];
        for (int channel = 0; channel < channels; channel += 2)
        {
            const bool paired = channel + 1 < channels;
            const int row = output * channels + channel;
            for (int partition = 0; partition < partitions; ++partition)
            {
                const int start = offset + partition * size;
                // For offset 128, p = 128 and a response of 300 taps, the partitions take 128, 44
                // and 0 taps; the clamp turns the negative remainder of the third into an all-zero
                // spectrum.
                const int taps = std::clamp(response.getLength() - start, 0, size);
                // The taps scaled by 1 / (2p) (exact: a power of two), for the unscaled transforms.
                scaleSamples(response.getReadPointer(channel) + start, scale, a, taps);
                // At least the second half of the frame is zero. Without that padding the circular
                // convolution would wrap into the p output samples that are kept.
                zeroSamples(a + taps, length - taps);
                if (paired)
                    scaleSamples(response.getReadPointer(channel + 1) + start, scale, b, taps);
                zeroSamples(b + (paired ? taps : 0), length - (paired ? taps : 0));
                // An odd last channel is transformed beside a silent partner, whose spectrum goes
                // to accumulator rows 2 and 3; convolveRows overwrites these before it reads them.
                float* bRe = paired ? spectrumRow(row + 1, partition, 0) : accumulator.getWritePointer(2);
                float* bIm = paired ? spectrumRow(row + 1, partition, 1) : accumulator.getWritePointer(3);
                throwIfError(kernels::forwardRealFftPair(plan, a, spectrumRow(row, partition, 0),
                                                         spectrumRow(row, partition, 1), bRe, bIm,
                                                         work.getWritePointer(0)));
            }
        }
    }
}

void FirFilter::Stage::transformFrame(const SignalRing& history, int age, int slot)
{
    const int length = 2 * size;
    float* a = pairInput.getWritePointer(0);
    float* b = a + length;
    for (int channel = 0; channel < channels; channel += 2)
    {
        const bool paired = channel + 1 < channels;
        history.copyLatest(channel, age, length, a);
        if (paired)
            history.copyLatest(channel + 1, age, length, b);
        else
            zeroSamples(b, length);
        float* bRe = paired ? slotRow(channel + 1, slot, 0) : accumulator.getWritePointer(2);
        float* bIm = paired ? slotRow(channel + 1, slot, 1) : accumulator.getWritePointer(3);
        throwIfError(kernels::forwardRealFftPair(plan, a, slotRow(channel, slot, 0),
                                                 slotRow(channel, slot, 1), bRe, bIm,
                                                 work.getWritePointer(0)));
    }
}

// Advancing newest first makes the new frame replace the oldest one once the ring is full. The
// frame rows still show the old order until fillFrames has run.
void FirFilter::Stage::pushFrame(const SignalRing& history, int age)
{
    newest = (newest + 1) % partitions;
    transformFrame(history, age, newest);
    kept = std::min(kept + 1, partitions);
}

void FirFilter::Stage::fillFrames(const SignalRing& history, int age)
{
    // In steady operation kept equals partitions and nothing is transformed here. After clear with
    // K = 4, the push leaves kept at 1 and the loop computes the frames p, 2p and 3p samples
    // older.
    for (int back = kept; back < partitions; ++back)
        transformFrame(history, age + back * size, (newest - back + partitions) % partitions);
    kept = partitions;
    pointAtFrames();
}

// Only pointers rotate, the spectra stay in their slots. Entry t then holds the frame t partitions
// back, which is the one that partition t must multiply because its taps act t * p samples later.
void FirFilter::Stage::pointAtFrames()
{
    for (int channel = 0; channel < channels; ++channel)
        for (int part = 0; part < 2; ++part)
            for (int back = 0; back < partitions; ++back)
                frameRows[static_cast<std::size_t>((channel * 2 + part) * partitions + back)] =
                    ringRow(channel, back, part);
}

void FirFilter::Stage::convolveRows(int row)
{
    const int rows = getRows();
    const int terms = partitions;
    for (int which = 0; which < 2; ++which)
    {
        float* re = accumulator.getWritePointer(2 * which);
        float* im = accumulator.getWritePointer(2 * which + 1);
        // Rows count through the channels of output 0, then of output 1. With 3 channels, rows 2
        // and 3 are channel 2 of the first output and channel 0 of the second, and r % channels
        // finds the input each one needs.
        const int r = row + which;
        if (r >= rows)
        {
            // With an odd number of rows the missing partner must be zero, as the inverse
            // transform reads all four accumulator rows.
            zeroSamples(re, productBins);
            zeroSamples(im, productBins);
            continue;
        }
        const auto frames = static_cast<std::size_t>((r % channels) * 2 * partitions);
        const auto taps = static_cast<std::size_t>(r * 2 * partitions);
        const auto imaginary = static_cast<std::size_t>(partitions);
        throwIfError(kernels::sumOfProductsSplit(&frameRows[frames], &frameRows[frames + imaginary],
                                                 &responseRows[taps], &responseRows[taps + imaginary], terms,
                                                 re, im, productBins));
    }
    throwIfError(kernels::inverseRealFftPair(
        plan, accumulator.getReadPointer(0), accumulator.getReadPointer(1), accumulator.getReadPointer(2),
        accumulator.getReadPointer(3), pairOutput.getWritePointer(0), work.getWritePointer(0)));
}

// The first half of each inverse result is spoiled by wrap-around, so the block comes from the end
// of the second half: for p = 128 and 100 samples, positions 156 to 255.
void FirFilter::Stage::writeBlock(const SignalRing& history, int blockSize, std::vector<Signal>& destinations)
{
    pushFrame(history, 0);
    fillFrames(history, 0);
    const int length = 2 * size;
    const float* result = pairOutput.getReadPointer(0);
    const int rows = getRows();
    for (int row = 0; row < rows; row += 2)
    {
        convolveRows(row);
        for (int r = row; r < std::min(row + 2, rows); ++r)
            copySamples(result + (r - row) * length + length - blockSize,
                        destinations[static_cast<std::size_t>(r / channels)].getWritePointer(r % channels),
                        blockSize);
    }
}

void FirFilter::Stage::addAhead(const SignalRing& history, int blockSize, std::vector<Signal>& destinations)
{
    reserve(blockSize);
    const int length = 2 * size;
    const int rows = getRows();
    const float* result = pairOutput.getReadPointer(0);
    // A block may need no frame or several. With p = 256, a block of 600 samples starting on an
    // empty queue computes three frames and leaves 168 samples for the next block.
    while (queued < blockSize)
    {
        // The frame serves outputs [t, t + p) from the block's start, t = queued; its newest input
        // for the first partition lies t + p - 1 - o after the block's start.
        const int age = blockSize - queued - size + offset;
        pushFrame(history, age);
        fillFrames(history, age);
        if (queueStart + queued + size > queue.getLength())
        {
            for (int row = 0; row < rows; ++row)
            {
                float* samples = queue.getWritePointer(row);
                copySamples(samples + queueStart, samples, queued);
            }
            queueStart = 0;
        }
        for (int row = 0; row < rows; row += 2)
        {
            convolveRows(row);
            for (int r = row; r < std::min(row + 2, rows); ++r)
                copySamples(result + (r - row) * length + size,
                            queue.getWritePointer(r) + queueStart + queued, size);
        }
        queued += size;
    }

    for (int row = 0; row < rows; ++row)
    {
        // The samples are added, so the head's part must already be in destinations when this
        // runs.
        float* destination =
            destinations[static_cast<std::size_t>(row / channels)].getWritePointer(row % channels);
        throwIfError(
            kernels::add(destination, queue.getReadPointer(row) + queueStart, destination, blockSize));
    }
    // Consumed samples are skipped by moving the start; the rest, fewer than p, wait for the next
    // block.
    queueStart += blockSize;
    queued -= blockSize;
}

} // namespace velk::audio
