/*
 * Writes the chunk that carries a processor's state, and walks through a chunk to find out whether
 * it can be read before a processor gets it. A chunk has a header of three int32 values, the
 * parameter records, possibly a custom part, and possibly a tagged preset name. readHeader and
 * check share the stream's position: check starts where readHeader stopped and records in Contents
 * where the parts lie.
 */
#include "plugin/state/HostStateChunk.h"

#include "engine/files/LittleEndianReader.h"
#include "engine/files/LittleEndianWriter.h"
#include "engine/processors/BaseCustomData.h"
#include "plugin/presets/PresetNumberText.h"
#include "plugin/state/SnapshotRecords.h"
#include "plugin/state/Utf8Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace velk
{

namespace
{

/** Bytes of one parameter record (int32 index, float value) and the least bytes of a custom
    entry (its two int32 lengths). */
constexpr int64_t recordBytes = 8;
constexpr int64_t minimumEntryBytes = 8;

bool checkParameterRecords(files::LittleEndianReader& reader)
{
    int32_t count = 0;
    // Comparing with the bytes left keeps a wild count from starting a long loop: 24 bytes after
    // the count allow at most 3 records.
    if (!reader.readInt32(count) || count < 0 || count > reader.remaining() / recordBytes)
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t index = 0;
        float value = 0.0f;
        if (!reader.readInt32(index) || !reader.readFloat(value) || !std::isfinite(value))
            return false;
    }
    return true;
}

bool checkCustomPart(files::LittleEndianReader& reader)
{
    files::BinaryInputStream& stream = reader.getStream();
    const int64_t start = stream.getPosition();
    if (reader.remaining() == 0)
        return true;
    uint64_t identifier = 0;
    // These eight bytes may be the tag of the preset name instead. Going back to start lets check
    // read them again as a tag; fewer than eight bytes left also count as no custom part.
    if (!reader.readUInt64(identifier) || identifier != audio::BaseAudioProcessor::customDataIdentifier)
        return stream.seek(start);

    int32_t count = 0;
    // The identifier has matched, so from here on a bad count or length refuses the whole chunk.
    if (!reader.readInt32(count) || count < 0 || count > reader.remaining() / minimumEntryBytes)
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t keyLength = 0;
        if (!reader.readLength(keyLength) || !reader.skip(keyLength))
            return false;
        int32_t dataLength = 0;
        if (!reader.readLength(dataLength) || !reader.skip(dataLength))
            return false;
    }
    return true;
}

/** The name of a record with PresetNameTag, after the tag. */
std::optional<juce::String> readUtf8Name(files::LittleEndianReader& reader)
{
    int32_t length = 0;
    if (!reader.readLength(length))
        return std::nullopt;
    // One zero byte more than the name, so that an empty name has a buffer too.
    std::vector<char> bytes(static_cast<size_t>(length) + 1, '\0');
    if (!reader.readBytes(bytes.data(), length))
        return std::nullopt;
    // A juce::String ends at its first zero character, so a name with one inside would be cut
    // short; it is refused instead. The search covers length bytes and does not meet the added
    // zero.
    if (std::memchr(bytes.data(), 0, static_cast<size_t>(length)) != nullptr ||
        !Utf8Text::isValid(bytes.data(), static_cast<size_t>(length)))
        return std::nullopt;
    return juce::String::fromUTF8(bytes.data(), length);
}

/** The name of a record with LegacyPresetNameTag, after the tag: bytes up to a zero byte or the
    end, one character per byte. */
juce::String readLegacyName(files::BinaryInputStream& stream)
{
    std::vector<juce::juce_wchar> characters;
    unsigned char byte = 0;
    while (stream.read(&byte, 1) == 1 && byte != 0)
        characters.push_back(static_cast<juce::juce_wchar>(byte));
    // CharPointer_UTF32 carries no length, so the string needs this terminator.
    characters.push_back(0);
    return juce::String(juce::CharPointer_UTF32(characters.data()));
}

} // namespace

