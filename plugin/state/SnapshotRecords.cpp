/*
 * Stores a processor's custom data entries and a tagged name in a memory stream and reads them
 * back. The read methods must take the same fields in the same order as the write methods, since
 * nothing but the lengths marks where a key, a data block or a name ends. An entry's data is
 * itself a stream: contentOf flattens it for writing and streamOf rebuilds it on reading.
 */
#include "plugin/state/SnapshotRecords.h"

#include "engine/files/LittleEndianReader.h"
#include "engine/files/LittleEndianWriter.h"
#include "engine/processors/CustomDataEntry.h"
#include "plugin/state/Utf8Text.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace velk
{

// The entries are collected first because their count goes in front of them. One entry with a
// 2-byte key and 3 data bytes takes 4 + 4 + 2 + 4 + 3 = 17 bytes.
void SnapshotRecords::writeCustomData(files::MemoryStream& stream, audio::BaseCustomData& customData)
{
    std::vector<audio::CustomDataEntry> entries;
    customData.getCustomData(entries);
    files::LittleEndianWriter writer(stream);
    writer.writeInt32(static_cast<int32_t>(entries.size()));
    for (const audio::CustomDataEntry& entry : entries)
    {
        writer.writeInt32(static_cast<int32_t>(entry.key.size()));
        stream.write(entry.key.data(), static_cast<int>(entry.key.size()));
        // An entry without a data stream gives an empty block, so its length is stored as 0 and
        // the record keeps its form.
        const juce::MemoryBlock data = contentOf(entry.data.get());
        writer.writeInt32(static_cast<int32_t>(data.getSize()));
        stream.write(data.getData(), static_cast<int>(data.getSize()));
    }
}

void SnapshotRecords::readCustomData(files::MemoryStream& stream, audio::BaseCustomData& customData)
{
    files::LittleEndianReader reader(stream);
    int32_t count = 0;
    if (!reader.readLength(count))
        return;

    // Entries are gathered here and handed over only after the last one was read, so a part that
    // breaks off midway leaves the processor's data as it was.
    std::vector<audio::CustomDataEntry> entries;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t keyLength = 0;
        if (!reader.readLength(keyLength))
            return;
        std::string key(static_cast<size_t>(keyLength), '\0');
        stream.read(key.data(), keyLength);

        int32_t dataLength = 0;
        if (!reader.readLength(dataLength))
            return;
        juce::MemoryBlock data(static_cast<size_t>(dataLength));
        stream.read(data.getData(), dataLength);
        entries.push_back({std::move(key), streamOf(data.getData(), data.getSize())});
    }
    customData.setCustomData(entries);
}

void SnapshotRecords::writeName(files::MemoryStream& stream, int64_t tag, const juce::String& name)
{
    files::LittleEndianWriter writer(stream);
    writer.writeUInt64(static_cast<uint64_t>(tag));
    // The stored length counts bytes, not characters: "Café" is stored as 5 bytes.
    const std::string bytes = Utf8Text::bytesOf(name);
    const auto length = static_cast<int>(bytes.size());
    writer.writeInt32(length);
    stream.write(bytes.data(), length);
}

std::optional<juce::String> SnapshotRecords::readName(files::MemoryStream& stream, int64_t tag)
{
    const int64_t start = stream.getPosition();
    if (start + 8 >= stream.getSize())
        return std::nullopt;
    files::LittleEndianReader reader(stream);
    uint64_t storedTag = 0;
    if (!reader.readUInt64(storedTag) || storedTag != static_cast<uint64_t>(tag))
    {
        // Goes back before the tag, so that the caller can read something else from here. Once the
        // tag has matched, a later failure does not move the position back.
        stream.seek(start);
        return std::nullopt;
    }

    int32_t length = 0;
    if (!reader.readLength(length))
        return std::nullopt;
    juce::MemoryBlock bytes(static_cast<size_t>(length));
    stream.read(bytes.getData(), length);
    const auto* text = static_cast<const char*>(bytes.getData());
    if (!Utf8Text::isValid(text, static_cast<size_t>(length)))
        return std::nullopt;
    return juce::String::fromUTF8(text, length);
}

juce::MemoryBlock SnapshotRecords::contentOf(files::MemoryStream* stream)
{
    juce::MemoryBlock block;
    if (stream == nullptr || stream->getSize() <= 0 || stream->getSize() > std::numeric_limits<int>::max())
        return block;
    const int64_t position = stream->getPosition();
    block.setSize(static_cast<size_t>(stream->getSize()));
    stream->seek(0);
    const int count = stream->read(block.getData(), static_cast<int>(block.getSize()));
    // Keeps only the bytes that were really read; a negative count leaves an empty block.
    block.setSize(static_cast<size_t>(std::max(count, 0)));
    stream->seek(position);
    return block;
}

std::shared_ptr<files::MemoryStream> SnapshotRecords::streamOf(const void* data, size_t size)
{
    auto stream = std::make_shared<files::MemoryStream>();
    if (size > 0)
        stream->write(data, static_cast<int>(size));
    stream->seek(0);
    return stream;
}

} // namespace velk
