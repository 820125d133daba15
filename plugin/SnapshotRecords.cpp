/*
 * Stores custom data entries and tagged names in a memory stream as little-endian, length-prefixed
 * records, and reads them back. Each writer has a reader that expects the same fields in the same
 * order, so a change to one needs the same change to the other. The readers check a length against
 * the bytes left before they allocate a buffer of that size. Entry data passes between streams and
 * plain bytes through contentOf and streamOf.
 */
#include "plugin/SnapshotRecords.h"

#include "engine/processors/CustomDataEntry.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace velk
{

namespace
{

// Puts the lowest byte first whatever the machine's own order: 0x0102 in 4 bytes becomes 02 01 00
// 00. byteCount must not exceed 8, the size of the local buffer.
void writeLittleEndian(files::MemoryStream& stream, uint64_t value, int byteCount)
{
    unsigned char bytes[8];
    for (int i = 0; i < byteCount; ++i)
        bytes[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xffu);
    stream.write(bytes, byteCount);
}

void writeInt32(files::MemoryStream& stream, int32_t value)
{
    writeLittleEndian(stream, static_cast<uint32_t>(value), 4);
}

/** Reads byteCount little-endian bytes; nullopt when the stream ends first. */
std::optional<uint64_t> readLittleEndian(files::MemoryStream& stream, int byteCount)
{
    unsigned char bytes[8];
    if (stream.read(bytes, byteCount) != byteCount)
        return std::nullopt;
    uint64_t value = 0;
    // Starts at the last byte, the most significant one, so each shift makes room for the next
    // lower byte.
    for (int i = byteCount - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

/** Reads an int32 length of 0 up to the remaining bytes; nullopt otherwise. */
std::optional<int32_t> readLength(files::MemoryStream& stream)
{
    const std::optional<uint64_t> bits = readLittleEndian(stream, 4);
    if (!bits.has_value())
        return std::nullopt;
    // A stored value above the int32 range turns negative here and is refused by the range check
    // below.
    const auto length = static_cast<int32_t>(static_cast<uint32_t>(*bits));
    const int64_t remaining = std::max<int64_t>(0, stream.getSize() - stream.getPosition());
    if (length < 0 || length > remaining)
        return std::nullopt;
    return length;
}

} // namespace

void SnapshotRecords::writeCustomData(files::MemoryStream& stream, audio::BaseCustomData& customData)
{
    std::vector<audio::CustomDataEntry> entries;
    customData.getCustomData(entries);
    writeInt32(stream, static_cast<int32_t>(entries.size()));
    for (const audio::CustomDataEntry& entry : entries)
    {
        writeInt32(stream, static_cast<int32_t>(entry.key.size()));
        stream.write(entry.key.data(), static_cast<int>(entry.key.size()));
        // An entry without a stream yields an empty block, so it is written with length 0 and
        // comes back as an empty stream, not as null.
        const juce::MemoryBlock data = contentOf(entry.data.get());
        writeInt32(stream, static_cast<int32_t>(data.getSize()));
        stream.write(data.getData(), static_cast<int>(data.getSize()));
    }
}

void SnapshotRecords::readCustomData(files::MemoryStream& stream, audio::BaseCustomData& customData)
{
    // The count can share the length check because each entry takes at least 8 bytes for its two
    // lengths; a valid count is therefore below the bytes left.
    const std::optional<int32_t> count = readLength(stream);
    if (!count.has_value())
        return;

    // Entries are gathered first and handed over only after the last one was read, so a record
    // that ends early leaves customData unchanged.
    std::vector<audio::CustomDataEntry> entries;
    for (int32_t i = 0; i < *count; ++i)
    {
        const std::optional<int32_t> keyLength = readLength(stream);
        if (!keyLength.has_value())
            return;
        std::string key(static_cast<size_t>(*keyLength), '\0');
        stream.read(key.data(), *keyLength);

        const std::optional<int32_t> dataLength = readLength(stream);
        if (!dataLength.has_value())
            return;
        juce::MemoryBlock data(static_cast<size_t>(*dataLength));
        stream.read(data.getData(), *dataLength);
        entries.push_back({std::move(key), streamOf(data.getData(), data.getSize())});
    }
    customData.setCustomData(entries);
}

void SnapshotRecords::writeName(files::MemoryStream& stream, int64_t tag, const juce::String& name)
{
    writeLittleEndian(stream, static_cast<uint64_t>(tag), 8);
    // The byte count excludes the terminating zero, which is not stored; readName passes the
    // length explicitly for that reason.
    const auto length = static_cast<int>(name.getNumBytesAsUTF8());
    writeInt32(stream, length);
    stream.write(name.toRawUTF8(), length);
}

std::optional<juce::String> SnapshotRecords::readName(files::MemoryStream& stream, int64_t tag)
{
    const int64_t start = stream.getPosition();
    // A record needs more than the 8 tag bytes; with less, the position has not moved yet.
    if (start + 8 >= stream.getSize())
        return std::nullopt;
    if (readLittleEndian(stream, 8) != static_cast<uint64_t>(tag))
    {
        // Another tag means no name is stored here, so the position goes back and the caller can
        // read the same bytes as something else.
        stream.seek(start);
        return std::nullopt;
    }

    const std::optional<int32_t> length = readLength(stream);
    if (!length.has_value())
        return std::nullopt;
    juce::MemoryBlock bytes(static_cast<size_t>(*length));
    stream.read(bytes.getData(), *length);
    return juce::String::fromUTF8(static_cast<const char*>(bytes.getData()), *length);
}

juce::MemoryBlock SnapshotRecords::contentOf(files::MemoryStream* stream)
{
    juce::MemoryBlock block;
    if (stream == nullptr || stream->getSize() <= 0 || stream->getSize() > std::numeric_limits<int>::max())
        return block;
    // The position is put back at the end, so taking a copy does not disturb whoever else reads
    // the stream.
    const int64_t position = stream->getPosition();
    block.setSize(static_cast<size_t>(stream->getSize()));
    stream->seek(0);
    const int count = stream->read(block.getData(), static_cast<int>(block.getSize()));
    // Shrinks the block to the bytes really read; a negative count gives an empty block.
    block.setSize(static_cast<size_t>(std::max(count, 0)));
    stream->seek(position);
    return block;
}

std::shared_ptr<files::MemoryStream> SnapshotRecords::streamOf(const void* data, size_t size)
{
    auto stream = std::make_shared<files::MemoryStream>();
    if (size > 0)
        stream->write(data, static_cast<int>(size));
    // Writing left the position at the end; readers must start at the first byte.
    stream->seek(0);
    return stream;
}

} // namespace velk
