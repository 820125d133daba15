#pragma once

#include "engine/dsp/Signal.h"
#include "engine/dsp/SignalFifo.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace velk::audio
{

/** The input of an analyser: the audio thread writes its blocks, a timer on the message thread
    takes them back in analysis windows of 20 ms (sample rate / 50, rounded half to even). Silence
    is gated: once the analysis says there is nothing left to show, the queue goes idle and takes
    no silent blocks until a louder one (magnitude above 1e-10) arrives.

    Threads: write runs on the audio thread; everything else on the message thread. The queue's
    lock is held only to push one block (write) or to move the queued blocks over to the timer's
    side (takeWindows); the windows are cut and analysed outside it, so the audio thread never
    waits for an analysis. The idle flag, the queued sample count and the overflow count are
    atomics, which write reads before it takes the lock.
    @see BaseAnalyzer, LevelMeasurement */
class AnalyzerQueue
{
public:
    /** Blocks whose magnitude is at most this are silent. */
    static constexpr double silenceThreshold = 1e-10;

    /** Sets the sample rate and the window, empties the queue and makes it active. A rate that is
        not a positive finite number leaves the queue idle, refusing every block. Allocates
        nothing. */
    void prepare(double sampleRate);

    /** Empties the queue; active again when prepared with a positive rate. Allocates nothing. */
    void reset();

    /** Audio thread: queues a copy of the block, unless the block is empty, the queue is not
        prepared, or it is idle and the block is silent. A non-silent block ends the idle state.
        When more than a second of audio waits (the timer has stalled), everything queued is
        dropped first and the overflow is counted. Returns the block's sample count. The copy's
        samples and the queue's list nodes come from the pool: no system allocation once warm. */
    int write(const Signal& block);

    /** Timer: when the queue is active and holds more than one window of samples, moves every whole
        window into windows (cleared first; all samples at once when the window is 0) and returns
        true; the samples of a partial window wait for the next call. Otherwise returns false and
        changes nothing. Allocates (the windows). */
    bool takeWindows(std::vector<Signal>& windows);

    /** Timer, after analysing the windows of the last take: when the analysis has nothing left to
        show (keepRunning false) the queue goes idle, unless a non-silent block has been written
        since that take. */
    void finishAnalysis(bool keepRunning);

    /** Timer: the number of overflows since the last call (the caller reports them). */
    int takeOverflows() noexcept { return overflows.exchange(0); }

    /** Whether the block's magnitude (the square root of its channel count times the sum of its
        channels' mean squares) is at most the silence threshold; true for an empty block. Reads no
        further than the first chunk of 64 samples that is loud enough. */
    static bool isSilent(const Signal& block);

    bool isIdle() const noexcept { return idle.load(); }
    double getSampleRate() const noexcept { return sampleRate; }
    int getWindowLength() const noexcept { return windowLength; }
    /** Samples written and not yet cut into windows. */
    int64_t getQueuedSamples() const noexcept { return pending.getAvailable() + incomingSamples.load(); }

private:
    void clearLocked();

    std::mutex lock;
    SignalFifo incoming;       // the audio thread's side, under the lock
    SignalFifo pending;        // the timer's side: samples short of a whole window
    int64_t overflowLimit = 0; // under the lock
    uint64_t loudBlocks = 0;   // non-silent blocks written, under the lock
    uint64_t loudBlocksAtTake = 0;

    std::atomic<bool> accepting{false};
    std::atomic<bool> idle{true};
    std::atomic<int64_t> incomingSamples{0};
    std::atomic<int> overflows{0};

    double sampleRate = 0.0;
    int windowLength = 0;
};

} // namespace velk::audio
