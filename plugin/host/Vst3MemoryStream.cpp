/*
 * Serves the VST3 stream interfaces from a byte vector. Reading, writing and seeking share one
 * position, which may lie past the end: a read there delivers nothing, and a write first fills the
 * gap with zero bytes. The object lives by its reference count and deletes itself when that
 * reaches 0.
 */
#include "plugin/host/Vst3MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace velk
{

using namespace Steinberg;

namespace
{

/** Streams stay below 2 GB, so that every count fits the interface's int32. */
constexpr int64 maximumSize = std::numeric_limits<int32>::max();

} // namespace

IPtr<Vst3MemoryStream> Vst3MemoryStream::create(std::vector<char> bytes)
{
    // The count starts at 1 and owned adopts that reference without adding one; an extra addRef
    // here would keep the stream from ever being deleted.
    return owned(new Vst3MemoryStream(std::move(bytes)));
}

Vst3MemoryStream::Vst3MemoryStream(std::vector<char> initialBytes)
    : bytes(std::move(initialBytes))
{
}

tresult PLUGIN_API Vst3MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytesRead != nullptr)
        *numBytesRead = 0;
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
        return kInvalidArgument;
    // The floor of 0 covers a position past the end. With 10 bytes, a request for 5 at position 8
    // gets 2, and at position 12 it gets 0, still with kResultOk.
    const int64 available = std::max<int64>(0, static_cast<int64>(bytes.size()) - position);
    const auto count = static_cast<int32>(std::min<int64>(numBytes, available));
    if (count > 0)
        std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(count));
    position += count;
    if (numBytesRead != nullptr)
        *numBytesRead = count;
    return kResultOk;
}

tresult PLUGIN_API Vst3MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytesWritten != nullptr)
        *numBytesWritten = 0;
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0) || position + numBytes > maximumSize)
        return kInvalidArgument;
    try
    {
        // Resizing comes before the copy, so a failed allocation leaves bytes and position as they
        // were. A write inside the existing bytes keeps the tail behind it.
        const auto end = static_cast<size_t>(position + numBytes);
        if (end > bytes.size())
            bytes.resize(end);
    }
    catch (const std::bad_alloc&)
    {
        return kOutOfMemory;
    }
    if (numBytes > 0)
        std::memcpy(bytes.data() + position, buffer, static_cast<size_t>(numBytes));
    position += numBytes;
    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult PLUGIN_API Vst3MemoryStream::seek(int64 pos, int32 mode, int64* result)
{
    int64 base = 0;
    if (mode == kIBSeekCur)
        base = position;
    else if (mode == kIBSeekEnd)
        base = static_cast<int64>(bytes.size());
    else if (mode != kIBSeekSet)
        return kInvalidArgument;
    // Compares before adding, because base + pos could overflow. With 10 bytes, -4 from the end
    // gives position 6; -11 is refused and the position stays.
    if (pos < -base || pos > maximumSize - base)
        return kInvalidArgument;
    position = base + pos;
    if (result != nullptr)
        *result = position;
    return kResultOk;
}

tresult PLUGIN_API Vst3MemoryStream::tell(int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = position;
    return kResultOk;
}

tresult PLUGIN_API Vst3MemoryStream::getStreamSize(int64& size)
{
    size = static_cast<int64>(bytes.size());
    return kResultOk;
}

tresult PLUGIN_API Vst3MemoryStream::setStreamSize(int64 size)
{
    if (size < 0 || size > maximumSize)
        return kInvalidArgument;
    try
    {
        bytes.resize(static_cast<size_t>(size));
    }
    catch (const std::bad_alloc&)
    {
        return kOutOfMemory;
    }
    return kResultOk;
}

tresult PLUGIN_API Vst3MemoryStream::queryInterface(const TUID interfaceId, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;
    // FUnknown is a base of both interfaces, so the cast has to go through one of them, the same
    // one at each query.
    if (FUnknownPrivate::iidEqual(interfaceId, IBStream_iid) ||
        FUnknownPrivate::iidEqual(interfaceId, FUnknown_iid))
        *object = static_cast<IBStream*>(this);
    else if (FUnknownPrivate::iidEqual(interfaceId, ISizeableStream_iid))
        *object = static_cast<ISizeableStream*>(this);
    else
    {
        *object = nullptr;
        return kNoInterface;
    }
    addRef();
    return kResultOk;
}

uint32 PLUGIN_API Vst3MemoryStream::addRef()
{
    return ++references;
}

uint32 PLUGIN_API Vst3MemoryStream::release()
{
    // Copied to a local because the member is gone after the delete.
    const uint32 remaining = --references;
    if (remaining == 0)
        delete this;
    return remaining;
}

} // namespace velk
