/*
 * Keeps a block of bytes in memory and serves it through the VST 3 stream interfaces, with one
 * kind of misbehaviour chosen at creation. Reading, writing and seeking share a single position,
 * which may lie beyond the end of the block: reads there find no stored bytes, and a write fills
 * the gap with zeros. The object starts with one reference, which create hands to the returned
 * pointer, and deletes itself when the last one is released.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/smartpointer.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

/** A host's state stream over a block of bytes (IBStream, and ISizeableStream unless told
    otherwise), which can misbehave the ways hosts' streams have been seen to. Reference-counted:
    hold it in a Steinberg::IPtr. */
class ByteStream : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    using int32 = Steinberg::int32;
    using int64 = Steinberg::int64;
    using tresult = Steinberg::tresult;

    /* Apart from normal, each value changes exactly one method; the others go on working as usual. */
    enum class Behaviour
    {
        normal,
        /** Every read delivers at most one byte. */
        oneBytePerRead,
        /** Every read reports -1 bytes read. */
        negativeCount,
        /** Every read reports more bytes than it was asked for. */
        excessCount,
        /** Every read fails without delivering anything. */
        failingReads,
        /** Reads never end: past the bytes they deliver zeros. */
        endless,
        /** Seeking fails. */
        failingSeek,
        /** Reports a size far beyond the bytes it holds. */
        hugeSize,
        /** Writes take at most three bytes each and say so. */
        shortWrites,
        /** Writes fail. */
        failingWrites,
        /** Offers no ISizeableStream, as some hosts' streams do not. */
        unsized,
    };

    /* The constructor already sets the count to 1, and owned takes over that reference without
       adding another. Wrapping the raw pointer in an IPtr directly would add a second one, and the
       stream would never be deleted. */
    static Steinberg::IPtr<ByteStream> create(const juce::MemoryBlock& bytes = {},
                                              Behaviour behaviour = Behaviour::normal)
    {
        return Steinberg::owned(new ByteStream(bytes, behaviour));
    }

    /** The bytes the stream holds (those written to it, for a stream the plug-in wrote). */
    const juce::MemoryBlock& getBytes() const { return bytes; }

    /* Success says nothing about the amount: at the end of the block the result is still
       kResultOk, with a count of 0. Callers have to look at numBytesRead. */
    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto size = static_cast<int64>(bytes.getSize());
        /* The caller may pass null when it does not want the count. */
        const auto report = [numBytesRead](int32 count)
        {
            if (numBytesRead != nullptr)
                *numBytesRead = count;
        };
        /* Neither touches the buffer nor moves the position; only the count is wrong. A request
           for 8 bytes reports 9 with excessCount. */
        if (behaviour == Behaviour::negativeCount || behaviour == Behaviour::excessCount)
        {
            report(behaviour == Behaviour::negativeCount ? -1 : numBytes + 1);
            return Steinberg::kResultOk;
        }
        if (behaviour == Behaviour::failingReads)
        {
            report(0);
            return Steinberg::kInternalError;
        }
        int32 count = 0;
        if (behaviour == Behaviour::endless)
        {
            /* Zeros go in first and the stored bytes over them. With 4 bytes held, a read of 10
               from the start gives those 4 and six zeros, and the position becomes 10, so later
               reads give zeros only. */
            count = std::max<int32>(numBytes, 0);
            std::memset(buffer, 0, static_cast<size_t>(count));
            if (position < size)
                std::memcpy(buffer, static_cast<const char*>(bytes.getData()) + position,
                            static_cast<size_t>(std::min<int64>(count, size - position)));
        }
        else
        {
            /* With 10 bytes held and the position at 8, a request for 4 gives 2. Past the end the
               difference is negative and becomes 0, as does a negative request. */
            count = static_cast<int32>(std::clamp<int64>(size - position, 0, std::max<int32>(numBytes, 0)));
            if (behaviour == Behaviour::oneBytePerRead)
                count = std::min<int32>(count, 1);
            if (count > 0)
                std::memcpy(buffer, static_cast<const char*>(bytes.getData()) + position,
                            static_cast<size_t>(count));
        }
        position += count;
        report(count);
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (behaviour == Behaviour::failingWrites || numBytes < 0)
        {
            if (numBytesWritten != nullptr)
                *numBytesWritten = 0;
            return Steinberg::kInternalError;
        }
        /* With shortWrites, 10 bytes need four calls, taking 3, 3, 3 and 1, so a writer that
           ignores the count loses data. */
        const int32 count = behaviour == Behaviour::shortWrites ? std::min<int32>(numBytes, 3) : numBytes;
        /* Grows the block only when the write reaches past its end, and clears the new bytes. With
           4 bytes held, writing 2 at position 6 gives a size of 8, with zeros at 4 and 5. */
        if (position + count > static_cast<int64>(bytes.getSize()))
            bytes.setSize(static_cast<size_t>(position + count), true);
        std::memcpy(static_cast<char*>(bytes.getData()) + position, buffer, static_cast<size_t>(count));
        position += count;
        if (numBytesWritten != nullptr)
            *numBytesWritten = count;
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override
    {
        if (behaviour == Behaviour::failingSeek)
            return Steinberg::kResultFalse;
        /* Modes other than set and current count from the end: with 10 bytes held, -3 leads to 7. */
        const int64 base = mode == kIBSeekSet   ? 0
                           : mode == kIBSeekCur ? position
                                                : static_cast<int64>(bytes.getSize());
        /* A target before the start is refused and the position stays as it was. There is no upper
           bound, so seeking past the end succeeds. */
        if (base + pos < 0)
            return Steinberg::kInvalidArgument;
        position = base + pos;
        if (result != nullptr)
            *result = position;
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API tell(int64* pos) override
    {
        if (pos == nullptr)
            return Steinberg::kInvalidArgument;
        *pos = position;
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API getStreamSize(int64& size) override
    {
        /* This is 2 to the power of 40, which needs a 64-bit operand for the shift. Reads still
           end with the real bytes, so a reader must not rely on the reported size. */
        size = behaviour == Behaviour::hugeSize ? (int64{1} << 40) : static_cast<int64>(bytes.getSize());
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API setStreamSize(int64 size) override
    {
        if (size < 0)
            return Steinberg::kInvalidArgument;
        /* Cuts the block or extends it with zeros. The position is left alone and can therefore
           end up past the new end. */
        bytes.setSize(static_cast<size_t>(size), true);
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API queryInterface(const Steinberg::TUID interfaceId, void** object) override
    {
        using Steinberg::FUnknownPrivate::iidEqual;
        /* Both bases derive from FUnknown, so requests for it are always answered through
           IBStream, which gives one object one identity. The casts matter, because the two bases
           lie at different addresses within the object. */
        if (iidEqual(interfaceId, Steinberg::IBStream_iid) || iidEqual(interfaceId, Steinberg::FUnknown_iid))
            *object = static_cast<IBStream*>(this);
        else if (iidEqual(interfaceId, Steinberg::ISizeableStream_iid) && behaviour != Behaviour::unsized)
            *object = static_cast<ISizeableStream*>(this);
        else
        {
            *object = nullptr;
            return Steinberg::kNoInterface;
        }
        /* The caller receives a reference of its own and has to release it; a refused request adds
           none. */
        addRef();
        return Steinberg::kResultOk;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }

    Steinberg::uint32 PLUGIN_API release() override
    {
        /* Kept in a local, because the member no longer exists after the delete. The atomic
           decrement lets only one caller see 0. */
        const Steinberg::uint32 remaining = --references;
        if (remaining == 0)
            delete this;
        return remaining;
    }

private:
    ByteStream(const juce::MemoryBlock& initialBytes, Behaviour newBehaviour)
        : bytes(initialBytes)
        , behaviour(newBehaviour)
    {
    }
    /* Private, like the constructor, so a stream can neither live on the stack nor be deleted from
       outside while references remain. */
    virtual ~ByteStream() = default;

    juce::MemoryBlock bytes;
    Behaviour behaviour;
    /* Never negative, since seek refuses such targets and reads and writes only move it forward. */
    int64 position = 0;
    std::atomic<Steinberg::uint32> references{1};
};
