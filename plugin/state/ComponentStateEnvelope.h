#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace velk
{

/** The forms in which a host hands the plug-in's VST3 component its state, and the one form the
    framework's VST3 component is given after they have been checked.

    The component stores the host state chunk inside the envelope of a VST3 plug-in that replaces a
    VST2 plug-in: a "VstW" header (big-endian magic, header size, version 1, bypass), a VST2 bank
    ("CcnK", "FBCh", version, plug-in code, ..., chunk size at offset 156, the chunk at offset 160,
    big-endian) and inside the bank the chunk followed by the framework's trailer: an int64 0, the
    framework's private data, its size (int64, little-endian) and "JUCEPrivateData". Hosts may also
    hand over the bank without the "VstW" header, the bank's content alone, or a VST3 preset file
    ("VST3", ..., the offset of its chunk list as int64 at 40; the list "List", an int32 entry count
    and 20-byte entries: identifier, int64 offset, int64 size) whose one "Comp" entry holds the
    "VstW" form.

    Every offset, size and count is checked against the bytes before it is used, the bank must be
    this plug-in's, and private data must be the framework's bypass record, so that nothing the
    framework parses afterwards can lead it outside the bytes. Thread-safe.
    @see CheckedVst3Component */
class ComponentStateEnvelope
{
public:
    ComponentStateEnvelope() = delete;

    /** The parts of a checked state: views into the bytes that were checked. */
    struct Contents
    {
        /** The host state chunk (HostStateChunk). */
        std::string_view chunk;
        /** The framework's private data (empty when the state carries none). */
        std::string_view privateData;
    };

    /** The chunk and the private data of a state in any of the forms above; nullopt for a state in
        none of them, one whose sizes do not fit its bytes, another plug-in's bank, a VST3 preset
        file with no or several "Comp" entries and private data other than the framework's. */
    static std::optional<Contents> unwrap(std::string_view state, int32_t pluginCode);

    /** The chunk followed by the trailer with the private data (an empty private part when there is
        none): the form the framework's component reads without looking for an envelope. */
    static std::vector<char> rewrap(const Contents& contents);

    /** True for the private data the framework writes: its bypass record, on or off. */
    static bool isFrameworkPrivateData(std::string_view privateData);
};

} // namespace velk
