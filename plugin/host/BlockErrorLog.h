#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>

namespace velk
{

/** Reports failures of the audio thread on the standard error stream without doing any output or
    allocation on the audio thread: record copies the text into a fixed buffer, and a timer on the
    message thread prints it, so at most one text is printed per second however often blocks fail.
    Failures recorded while a text waits are counted and dropped. */
class BlockErrorLog : private juce::Timer
{
public:
    /** The longest text kept, in bytes; longer texts are cut. */
    static constexpr size_t maximumTextBytes = 255;

    static constexpr int printIntervalMilliseconds = 1000;

    /** Prints to out (the standard error stream by default) once per second. Message thread
        (starts a timer). */
    explicit BlockErrorLog(std::ostream& out);
    BlockErrorLog();

    /** Prints a waiting text. */
    ~BlockErrorLog() override;

    BlockErrorLog(const BlockErrorLog&) = delete;
    BlockErrorLog& operator=(const BlockErrorLog&) = delete;

    /** Keeps the text for printing unless one is waiting already. Any thread; lock-free, allocates
        nothing. */
    void record(const char* text) noexcept;

    /** Prints the waiting text followed by a line end and frees the slot; false when none waits.
        Message thread (the timer calls it). */
    bool printPending();

    /** Failures dropped because a text was waiting, since construction. */
    uint32_t getDroppedCount() const noexcept { return dropped.load(); }

private:
    enum State : int
    {
        empty,
        writing,
        full
    };

    void timerCallback() override;

    std::ostream& output;
    std::atomic<int> state{empty};
    std::atomic<uint32_t> dropped{0};
    char text[maximumTextBytes + 1] = {};
};

} // namespace velk
