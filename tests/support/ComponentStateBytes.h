#pragma once

// The layout of the component state that the plug-in's VST3 component stores, as a host sees it: a
// VST3 plug-in that replaces a VST2 plug-in wraps its chunk in a VST2 bank, a 16-byte "VstW" header
// (magic, header size 8, version 1, bypass; big-endian) and then a 160-byte "CcnK" bank header whose
// chunk size is a big-endian field at offset 156. The chunk is the plug-in's own state followed by
// the framework's trailer: an int64 0, its private data, the private data's size (int64,
// little-endian) and the text "JUCEPrivateData".

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace componentstate
{

constexpr size_t vstwHeaderSize = 16;
constexpr size_t bankHeaderSize = 160;
constexpr size_t envelopeSize = vstwHeaderSize + bankHeaderSize;
constexpr size_t bankChunkSizeOffset = 156;
constexpr const char* trailerMagic = "JUCEPrivateData";
constexpr size_t trailerMagicSize = 15;

inline std::uint32_t readBigEndian(const juce::MemoryBlock& block, size_t offset)
{
    const auto* bytes = static_cast<const std::uint8_t*>(block.getData()) + offset;
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

inline void writeBigEndian(juce::MemoryBlock& block, size_t offset, std::uint32_t value)
{
    auto* bytes = static_cast<std::uint8_t*>(block.getData()) + offset;
    for (size_t i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

inline void writeLittleEndian(juce::MemoryBlock& block, size_t offset, std::uint64_t value, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
        block[offset + i] = static_cast<char>(value >> (8 * i));
}

inline juce::MemoryBlock slice(const juce::MemoryBlock& block, size_t start, size_t size)
{
    return {static_cast<const char*>(block.getData()) + start, size};
}

/** The chunk followed by the framework's trailer around the private data. */
inline juce::MemoryBlock withTrailer(const juce::MemoryBlock& chunk,
                                     const juce::MemoryBlock& privateData = {})
{
    juce::MemoryBlock content(chunk);
    juce::MemoryBlock sizes(16, true);
    writeLittleEndian(sizes, 8, privateData.getSize(), 8);
    content.append(sizes.getData(), 8);
    content.append(privateData.getData(), privateData.getSize());
    content.append(static_cast<const char*>(sizes.getData()) + 8, 8);
    content.append(trailerMagic, trailerMagicSize);
    return content;
}

/** A whole component state around this content (chunk and trailer): the "VstW" header and a bank
    of the plug-in code. */
inline juce::MemoryBlock envelope(const juce::MemoryBlock& content, std::uint32_t pluginCode = 0x43485253)
{
    juce::MemoryBlock state(envelopeSize, true);
    std::memcpy(state.getData(), "VstW", 4);
    writeBigEndian(state, 4, 8);
    writeBigEndian(state, 8, 1);
    std::memcpy(static_cast<char*>(state.getData()) + vstwHeaderSize, "CcnK", 4);
    writeBigEndian(state, vstwHeaderSize + 4,
                   static_cast<std::uint32_t>(bankHeaderSize - 8 + content.getSize()));
    std::memcpy(static_cast<char*>(state.getData()) + vstwHeaderSize + 8, "FBCh", 4);
    writeBigEndian(state, vstwHeaderSize + 12, 2);
    writeBigEndian(state, vstwHeaderSize + 16, pluginCode);
    writeBigEndian(state, vstwHeaderSize + bankChunkSizeOffset,
                   static_cast<std::uint32_t>(content.getSize()));
    state.append(content.getData(), content.getSize());
    return state;
}

/** The bank's content (the plug-in's chunk with the framework's trailer) inside a component state. */
inline juce::MemoryBlock contentOf(const juce::MemoryBlock& state)
{
    if (state.getSize() < envelopeSize || std::memcmp(state.getData(), "VstW", 4) != 0)
        return {};
    const auto size = std::min<size_t>(readBigEndian(state, vstwHeaderSize + bankChunkSizeOffset),
                                       state.getSize() - envelopeSize);
    return slice(state, envelopeSize, size);
}

/** The plug-in's own chunk: the bank's content without the framework's trailer. */
inline juce::MemoryBlock bareChunkOf(const juce::MemoryBlock& state)
{
    const auto content = contentOf(state);
    const size_t minimum = trailerMagicSize + 16;
    if (content.getSize() < minimum ||
        std::memcmp(static_cast<const char*>(content.getData()) + content.getSize() - trailerMagicSize,
                    trailerMagic, trailerMagicSize) != 0)
        return content;
    std::uint64_t privateSize = 0;
    for (size_t i = 0; i < 8; ++i)
        privateSize |= std::uint64_t{static_cast<std::uint8_t>(content[content.getSize() - minimum + 8 + i])}
                       << (8 * i);
    if (privateSize > content.getSize() - minimum)
        return {};
    return slice(content, 0, content.getSize() - minimum - static_cast<size_t>(privateSize));
}

/** A component state that carries this content (chunk and trailer) in the envelope of the given
    valid state. */
inline juce::MemoryBlock withContent(const juce::MemoryBlock& state, const juce::MemoryBlock& content)
{
    juce::MemoryBlock result(state.getData(), envelopeSize);
    result.append(content.getData(), content.getSize());
    writeBigEndian(result, vstwHeaderSize + 4,
                   static_cast<std::uint32_t>(bankHeaderSize - 8 + content.getSize()));
    writeBigEndian(result, vstwHeaderSize + bankChunkSizeOffset,
                   static_cast<std::uint32_t>(content.getSize()));
    return result;
}

/** A component state that carries chunk, with the given state's trailer, in that state's envelope. */
inline juce::MemoryBlock withBareChunk(const juce::MemoryBlock& state, const juce::MemoryBlock& chunk)
{
    const auto content = contentOf(state);
    const auto ownChunk = bareChunkOf(state);
    juce::MemoryBlock replaced(chunk);
    replaced.append(static_cast<const char*>(content.getData()) + ownChunk.getSize(),
                    content.getSize() - ownChunk.getSize());
    return withContent(state, replaced);
}

} // namespace componentstate
