/*
 * Copies a whole stream into a vector, or a vector into a stream, in a loop of bounded requests.
 * Both loops preset the count to -1 and advance by the reported count only after checking it
 * against the request. They differ on a missing count: reading gives up, while writing assumes
 * that the full request was taken.
 */
#include "plugin/host/Vst3StreamTransfer.h"

#include <algorithm>
#include <limits>

namespace velk
{

using namespace Steinberg;

std::optional<std::vector<char>> Vst3StreamTransfer::readAll(IBStream& stream, size_t limit)
{
    if (stream.seek(0, IBStream::kIBSeekSet, nullptr) != kResultOk)
        return std::nullopt;

    // One byte beyond the limit shows a stream that is too long.
    const size_t ceiling = std::min<size_t>(limit, std::numeric_limits<int32>::max() - 1) + 1;
    std::vector<char> bytes;
    size_t used = 0;
    while (used < ceiling)
    {
        const size_t ask = std::min(readStep, ceiling - used);
        bytes.resize(used + ask);
        int32 count = -1; // a stream that reports no count leaves it
        const tresult result = stream.read(bytes.data() + used, static_cast<int32>(ask), &count);
        if (count < 0 || static_cast<size_t>(count) > ask)
            return std::nullopt;
        // Added before the result is looked at, so that the bytes of a failing read are kept.
        used += static_cast<size_t>(count);
        if (result != kResultOk || count == 0)
            break;
    }
    if (used > limit)
        return std::nullopt;
    bytes.resize(used);
    return bytes;
}

tresult Vst3StreamTransfer::writeAll(IBStream& stream, const std::vector<char>& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const auto ask =
            static_cast<int32>(std::min<size_t>(bytes.size() - done, std::numeric_limits<int32>::max()));
        int32 count = -1; // a stream that reports no count leaves it
        const tresult result = stream.write(const_cast<char*>(bytes.data()) + done, ask, &count);
        if (result != kResultOk)
            return result;
        if (count == -1)
            count = ask;
        // A count of 0 must end the loop, which would otherwise repeat the same request endlessly.
        if (count <= 0 || count > ask)
            return kResultFalse;
        done += static_cast<size_t>(count);
    }
    return kResultOk;
}

} // namespace velk