// Packs up to three parts between points into one number: "1.2.3" gives 65536 + 512 + 3 = 66051,
// and "2.5" gives 131072 + 1280 = 132352, as the absent part stays 0. A part that readIndex does
// not accept counts as 0, and text after a third point is ignored.
int32_t HostStateChunk::versionNumberOf(const juce::String& version)
{
    uint32_t parts[3] = {0, 0, 0};
    int start = 0;
    for (uint32_t& part : parts)
    {
        // After the last part start is length + 1: for "2.5" it is 4 against a length of 3, which
        // ends the loop.
        if (start > version.length())
            break;
        int end = version.indexOfChar(start, '.');
        if (end < 0)
            end = version.length();
        part = static_cast<uint32_t>(PresetNumberText::readIndex(version.substring(start, end)).value_or(0));
        start = end + 1;
    }
    return static_cast<int32_t>(parts[0] * 65536u + parts[1] * 256u + parts[2]);
}

int32_t HostStateChunk::majorVersionOf(const juce::String& version)
{
    // Without a "." the whole text is read as the number.
    return PresetNumberText::readIndex(version.upToFirstOccurrenceOf(".", false, false)).value_or(0);
}

bool HostStateChunk::write(const std::shared_ptr<files::MemoryStream>& stream,
                           audio::BaseAudioProcessor& processor, int32_t pluginCode, int32_t versionNumber,
                           const juce::String& presetName)
{
    files::LittleEndianWriter writer(*stream);
    writer.writeInt32(magic);
    writer.writeInt32(pluginCode);
    writer.writeInt32(versionNumber);
    // The header is already in the stream at this point, so after a false the caller holds an
    // incomplete chunk and must not use it.
    if (!processor.saveState(stream))
        return false;
    SnapshotRecords::writeName(*stream, PresetNameTag, presetName);
    return true;
}

std::optional<int32_t> HostStateChunk::readHeader(files::BinaryInputStream& stream, int32_t pluginCode)
{
    files::LittleEndianReader reader(stream);
    int32_t chunkMagic = 0;
    int32_t chunkPluginCode = 0;
    int32_t versionNumber = 0;
    // Reads the fields in the order in which write puts them. On success the stream stands behind
    // these 12 bytes, where check has to begin.
    if (!reader.readInt32(chunkMagic) || chunkMagic != magic || !reader.readInt32(chunkPluginCode) ||
        chunkPluginCode != pluginCode || !reader.readInt32(versionNumber))
        return std::nullopt;
    return versionNumber;
}

std::optional<HostStateChunk::Contents> HostStateChunk::check(files::BinaryInputStream& stream,
                                                              bool withCustomData)
{
    files::LittleEndianReader reader(stream);
    Contents contents;
    contents.stateStart = stream.getPosition();
    if (!checkParameterRecords(reader))
        return std::nullopt;
    if (withCustomData && !checkCustomPart(reader))
        return std::nullopt;
    contents.stateEnd = stream.getPosition();
    // Stays equal to stateEnd unless a name record follows, so the two differ only when there is
    // one.
    contents.recordEnd = contents.stateEnd;

    uint64_t tagBits = 0;
    // The name is optional: a chunk that ends here, or has fewer than eight bytes left, is still
    // accepted.
    if (reader.remaining() < 8 || !reader.readUInt64(tagBits))
        return contents;
    const auto tag = static_cast<int64_t>(tagBits);
    if (tag == PresetNameTag)
    {
        contents.presetName = readUtf8Name(reader);
        if (!contents.presetName.has_value())
            return std::nullopt;
    }
    else if (tag == LegacyPresetNameTag)
    {
        contents.presetName = readLegacyName(stream);
    }
    else
    {
        // An unknown tag is no error. The stream now stands eight bytes behind stateEnd, so a
        // caller must go by the positions in Contents.
        return contents;
    }
    contents.recordEnd = stream.getPosition();
    return contents;
}

bool HostStateChunk::isReadable(const void* data, size_t size, int32_t pluginCode, bool withCustomData)
{
    if (data == nullptr || size == 0 || size > static_cast<size_t>(std::numeric_limits<int>::max()))
        return false;
    const std::shared_ptr<files::MemoryStream> stream = SnapshotRecords::streamOf(data, size);
    // && fixes the order: check runs only after readHeader has moved the stream past the header.
    return readHeader(*stream, pluginCode).has_value() && check(*stream, withCustomData).has_value();
}

} // namespace velk
