#pragma once

#include <pluginterfaces/base/ibstream.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace velk
{

/** Moves bytes in and out of a stream the host hands over, trusting none of its answers: counts
    are checked against what was asked for, short reads and writes are continued, and reading
    stops at a limit. Thread: the caller's. Allocates the bytes read.
    @see CheckedVst3Component */
class Vst3StreamTransfer
{
public:
    Vst3StreamTransfer() = delete;

    /** Bytes asked for in one read. */
    static constexpr size_t readStep = 64 * 1024;

    /** The whole stream from its start. A read that fails ends the data with what it delivered;
        nullopt when the stream cannot seek to its start, reports a count below 0 or above the count
        asked for (or none at all), or holds more than limit bytes. */
    static std::optional<std::vector<char>> readAll(Steinberg::IBStream& stream, size_t limit);

    /** Writes all bytes at the stream's position, continuing after short writes. kResultOk when all
        were taken (a stream that does not report a count is taken to have written everything it
        was given); the stream's failure, or kResultFalse for a write that takes nothing or reports
        more than it was given. */
    static Steinberg::tresult writeAll(Steinberg::IBStream& stream, const std::vector<char>& bytes);
};

} // namespace velk
