/*
 * Peels the wrappers off a state until the host state chunk is left, then puts it into one plain
 * form. unwrap picks the outermost layer by the first four bytes; from there each layer hands its
 * inside to the next (preset list, "VstW" header, bank), and a nullopt from one of them ends the
 * attempt. splitTrailer then separates the private data at the end, and rewrap joins both parts in
 * a new buffer. Until rewrap no state bytes are copied, so the caller's bytes must outlive the
 * Contents.
 */
#include "plugin/state/ComponentStateEnvelope.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>

namespace velk
{

namespace
{

constexpr std::string_view vstwMagic = "VstW";
constexpr std::string_view bankMagic = "CcnK";
constexpr std::string_view bankChunkMagic = "FBCh";
constexpr std::string_view presetMagic = "VST3";
constexpr std::string_view presetListMagic = "List";
constexpr std::string_view presetComponentMagic = "Comp";
constexpr std::string_view trailerMagic = "JUCEPrivateData";

/** "VstW", header size, version, bypass. */
constexpr size_t vstwMinimumSize = 16;
// Version and bypass, four bytes each. This is the least header size accepted, because that field
// counts neither the magic nor itself.
constexpr size_t vstwFixedFields = 8;
constexpr size_t bankHeaderSize = 160;
constexpr size_t bankVersionOffset = 12;
constexpr size_t bankPluginCodeOffset = 16;
// The last field of the bank header: 156 plus its four bytes gives the 160 at which the chunk
// starts.
constexpr size_t bankChunkSizeOffset = 156;
constexpr size_t presetHeaderSize = 48;
constexpr size_t presetListOffsetField = 40;
constexpr size_t presetListHeaderSize = 8;
constexpr size_t presetEntrySize = 20;
/** The int64 in front of the private data and the int64 size behind it. */
constexpr size_t trailerSizes = 16;

// Highest byte first: 00 00 01 02 gives 258. The caller must have checked that four bytes lie at
// offset, as operator[] does not.
uint32_t bigEndian32(std::string_view bytes, size_t offset)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<uint8_t>(bytes[offset + i]);
    return value;
}

uint64_t littleEndian(std::string_view bytes, size_t offset, size_t count)
{
    uint64_t value = 0;
    // Runs from the last byte down because that one is the highest: 02 01 00 00 gives 258. The
    // cast to uint8_t keeps a char above 127 from spreading its sign over the upper bits. count
    // may be at most 8, the bytes of the result.
    for (size_t i = count; i-- > 0;)
        value = (value << 8) | static_cast<uint8_t>(bytes[offset + i]);
    return value;
}

void appendLittleEndian64(std::vector<char>& out, uint64_t value)
{
    for (size_t i = 0; i < 8; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

// substr stops at the end of the bytes, so input shorter than the magic just compares unequal.
bool startsWith(std::string_view bytes, std::string_view magic)
{
    return bytes.substr(0, magic.size()) == magic;
}

/** The content of this plug-in's bank: the "FBCh" form (one opaque chunk), version 1 or 2. Bytes
    after the chunk are ignored, as the framework ignores them. */
std::optional<std::string_view> bankContent(std::string_view bank, int32_t pluginCode)
{
    if (bank.size() < bankHeaderSize || !startsWith(bank, bankMagic) || bank.substr(8, 4) != bankChunkMagic)
        return std::nullopt;
    const uint32_t version = bigEndian32(bank, bankVersionOffset);
    if ((version != 1 && version != 2) ||
        bigEndian32(bank, bankPluginCodeOffset) != static_cast<uint32_t>(pluginCode))
        return std::nullopt;
    const uint32_t size = bigEndian32(bank, bankChunkSizeOffset);
    // The size was checked above, so the subtraction cannot go below zero; adding the header size
    // to the stored size could wrap where size_t has 32 bits. A bank of 200 bytes has room for a
    // chunk of 40.
    if (size > bank.size() - bankHeaderSize)
        return std::nullopt;
    return bank.substr(bankHeaderSize, size);
}

/** The content of a "VstW" block: its header (at least the version 1 and the bypass field) and then
    this plug-in's bank. */
std::optional<std::string_view> vstwContent(std::string_view block, int32_t pluginCode)
{
    if (block.size() < vstwMinimumSize || !startsWith(block, vstwMagic))
        return std::nullopt;
    const uint32_t headerSize = bigEndian32(block, 4);
    // The block has at least 16 bytes here, so the subtraction holds. With a header size of 8 the
    // bank starts at byte 16; a longer header is stepped over without reading its further fields.
    if (headerSize < vstwFixedFields || headerSize > block.size() - 8 || bigEndian32(block, 8) != 1)
        return std::nullopt;
    return bankContent(block.substr(8 + headerSize), pluginCode);
}

/** The content of the one "Comp" entry of a VST3 preset file. */
std::optional<std::string_view> presetContent(std::string_view file, int32_t pluginCode)
{
    if (file.size() < presetHeaderSize)
        return std::nullopt;
    const uint64_t listOffset = littleEndian(file, presetListOffsetField, 8);
    // Leaves room for the list's magic and count: in a file of 1000 bytes the list can start at
    // 992 at the latest.
    if (listOffset > file.size() - presetListHeaderSize ||
        file.substr(static_cast<size_t>(listOffset), 4) != presetListMagic)
        return std::nullopt;
    const auto list = file.substr(static_cast<size_t>(listOffset));
    const uint64_t count = littleEndian(list, 4, 4);
    // Bounds the loop and its substr calls: a list of 68 bytes has room for (68 - 8) / 20 = 3
    // entries.
    if (count > (list.size() - presetListHeaderSize) / presetEntrySize)
        return std::nullopt;

    std::optional<std::string_view> content;
    for (uint64_t i = 0; i < count; ++i)
    {
        const auto entry =
            list.substr(presetListHeaderSize + static_cast<size_t>(i) * presetEntrySize, presetEntrySize);
        if (entry.substr(0, 4) != presetComponentMagic)
            continue;
        const uint64_t offset = littleEndian(entry, 4, 8);
        const uint64_t size = littleEndian(entry, 12, 8);
        // content is already set when a second "Comp" entry turns up. offset is tested before size
        // so that the subtraction cannot wrap.
        if (content.has_value() || offset > file.size() || size > file.size() - offset)
            return std::nullopt;
        content =
            vstwContent(file.substr(static_cast<size_t>(offset), static_cast<size_t>(size)), pluginCode);
        if (!content.has_value())
            return std::nullopt;
    }
    return content;
}

/** Splits the bank's content into the chunk and the private data of the framework's trailer (none
    when the content does not end with the trailer's magic). */
std::optional<ComponentStateEnvelope::Contents> splitTrailer(std::string_view content)
{
    const size_t size = content.size();
    if (size < trailerMagic.size() + 8 || content.substr(size - trailerMagic.size()) != trailerMagic)
        return ComponentStateEnvelope::Contents{content, {}};
    // The magic is there but the two int64 fields do not both fit (23 to 30 bytes in all), so the
    // content is refused and not taken for a bare chunk.
    if (size < trailerMagic.size() + trailerSizes)
        return std::nullopt;
    const uint64_t privateSize = littleEndian(content, size - trailerMagic.size() - 8, 8);
    const size_t room = size - trailerMagic.size() - trailerSizes;
    if (privateSize > room)
        return std::nullopt;
    // Example: a chunk of 100 bytes and 20 private bytes make 100 + 8 + 20 + 8 + 15 = 151. room is
    // 151 - 15 - 16 = 120, the chunk gets 120 - 20 = 100, and the private data starts at 108,
    // after the int64 in front of it.
    const size_t chunkSize = room - static_cast<size_t>(privateSize);
    return ComponentStateEnvelope::Contents{content.substr(0, chunkSize),
                                            content.substr(chunkSize + 8, static_cast<size_t>(privateSize))};
}

/** The framework's private data for the bypass switch off and on, written as the framework writes
    it (a value tree "JUCEPrivateData" with the one property "Bypass"). */
const std::array<std::string, 2>& frameworkPrivateData()
{
    // Built at the first call; the language guarantees that threads arriving together wait for the
    // one initialisation. Index 0 is bypass off, index 1 is on.
    static const std::array<std::string, 2> forms = []
    {
        std::array<std::string, 2> result;
        for (size_t bypassed = 0; bypassed < 2; ++bypassed)
        {
            juce::ValueTree tree(juce::Identifier(juce::String(trailerMagic.data(), trailerMagic.size())));
            tree.setProperty("Bypass", juce::var(bypassed == 1), nullptr);
            juce::MemoryOutputStream out;
            tree.writeToStream(out);
            result[bypassed].assign(static_cast<const char*>(out.getData()), out.getDataSize());
        }
        return result;
    }();
    return forms;
}

} // namespace

std::optional<ComponentStateEnvelope::Contents> ComponentStateEnvelope::unwrap(std::string_view state,
                                                                               int32_t pluginCode)
{
    std::optional<std::string_view> content;
    // A state with none of the three magics is taken as the bank's bare content, so no plug-in
    // code is compared for it here.
    if (startsWith(state, vstwMagic))
        content = vstwContent(state, pluginCode);
    else if (startsWith(state, bankMagic))
        content = bankContent(state, pluginCode);
    else if (startsWith(state, presetMagic))
        content = presetContent(state, pluginCode);
    else
        content = state;
    if (!content.has_value())
        return std::nullopt;

    const std::optional<Contents> contents = splitTrailer(*content);
    // Empty private data passes, whether the trailer is absent or gives a size of 0.
    if (!contents.has_value() ||
        (!contents->privateData.empty() && !isFrameworkPrivateData(contents->privateData)))
        return std::nullopt;
    return contents;
}

std::vector<char> ComponentStateEnvelope::rewrap(const Contents& contents)
{
    std::vector<char> out(contents.chunk.begin(), contents.chunk.end());
    // The int64 in front of the private data; splitTrailer steps over it without looking at its
    // value.
    appendLittleEndian64(out, 0);
    out.insert(out.end(), contents.privateData.begin(), contents.privateData.end());
    appendLittleEndian64(out, contents.privateData.size());
    out.insert(out.end(), trailerMagic.begin(), trailerMagic.end());
    return out;
}

bool ComponentStateEnvelope::isFrameworkPrivateData(std::string_view privateData)
{
    // Compares whole byte strings and parses nothing, so a record with one more property matches
    // neither form.
    for (const std::string& form : frameworkPrivateData())
        if (privateData == form)
            return true;
    return false;
}

} // namespace velk
