#pragma once

#include "engine/files/BinaryInputStream.h"
#include "engine/files/MemoryStream.h"
#include "engine/processors/BaseAudioProcessor.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace velk
{

/** The state an instance keeps in the host's project, all numbers little-endian: the magic 'VELK',
    the plug-in code and the version number (int32 each), the processor's state block, then the
    preset name record: PresetNameTag, an int32 byte length and the UTF-8 bytes of the name.
    Reading also accepts the older record LegacyPresetNameTag followed by the name's bytes up to a
    zero byte, one character per byte.

    A chunk comes from outside the program (a project file), so it is checked completely before
    anything of it is applied: every count and length against the bytes that remain, every value
    finite, the name valid UTF-8. */
class HostStateChunk
{
public:
    HostStateChunk() = delete;

    /** 'VELK' with its first character in the high byte. */
    static constexpr int32_t magic = 0x56454c4b;
    static constexpr int64_t PresetNameTag = static_cast<int64_t>(0x8704af4a0943473full);
    static constexpr int64_t LegacyPresetNameTag = static_cast<int64_t>(0x8704af4a0943473eull);

    /** What the state block and the name record of a checked chunk hold. */
    struct Contents
    {
        /** Where the state block starts and where it ends. */
        int64_t stateStart = 0;
        int64_t stateEnd = 0;
        /** Where the name record ends (stateEnd when there is none). */
        int64_t recordEnd = 0;
        /** The preset name, when a name record follows the state block. */
        std::optional<juce::String> presetName;
    };

    /** The version number of a version text: major * 65536 + minor * 256 + patch, each read from
        the text's "."-separated tokens like atoi (0 for a missing token or one that does not fit
        an int), without masking (wrapping in 32 bits). "1.3.1" gives 0x00010301. */
    static int32_t versionNumberOf(const juce::String& version);

    /** The leading decimal number of the version text up to its first "." read like atoi (0 when
        there are no digits or the number does not fit an int). */
    static int32_t majorVersionOf(const juce::String& version);

    /** Writes a whole chunk at the stream's position. False when the processor cannot save its
        state. */
    static bool write(const std::shared_ptr<files::MemoryStream>& stream,
                      audio::BaseAudioProcessor& processor, int32_t pluginCode, int32_t versionNumber,
                      const juce::String& presetName);

    /** Reads the header write puts in front of the state block and returns its version number;
        nullopt when the stream ends early or the magic or the plug-in code differ. */
    static std::optional<int32_t> readHeader(files::BinaryInputStream& stream, int32_t pluginCode);

    /** Checks a state block (the form BaseAudioProcessor::saveState writes, with the custom part
        when withCustomData) and the name record behind it, from the stream's position, applying
        nothing. Refuses (nullopt) a block or record that ends early, a negative count or length,
        a count or length beyond the remaining bytes, a non-finite value and a name that is not
        strict UTF-8 (Utf8Text::isValid) or holds a zero byte. Fewer than 8 bytes after the block, or 8 bytes
       that are no tag, mean there is no name record. The stream's position afterwards is unspecified. */
    static std::optional<Contents> check(files::BinaryInputStream& stream, bool withCustomData);

    /** True when the bytes are a chunk with this plug-in code whose header, state block and name
        record pass readHeader and check: the chunk a reader would apply. */
    static bool isReadable(const void* data, size_t size, int32_t pluginCode, bool withCustomData);
};

} // namespace velk
