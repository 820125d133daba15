#pragma once

#include "engine/files/MemoryStream.h"
#include "engine/processors/BaseCustomData.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace velk
{

/** The records that follow the processor's state block in a settings snapshot, all numbers
    little-endian: the custom part (int32 entry count; per entry int32 key length, key bytes,
    int32 data length, data bytes) and the name record (int64 tag, int32 byte length, UTF-8
    bytes). Reading never trusts a count or length beyond the bytes that remain. */
class SnapshotRecords
{
public:
    SnapshotRecords() = delete;

    /** Writes the processor's custom data entries at the stream's position. */
    static void writeCustomData(files::MemoryStream& stream, audio::BaseCustomData& customData);

    /** Reads a custom part at the stream's position and hands its entries to the processor; a part
        that does not fit the stream is dropped (nothing handed over). */
    static void readCustomData(files::MemoryStream& stream, audio::BaseCustomData& customData);

    /** Writes the tag, then the byte length and the bytes of the name as valid UTF-8
        (Utf8Text::makeValid). */
    static void writeName(files::MemoryStream& stream, int64_t tag, const juce::String& name);

    /** Reads a name record when more than its tag remains and the tag matches; otherwise leaves
        the stream where it was and gives nullopt. A record whose length exceeds the data, or whose
        name is not strict UTF-8, gives nullopt too. */
    static std::optional<juce::String> readName(files::MemoryStream& stream, int64_t tag);

    /** The stream's whole content from its start; its position stays. Empty for a null stream. */
    static juce::MemoryBlock contentOf(files::MemoryStream* stream);

    /** A new stream holding the bytes, positioned at 0. */
    static std::shared_ptr<files::MemoryStream> streamOf(const void* data, size_t size);
};

} // namespace velk
