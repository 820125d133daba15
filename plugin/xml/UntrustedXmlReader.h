#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace velk
{

/** Parses XML that comes from outside the program (preset files, imported files, clipboard text)
    in a form that bounds the work and keeps every document to itself:

    - at most maximumBytes of text (UTF-8) are taken; a longer file is refused, and only regular
      files are read;
    - a text with a document type or entity declaration is refused, and the text is parsed from
      memory, so no external file or entity is ever pulled in;
    - before the framework's parser sees the text, a strict scan accepts only well-formed markup:
      ASCII names, quoted attribute values without '<', the five predefined entities and numeric
      character references, comments and CDATA sections, processing instructions only before the
      document element, elements nested at most maximumDepth deep and at most maximumNames
      different element and attribute names. This keeps the parser's recursion, its global name
      pool, its handling of malformed references and its loops within safe bounds.

    Everything the framework's XML writer produces passes. Nothing here touches the current
    directory. Thread-safe. */
class UntrustedXmlReader
{
public:
    UntrustedXmlReader() = delete;

    static constexpr int64_t maximumBytes = 1 << 20;
    static constexpr int maximumDepth = 64;
    static constexpr int maximumNames = 1024;

    /** The document element of the text, or null when the text is refused or malformed. */
    static std::unique_ptr<juce::XmlElement> parseText(const juce::String& text);

    /** The document element of a file's text (UTF-8 with or without byte-order mark, or UTF-16
        with one), or null when the file is missing, no regular file, unreadable, larger than
        maximumBytes, refused or malformed. The file is read once, by readFile. */
    static std::unique_ptr<juce::XmlElement> parseFile(const juce::File& file);

    /** The bytes of a regular file, read once: at most maximumBytes (a longer file is refused, also
        one that grows while it is read, and one whose size the system reports as 0 is read as far
        as it goes). nullopt when the file is missing, no regular file (a named pipe, a device, a
        folder), unreadable or too long. The file is opened without waiting (a named pipe never
        blocks) and checked after it was opened, so that it cannot be exchanged in between. */
    static std::optional<juce::MemoryBlock> readFile(const juce::File& file);

    /** The document element of text read by readFile, or null as parseText gives it. */
    static std::unique_ptr<juce::XmlElement> parseBytes(const juce::MemoryBlock& bytes);

    /** True when the text passes the size, declaration and markup checks above. */
    static bool isAcceptable(const juce::String& text);
};

} // namespace velk
