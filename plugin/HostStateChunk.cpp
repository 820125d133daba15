/*
 * Writes a plugin state chunk and checks one without applying it. A chunk is three int32 header
 * fields, the processor's saved state and a tagged preset name. The check starts behind the
 * header: the stream must already stand at the parameter records, and the steps run in stream
 * order because each begins where the previous one stopped. Its result gives the positions that
 * bound the state and the name, if there is one.
 */
#include "plugin/HostStateChunk.h"

#include "engine/files/LittleEndianReader.h"
#include "engine/files/LittleEndianWriter.h"
#include "engine/processors/BaseCustomData.h"
#include "plugin/PresetNumberText.h"
#include "plugin/SnapshotRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace velk
{

namespace
{

constexpr int64_t recordBytes = 8;

/** Reads an int32 length of 0 up to the remaining bytes. */
std::optional<int32_t> readLength(files::BinaryInputStream& stream)
{
    int32_t length = 0;
    if (!files::LittleEndianReader(stream).readLength(length))
        return std::nullopt;
    return length;
}

std::optional<uint64_t> readUInt64(files::BinaryInputStream& stream)
{
    uint64_t value = 0;
    if (!files::LittleEndianReader(stream).readUInt64(value))
        return std::nullopt;
    return value;
}

int64_t remainingBytes(files::BinaryInputStream& stream)
{
    return files::LittleEndianReader(stream).remaining();
}

bool skip(files::BinaryInputStream& stream, int64_t count)
{
    return files::LittleEndianReader(stream).skip(count);
}

// The count is tested against the bytes left before the loop runs, so an oversized count fails at
// once. With 20 bytes left after the count, 20 / 8 allows at most 2 records.
bool checkParameterRecords(files::BinaryInputStream& stream)
{
    const std::optional<int32_t> count = HostStateChunk::readInt32(stream);
    if (!count.has_value() || *count < 0 || *count > remainingBytes(stream) / recordBytes)
        return false;
    for (int32_t i = 0; i < *count; ++i)
    {
        const std::optional<uint64_t> record = readUInt64(stream);
        if (!record.has_value())
            return false;
        // The upper half of a record carries the bits of the float value: 0x3F80000000000003 gives
        // 0x3F800000, which is 1.0. The lower half is not examined here.
        const auto bits = static_cast<uint32_t>(*record >> 32);
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof(value));
        // One NaN or infinity rejects the whole state, not just its record.
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

// The custom part is optional and recognised by its leading identifier. When that is absent, the
// position goes back to the start, so that check can read the same bytes as a preset name tag.
// Once the identifier matches, any malformed entry is a failure.
bool checkCustomPart(files::BinaryInputStream& stream)
{
    const int64_t start = stream.getPosition();
    if (remainingBytes(stream) == 0)
        return true;
    const std::optional<uint64_t> identifier = readUInt64(stream);
    if (!identifier.has_value() || *identifier != audio::BaseAudioProcessor::customDataIdentifier)
        return stream.seek(start);

    const std::optional<int32_t> count = HostStateChunk::readInt32(stream);
    // Every entry holds at least its two lengths.
    if (!count.has_value() || *count < 0 || *count > remainingBytes(stream) / 8)
        return false;
    for (int32_t i = 0; i < *count; ++i)
    {
        const std::optional<int32_t> keyLength = readLength(stream);
        if (!keyLength.has_value() || !skip(stream, *keyLength))
            return false;
        const std::optional<int32_t> dataLength = readLength(stream);
        if (!dataLength.has_value() || !skip(stream, *dataLength))
            return false;
    }
    return true;
}

/** The name of a record with PresetNameTag, after the tag. */
std::optional<juce::String> readUtf8Name(files::BinaryInputStream& stream)
{
    const std::optional<int32_t> length = readLength(stream);
    if (!length.has_value())
        return std::nullopt;
    // The extra byte keeps the buffer non-empty for a name of length 0 and ends longer names with
    // a zero.
    std::vector<char> bytes(static_cast<size_t>(*length) + 1, '\0');
    if (stream.read(bytes.data(), *length) != *length)
        return std::nullopt;
    // An embedded zero or malformed UTF-8 refuses the name, and check then refuses the whole
    // chunk.
    if (std::memchr(bytes.data(), 0, static_cast<size_t>(*length)) != nullptr ||
        !juce::CharPointer_UTF8::isValidString(bytes.data(), *length))
        return std::nullopt;
    return juce::String::fromUTF8(bytes.data(), *length);
}

/** The name of a record with LegacyPresetNameTag, after the tag: bytes up to a zero byte or the
    end, one character per byte. */
juce::String readLegacyName(files::BinaryInputStream& stream)
{
    std::vector<juce::juce_wchar> characters;
    unsigned char byte = 0;
    while (stream.read(&byte, 1) == 1 && byte != 0)
        characters.push_back(static_cast<juce::juce_wchar>(byte));
    // The string constructor reads up to a zero character, so the terminator is needed even when
    // no byte was read.
    characters.push_back(0);
    return juce::String(juce::CharPointer_UTF32(characters.data()));
}

} // namespace

// Packs up to three dot-separated parts into one number: "2.3.4" gives 2 * 65536 + 3 * 256 + 4 =
// 131844. Parts that are absent or that readIndex cannot read count as 0, and text after a third
// dot is ignored. The sum is unsigned, so large parts wrap instead of overflowing a signed
// integer.
int32_t HostStateChunk::versionNumberOf(const juce::String& version)
{
    uint32_t parts[3] = {0, 0, 0};
    int start = 0;
    for (uint32_t& part : parts)
    {
        // After the last part, start is one past the length: "1.2" reaches 4 with length 3, and
        // the third part stays 0.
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
    // On failure the header is already in the stream, so a false result leaves a partial chunk
    // behind.
    if (!processor.saveState(stream))
        return false;
    SnapshotRecords::writeName(*stream, PresetNameTag, presetName);
    return true;
}

std::optional<int32_t> HostStateChunk::readInt32(files::BinaryInputStream& stream)
{
    int32_t value = 0;
    if (!files::LittleEndianReader(stream).readInt32(value))
        return std::nullopt;
    return value;
}

// Without withCustomData, the state is taken to end right after the parameter records, and
// whatever follows is tried as a name tag.
std::optional<HostStateChunk::Contents> HostStateChunk::check(files::BinaryInputStream& stream,
                                                              bool withCustomData)
{
    Contents contents;
    contents.stateStart = stream.getPosition();
    if (!checkParameterRecords(stream))
        return std::nullopt;
    if (withCustomData && !checkCustomPart(stream))
        return std::nullopt;
    contents.stateEnd = stream.getPosition();
    contents.recordEnd = contents.stateEnd;

    // Too few bytes for a tag means a state without a name, which is valid: presetName stays unset
    // and recordEnd equals stateEnd.
    if (remainingBytes(stream) < 8)
        return contents;
    const auto tag = static_cast<int64_t>(readUInt64(stream).value_or(0));
    if (tag == PresetNameTag)
    {
        contents.presetName = readUtf8Name(stream);
        if (!contents.presetName.has_value())
            return std::nullopt;
    }
    else if (tag == LegacyPresetNameTag)
    {
        contents.presetName = readLegacyName(stream);
    }
    else
    {
        // An unknown tag is not an error. recordEnd stays at stateEnd although the stream has
        // moved 8 bytes past it, so callers should go by the returned positions.
        return contents;
    }
    // Only a name that was read moves recordEnd beyond the state.
    contents.recordEnd = stream.getPosition();
    return contents;
}

} // namespace velk
