#pragma once

#include "engine/dsp/Signal.h"

namespace velk::audio
{

/** A circular history of the most recent input samples of every channel. The ring is at least as
    long as the largest block written so far: a longer block first grows it by the growth of the
    largest block (which at least doubles), so the last `largest block` samples are always
    present. Position getWritePosition() holds the oldest sample; reading backwards from it gives
    the newest samples in reverse order. The read position is kept for the owner (wrapped with the
    size). Not thread-safe; growing allocates, writing does not. */
class SignalRing
{
public:
    /** A ring of size samples whose largest block so far counts as size; no storage until the
        first write fixes the channel count. Throws std::invalid_argument for a negative size. */
    explicit SignalRing(int size = 0);

    /** Writes the block at the write position, wrapping at the end, and advances the write
        position. The first block fixes the channel count; channels of the ring that the block
        lacks receive zeros, channels beyond the ring's are ignored. */
    void write(const Signal& block);

    /** Grows the ring to newSize samples when it is larger than the size: samples before the
        write position stay, those from it to the old end move to the new end, and the samples
        that open up at the write position are 0. A ring never shrinks; smaller sizes do
        nothing. */
    void grow(int newSize);

    /** Sets every sample to 0; sizes and positions stay. */
    void silence();

    /** Drops the storage and the channel count; size and largest block stay, positions return
        to 0. */
    void clear();

    /** Copies count samples of a channel, oldest first, the newest of them lying age samples
        before the newest sample written (age 0: up to the newest). age + count must not exceed
        the size, and the ring must have storage. Audio-thread safe. */
    void copyLatest(int channel, int age, int count, float* destination) const;

    /** Sets the read position (taken modulo the size). */
    void setReadPosition(int position);
    /** Advances the read position by count samples, modulo the size. */
    void advanceReadPosition(int count);

    /** The ring's rows: getNumChannels() x getSize() samples; empty before the first write. */
    const Signal& getStorage() const noexcept { return storage; }
    int getLargestBlock() const noexcept { return largestBlock; }
    int getSize() const noexcept { return size; }
    int getWritePosition() const noexcept { return writePosition; }
    int getReadPosition() const noexcept { return readPosition; }
    /** -1 until the first block. */
    int getNumChannels() const noexcept { return channels; }

private:
    int wrap(int64_t position) const noexcept;

    Signal storage;
    int largestBlock = 0;
    int size = 0;
    int writePosition = 0;
    int readPosition = 0;
    int channels = -1;
};

} // namespace velk::audio
