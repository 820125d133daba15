#pragma once

#include "engine/dsp/PoolAllocator.h"
#include "engine/dsp/Signal.h"

#include <cstdint>
#include <list>

namespace velk::audio
{

/** A first-in, first-out queue of signal blocks with a running sample count. Pushing shares the
    block (no samples are copied; writing through the pushed handle later copies first, so the
    queued samples never change); samples are copied only when they are read out, and a block is
    consumed in place through a read offset. All queued blocks have the queue's channel count.
    Reading more samples than are queued, or into more channels than the queue has, fills the
    rest of the destination with zeros. Not thread-safe; list nodes come from the pool, so a
    steady stream of pushes and pops makes no system allocation. */
class SignalFifo
{
public:
    /** Appends a block; an empty block (Signal::isEmpty) is ignored. A block whose channel count
        differs from the queue's first drops everything queued. Throws std::length_error
        "list too long" when the list is full. */
    void push(const Signal& block);

    /** Moves every queued sample of source to the end of this queue and leaves source new (as
        clear does). Whole blocks move without copying or allocating (their list nodes move too);
        only when both queues hold samples and source's front block is partly consumed is its
        unread part copied. A source with another channel count first drops everything queued
        here, as push does; an empty source changes nothing here. */
    void append(SignalFifo& source);

    /** A new signal of the queue's channels x count filled by read; an empty signal when the
        queue has no channel count yet (or 0 channels). */
    Signal pop(int count);

    /** Consumes destination's length of samples into destination's channels from sample 0 on
        (zeros beyond what is queued and for channels the queue does not have). */
    void read(Signal& destination);

    /** Like pop but consumes nothing. */
    Signal peek(int count) const;

    /** Drops count samples from the front; count >= the available samples empties the queue but
        keeps its channel count; count <= 0 does nothing. */
    void skip(int count);

    /** Drops every block and returns to the new state: nothing available, read offset 0, no
        channel count (-1). */
    void clear();

    /** Samples queued and not yet consumed. */
    int64_t getAvailable() const noexcept { return available; }

    /** Samples already consumed from the front block. */
    int getReadOffset() const noexcept { return readOffset; }

    /** Channel count of the queued blocks; -1 until a block sets it. */
    int getNumChannels() const noexcept { return channels; }

    std::size_t getNumBlocks() const noexcept { return blocks.size(); }

private:
    void copyOut(Signal& destination) const;
    void consume(int64_t count);

    int64_t available = 0;
    std::list<Signal, PoolAllocator<Signal>> blocks;
    int readOffset = 0;
    int channels = -1;
};

} // namespace velk::audio
