#pragma once

#include "engine/dsp/Signal.h"
#include "engine/dsp/SignalFifo.h"

namespace velk::audio
{

/** Delays a signal of any channel count by a whole number of samples. The delay may change
    between any two blocks: the samples already waiting in the line are then rebuilt as a
    raised-cosine cross-fade from the old alignment to the new one, so the change does not click
    (to and from a delay of 0, where nothing waits, the block itself is faded). Instantiated for
    float. */
template <typename T>
class Delay
{
public:
    virtual ~Delay() = default;

    /** x delayed by the current delay, with x's shape. A block with a channel count other than the
        last one's starts from silence. An empty signal comes back for a block without channels.
        Audio-thread safe; allocates only from the sample pool. */
    Signal process(const Signal& x);

    /** The target delay in samples (negative values count as 0); the line moves to it on its next
        block. */
    void setDelay(int samples) noexcept { delay = samples > 0 ? samples : 0; }
    int getDelay() const noexcept { return delay; }

    /** Drops the waiting samples: the next block starts from silence. */
    void reset() noexcept { channels = 0; }

private:
    void alignLine(int channelCount, int waiting);
    static Signal rebuildLonger(const Signal& waitingSamples, int length);

    SignalFifo line;
    int channels = 0;
    int delay = 0;
};

extern template class Delay<float>;

} // namespace velk::audio
