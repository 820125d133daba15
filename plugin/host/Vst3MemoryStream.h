#pragma once

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/smartpointer.h>

#include <atomic>
#include <vector>

namespace velk
{

/** A VST3 stream (IBStream with ISizeableStream) over bytes in memory: the stream the checked
    component hands the framework's component, to read a checked state from or to write its state
    into. Reference-counted; create it with create and hold it in a Steinberg::IPtr.

    Threads: one user at a time. Allocates as it grows.
    @see CheckedVst3Component */
class Vst3MemoryStream : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    static Steinberg::IPtr<Vst3MemoryStream> create(std::vector<char> bytes = {});

    Vst3MemoryStream(const Vst3MemoryStream&) = delete;
    Vst3MemoryStream& operator=(const Vst3MemoryStream&) = delete;

    /** The bytes the stream holds. */
    const std::vector<char>& getBytes() const { return bytes; }

    Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes,
                                       Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode,
                                       Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override;
    Steinberg::tresult PLUGIN_API getStreamSize(Steinberg::int64& size) override;
    Steinberg::tresult PLUGIN_API setStreamSize(Steinberg::int64 size) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interfaceId, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

private:
    explicit Vst3MemoryStream(std::vector<char> bytes);
    virtual ~Vst3MemoryStream() = default;

    std::vector<char> bytes;
    Steinberg::int64 position = 0;
    std::atomic<Steinberg::uint32> references{1};
};

} // namespace velk
