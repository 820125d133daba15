/*
 * Turns text, bytes or a file into an XML tree, but only after checks that bound its size and
 * form. A file passes through readFile, parseBytes and parseText in that order; bytes and text
 * enter at the later steps. parseText asks isAcceptable, which runs the size and declaration
 * checks and then a MarkupScanner over the text's UTF-8 bytes, and hands the text to the
 * framework's parser when they pass. The scanner builds no tree: its methods move one shared
 * position forward, and the first refusal ends the scan.
 */
#include "plugin/xml/UntrustedXmlReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

namespace velk
{

namespace
{

/** A strict single pass over UTF-8 markup (see UntrustedXmlReader). It accepts a prolog of blanks,
    comments and processing instructions followed by one element, and ignores what follows the
    element, as the framework's parser does. Nesting is tracked with a counter, not recursion.
    Processing instructions inside an element are refused: followed by text they send the
    framework's parser into an endless loop. */
class MarkupScanner
{
public:
    MarkupScanner(const char* begin, const char* end)
        : position(begin)
        , limit(end)
    {
    }

    bool scanDocument()
    {
        for (;;)
        {
            skipBlanks();
            if (startsWith("<!--"))
            {
                if (!skipSection("<!--", "-->"))
                    return false;
            }
            else if (startsWith("<?"))
            {
                if (!skipSection("<?", "?>"))
                    return false;
            }
            else
            {
                break;
            }
        }

        if (!skip('<'))
            return false;
        bool empty = false;
        if (!scanStartTag(empty))
            return false;
        // Counts the elements still open. An element closed in its own tag never adds to it, so a
        // document that is a single such element skips the loop.
        int depth = empty ? 0 : 1;

        while (depth > 0)
        {
            if (position == limit)
                return false;

            if (*position == '&')
            {
                if (!scanReference())
                    return false;
            }
            else if (*position != '<')
            {
                // Text is passed byte by byte. The bytes of a multi-byte UTF-8 character are all
                // 0x80 or above, so none of them can be taken for '<' or '&'.
                ++position;
            }
            else if (startsWith("<!--"))
            {
                if (!skipSection("<!--", "-->"))
                    return false;
            }
            else if (startsWith("<![CDATA["))
            {
                if (!skipSection("<![CDATA[", "]]>"))
                    return false;
            }
            else if (startsWith("</"))
            {
                position += 2;
                if (!scanName(false))
                    return false;
                skipBlanks();
                if (!skip('>'))
                    return false;
                --depth;
            }
            else
            {
                // Whatever else follows a '<' has to be a start tag. A processing instruction or a
                // declaration fails here, because '?' and '!' start no name.
                ++position;
                if (!scanStartTag(empty))
                    return false;
                if (!empty && ++depth > UntrustedXmlReader::maximumDepth)
                    return false;
            }
        }
        return true;
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    static bool isNameStart(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    }

    static bool isNameCharacter(char c)
    {
        return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }

    static bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

    static bool isHexDigit(char c)
    {
        return isDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    static int digitValue(char c)
    {
        if (isDecimalDigit(c))
            return c - '0';
        return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10;
    }

    bool startsWith(const char* literal) const
    {
        const size_t length = std::strlen(literal);
        return static_cast<size_t>(limit - position) >= length && std::memcmp(position, literal, length) == 0;
    }

    bool skip(char c)
    {
        if (position == limit || *position != c)
            return false;
        ++position;
        return true;
    }

    /** At the opener: moves behind the first occurrence of the terminator after the opener (as the
        framework's parser searches); false when there is none. */
    bool skipSection(std::string_view opener, std::string_view terminator)
    {
        // The search starts behind the opener, so a comment's opening dashes cannot serve as part
        // of its end.
        position += opener.size();
        const std::string_view rest(position, static_cast<size_t>(limit - position));
        const size_t found = rest.find(terminator);
        if (found == std::string_view::npos)
            return false;
        position += found + terminator.size();
        return true;
    }

    /** Skips blanks; true when there was at least one. */
    bool skipBlanks()
    {
        const char* const start = position;
        while (position != limit && isBlank(*position))
            ++position;
        return position != start;
    }

    /** Reads an ASCII name; a recorded name counts towards the limit of different names. */
    bool scanName(bool record)
    {
        const char* const start = position;
        if (position == limit || !isNameStart(*position))
            return false;
        while (position != limit && isNameCharacter(*position))
            ++position;
        if (record)
        {
            // The set holds views into the scanned text, so that text must outlive the scanner. A
            // repeated name adds nothing: three elements of one name count once.
            names.emplace(start, static_cast<size_t>(position - start));
            if (names.size() > static_cast<size_t>(UntrustedXmlReader::maximumNames))
                return false;
        }
        return true;
    }

    /** Reads a start tag behind its '<', up to and including "/>" (empty true) or ">". */
    bool scanStartTag(bool& empty)
    {
        if (!scanName(true))
            return false;
        for (;;)
        {
            // Remembers whether a blank came before, since an attribute needs one: in a="1"b="2"
            // the b directly behind the quote is refused. The end of the tag needs no blank.
            const bool blank = skipBlanks();
            if (startsWith("/>"))
            {
                position += 2;
                empty = true;
                return true;
            }
            if (skip('>'))
            {
                empty = false;
                return true;
            }
            if (!blank || !scanName(true))
                return false;
            skipBlanks();
            if (!skip('='))
                return false;
            skipBlanks();
            if (!scanQuotedValue())
                return false;
        }
    }

    bool scanQuotedValue()
    {
        if (position == limit || (*position != '"' && *position != '\''))
            return false;
        const char quote = *position++;
        // Only the kind of quote that opened the value ends it; the other kind is plain text. If
        // the text ends first, the skip below finds no quote and refuses the value.
        while (position != limit && *position != quote)
        {
            if (*position == '<')
                return false;
            if (*position == '&')
            {
                if (!scanReference())
                    return false;
            }
            else
            {
                ++position;
            }
        }
        return skip(quote);
    }

    /** Reads "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#" decimal ";" or "&#x" hexadecimal ";"
        naming a code point up to U+10FFFF. */
    bool scanReference()
    {
        ++position;
        for (const char* entity : {"amp;", "lt;", "gt;", "quot;", "apos;"})
            if (startsWith(entity))
            {
                position += std::strlen(entity);
                return true;
            }

        if (!skip('#'))
            return false;
        const bool hexadecimal = skip('x');
        const uint32_t base = hexadecimal ? 16 : 10;
        uint32_t codePoint = 0;
        int digits = 0;
        while (position != limit && (hexadecimal ? isHexDigit(*position) : isDecimalDigit(*position)))
        {
            // Both limits are tested after each digit, so codePoint is at most 0x10ffff before the
            // next multiplication and 32 bits suffice. For "#x41;" it becomes 4, then 4 * 16 + 1 =
            // 65. Leading zeros count as digits too.
            codePoint = codePoint * base + static_cast<uint32_t>(digitValue(*position++));
            if (++digits > 7 || codePoint > 0x10ffff)
                return false;
        }
        return digits > 0 && skip(';');
    }

    const char* position;
    const char* const limit;
    std::unordered_set<std::string_view> names;
};

/** Closes a file descriptor when it goes. */
struct OpenFile
{
    explicit OpenFile(int newDescriptor)
        : descriptor(newDescriptor)
    {
    }
    ~OpenFile()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    // A copy would close the same descriptor a second time.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    const int descriptor;
};

} // namespace

bool UntrustedXmlReader::isAcceptable(const juce::String& text)
{
    const size_t size = text.getNumBytesAsUTF8();
    if (size > static_cast<size_t>(maximumBytes))
        return false;
    // The whole text is searched, so a comment or CDATA section that merely mentions one of these
    // is refused too.
    if (text.containsIgnoreCase("<!DOCTYPE") || text.containsIgnoreCase("<!ENTITY"))
        return false;

    const char* const begin = text.toRawUTF8();
    return MarkupScanner(begin, begin + size).scanDocument();
}

std::unique_ptr<juce::XmlElement> UntrustedXmlReader::parseText(const juce::String& text)
{
    if (!isAcceptable(text))
        return {};
    juce::XmlDocument document(text);
    return document.getDocumentElement();
}

std::unique_ptr<juce::XmlElement> UntrustedXmlReader::parseFile(const juce::File& file)
{
    const std::optional<juce::MemoryBlock> bytes = readFile(file);
    return bytes.has_value() ? parseBytes(*bytes) : nullptr;
}

std::unique_ptr<juce::XmlElement> UntrustedXmlReader::parseBytes(const juce::MemoryBlock& bytes)
{
    // Checked before the conversion, which also keeps the size within an int. parseText measures
    // again because UTF-16 can grow: 350000 characters of 2 bytes are 700000 bytes here, but
    // 1050000 as UTF-8 when each takes 3, above the 1048576 allowed.
    if (bytes.getSize() > static_cast<size_t>(maximumBytes))
        return {};
    return parseText(juce::String::createStringFromData(bytes.getData(), static_cast<int>(bytes.getSize())));
}

std::optional<juce::MemoryBlock> UntrustedXmlReader::readFile(const juce::File& file)
{
    const std::string path = file.getFullPathName().toStdString();
    if (path.empty())
        return std::nullopt;
    // O_NOCTTY keeps a terminal from becoming the process's controlling one, and O_CLOEXEC keeps
    // the descriptor from programs the process starts. The object must stay a named local: it
    // closes the descriptor on every return below.
    const OpenFile opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    const int descriptor = opened.descriptor;
    if (descriptor < 0)
        return std::nullopt;

    struct stat status
    {
    };
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > maximumBytes)
        return std::nullopt;

    // One byte more than allowed shows a file that grew since its size was read (or that reports
    // no size, as the system's own files do).
    juce::MemoryBlock data(static_cast<size_t>(maximumBytes) + 1);
    size_t used = 0;
    while (used < data.getSize())
    {
        // A read may return fewer bytes than asked for, so each pass continues at used until the
        // file ends or the buffer is full.
        const ssize_t count =
            ::read(descriptor, static_cast<char*>(data.getData()) + used, data.getSize() - used);
        // A signal interrupted the read before any byte came, so it is tried again.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break;
        used += static_cast<size_t>(count);
    }
    // The buffer fills up only when 1048577 bytes arrived, one above the limit. A file of exactly
    // 1048576 bytes leaves the loop at its end and is taken.
    if (used > static_cast<size_t>(maximumBytes))
        return std::nullopt;
    // Cuts the buffer to the bytes read, so that its unused tail does not reach the caller as
    // content.
    data.setSize(used);
    return data;
}

} // namespace velk
