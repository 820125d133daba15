#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>

namespace velk
{

/** Text from outside the program as valid UTF-8. Preset names come from file names, which may be
    in any encoding, and from states and files that may be damaged; the host state and the
    snapshots store names as UTF-8 and refuse anything else when they read them back.

    Strict UTF-8 is every code point in its shortest form: no overlong forms (such as C0 AF for
    '/'), no surrogates (U+D800 to U+DFFF), nothing above U+10FFFF and no sequence cut short.
    Thread-safe.
    @see HostStateChunk, SnapshotRecords, PresetLibrary */
class Utf8Text
{
public:
    Utf8Text() = delete;

    /** True when the bytes are strict UTF-8. */
    static bool isValid(const char* bytes, size_t length);

    /** The text of the bytes: every strict UTF-8 sequence as it stands and every other byte as the
        character of its value (as Latin-1 reads it), so that "Caf\xe9" reads "Café"; zero bytes
        are dropped. Always valid UTF-8. */
    static juce::String decode(const char* bytes, size_t length);

    /** The text itself when its bytes are strict UTF-8, otherwise its bytes read as decode reads
        them. */
    static juce::String makeValid(const juce::String& text);

    /** The bytes of the text as makeValid gives it: what a writer stores for it. */
    static std::string bytesOf(const juce::String& text);
};

} // namespace velk
