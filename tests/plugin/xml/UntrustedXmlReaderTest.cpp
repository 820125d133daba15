/*
 * Exercises the checks that stand in front of the framework's XML parser, first on text, then on
 * files, then on random mutations. Text goes through isAcceptable and parseText, which must agree
 * on refusals; files go through readFile and parseFile, which must also turn away things that are
 * no regular files. The limits for depth, names and size are tested at the last allowed value and
 * one above it. The mutation test differs from the others: it hands accepted text straight to the
 * framework's parser, so it shows whether the checks alone keep harmful input away.
 */
#include "plugin/xml/UntrustedXmlReader.h"

#include "support/PresetTestProduct.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{

using velk::UntrustedXmlReader;

/** An element nested depth levels deep. */
juce::String nested(int depth)
{
    // One name is used at each level, so the depth cases cannot run into the limit on names.
    juce::String text;
    for (int i = 0; i < depth; ++i)
        text << "<e>";
    for (int i = 0; i < depth; ++i)
        text << "</e>";
    return text;
}

/** An element with count different names in all (its own and count - 1 attribute names). */
juce::String withNames(int count)
{
    juce::String text = "<e";
    // Starts at 1 because the element's own name is the first: a count of 3 gives the names e, a1
    // and a2.
    for (int i = 1; i < count; ++i)
        text << " a" << i << "=\"\"";
    return text + "/>";
}

/** A document of exactly size bytes. */
juce::String ofSize(int64_t size)
{
    // The markup around the filling is 14 characters, so a size of 20 puts 6 x's into the comment.
    // The size must be at least 14, and because the text is pure ASCII its characters and bytes
    // are equal in number. Filling a comment adds neither depth nor names.
    const juce::String frame = "<e><!--" + juce::String() + "--></e>";
    return "<e><!--" + juce::String::repeatedString("x", static_cast<int>(size) - frame.length()) + "--></e>";
}

TEST(UntrustedXmlReader, AcceptsWhatTheFrameworkWritesAndOrdinaryMarkup)
{
    juce::XmlElement written("Preset");
    // The value mixes quotes, markup characters, a line break and a control character, so it
    // returns intact only if the checks let through the references that the framework writes for
    // them. The literal is split because the c would otherwise belong to the hex escape.
    written.createNewChildElement("ParameterSettings")
        ->setAttribute("preset-name", juce::String::fromUTF8("<\"Br\xc3\xbc"
                                                             "cke\" & 'Sonne'>\r\n\x01"));
    written.createNewChildElement("Text")->addTextElement("a < b & c");
    const juce::String writtenText = written.toString();

    const std::unique_ptr<juce::XmlElement> read = UntrustedXmlReader::parseText(writtenText);
    ASSERT_NE(read, nullptr) << writtenText;
    // False means that the order of attributes counts too.
    EXPECT_TRUE(read->isEquivalentTo(&written, false));

    // Markup inside comments and CDATA must not count as elements or references, and a processing
    // instruction is fine before the document element. The last text shows that checking ends with
    // the document element, since the stray bracket behind it does no harm.
    const char* const texts[] = {
        "<a/>",
        "\n<?xml version=\"1.0\"?>\n<!-- note -->\n<?other instruction?>\n<a/>",
        "<a b='1' c = \"2\"\n d=\"&amp;&lt;&gt;&quot;&apos;&#13;&#x1F600;\"/>",
        "<a>text <![CDATA[ <not> &markup; ]]> <!-- <b> --> more</a>",
        "<a:b.c-d_e><f/></a:b.c-d_e >",
        "<a/> whatever follows the document element <",
    };
    for (const char* text : texts)
        EXPECT_NE(UntrustedXmlReader::parseText(text), nullptr) << text;
}

TEST(UntrustedXmlReader, RefusesDeclarationsAndMarkupOutsideTheSafeForm)
{
    // Some of these are well-formed XML and still refused: a declaration is turned away even
    // inside a comment, names must be ASCII, and a processing instruction may not stand inside an
    // element. References are case-sensitive and end at U+10FFFF, so 110000 hex is one too high.
    const char* const texts[] = {
        "",
        "text",
        "<!DOCTYPE a><a/>",
        "<!doctype a><a/>",
        "<a><!-- <!ENTITY x \"y\"> --></a>",
        "<a>",
        "<a></a",
        "<a><b></a>",
        "<a b=c/>",
        "<a b=\"<\"/>",
        "<a b=\"1\"c=\"2\"/>",
        "<a>&unknown;</a>",
        "<a>&AMP;</a>",
        "<a>&#;</a>",
        "<a>&#x110000;</a>",
        "<a>&#12345678;</a>",
        "<a>&#x",
        "<a>&#x</a>",
        "<a b=\"&#x",
        "< a/>",
        "<1a/>",
        "<a\xc3\xa9/>",
        "<a><!-- unterminated</a>",
        "<a><![CDATA[ unterminated</a>",
        "<a><?pi?> text</a>",
        "<a><!other></a>",
    };
    for (const char* text : texts)
    {
        // fromUTF8 is needed for the row with a non-ASCII name, as the plain constructor of
        // juce::String expects ASCII.
        EXPECT_FALSE(UntrustedXmlReader::isAcceptable(juce::String::fromUTF8(text))) << text;
        EXPECT_EQ(UntrustedXmlReader::parseText(juce::String::fromUTF8(text)), nullptr) << text;
    }
}

TEST(UntrustedXmlReader, BoundsDepthNamesAndSize)
{
    struct Case
    {
        const char* name;
        juce::String text;
        bool accepted;
    };
    // Each limit comes as a pair around the constant itself, so the cases follow when a limit is
    // changed.
    const Case cases[] = {
        {"deepest nesting", nested(UntrustedXmlReader::maximumDepth), true},
        {"one level deeper", nested(UntrustedXmlReader::maximumDepth + 1), false},
        {"most names", withNames(UntrustedXmlReader::maximumNames), true},
        {"one name more", withNames(UntrustedXmlReader::maximumNames + 1), false},
        {"largest text", ofSize(UntrustedXmlReader::maximumBytes), true},
        {"one byte more", ofSize(UntrustedXmlReader::maximumBytes + 1), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UntrustedXmlReader::parseText(c.text) != nullptr, c.accepted) << c.name;
}

TEST(UntrustedXmlReader, ReadsRegularFilesOfBoundedSizeInUtf8OrUtf16)
{
    const TemporaryPresetFolders folders;
    const juce::File folder = folders.root;
    // Takes a std::string because the UTF-16 bytes contain zeros, at which a plain C string would
    // end.
    const auto writeBytes = [&folder](const char* name, const std::string& bytes)
    {
        const juce::File file = folder.getChildFile(name);
        file.replaceWithData(bytes.data(), bytes.size());
        return file;
    };

    // Little-endian: the two bytes of the mark, then four characters of two bytes each, 10 in all.
    // The length is explicit because of the zeros.
    const std::string utf16{"\xff\xfe<\0a\0/\0>\0", 10};
    const std::string largest = ofSize(UntrustedXmlReader::maximumBytes).toStdString();
    const std::string tooLarge = ofSize(UntrustedXmlReader::maximumBytes + 1).toStdString();
    struct Case
    {
        const char* name;
        juce::File file;
        bool accepted;
    };
    // The files are written while this table is being built, so they exist before the loop below
    // reads them.
    const Case cases[] = {
        {"UTF-8", writeBytes("plain.xml", "<a b=\"\xc3\xa4\"/>"), true},
        {"UTF-8 with byte-order mark", writeBytes("bom.xml", "\xef\xbb\xbf<a/>"), true},
        {"UTF-16 with byte-order mark", writeBytes("utf16.xml", utf16), true},
        {"largest file", writeBytes("largest.xml", largest), true},
        {"one byte more", writeBytes("large.xml", tooLarge), false},
        {"missing file", folder.getChildFile("missing.xml"), false},
        {"folder", folder, false},
        {"no file at all", juce::File(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UntrustedXmlReader::parseFile(c.file) != nullptr, c.accepted) << c.name;

    // Opening a pipe would wait for a writer forever.
    const juce::File pipe = folder.getChildFile("pipe.xml");
    // Without the pipe the next two checks would pass merely because the file is missing, so a
    // failure here ends the test.
    ASSERT_EQ(mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ(UntrustedXmlReader::parseFile(pipe), nullptr);
    EXPECT_FALSE(UntrustedXmlReader::readFile(pipe).has_value());
    // A device is no regular file; a system file that reports a size of 0 is read as far as it goes.
    EXPECT_FALSE(UntrustedXmlReader::readFile(juce::File("/dev/zero")).has_value());
    // The reported size cannot serve as the amount to read here, or the block would come back
    // empty and the check for its first line would fail.
    const std::optional<juce::MemoryBlock> status =
        UntrustedXmlReader::readFile(juce::File("/proc/self/status"));
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->toString().startsWith("Name:"));
}

// The framework's parser overruns its buffer on a cut-off character reference, recurses once per
// nesting level and loops forever on a processing instruction followed by text inside an element.
// Every text the checks accept must parse safely (the sanitizers and the test timeout watch it).
TEST(UntrustedXmlReader, AcceptedMutationsOfDocumentsParseSafely)
{
    // The seeds cover a preset-like document, mixed content, and attributes full of references, so
    // that mutations start close to the constructs the parser is sensitive to.
    const std::vector<std::string> seeds = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Preset>\r\n  <ParameterSettings "
        "processor-id=\"1\" "
        "preset-name=\"a &amp; b\">\r\n    <Parameter id=\"0\" unit=\"dB\" value=\"-6.0\" "
        "name=\"Level\"/>\r\n  "
        "</ParameterSettings>\r\n  <CustomData/>\r\n</Preset>\r\n",
        "<a>text <![CDATA[ <not> &markup; ]]> <!-- <b> --> more &#13;&#x41;</a>",
        "<a b='1' c = \"2\"\n d=\"&amp;&lt;&gt;&quot;&apos;&#13;&#x1F600;\"/>",
    };
    const std::vector<std::string> pieces = {"<",   ">",         "/",   "</a>",     "<a>", "<a/>", "<!--",
                                             "-->", "<![CDATA[", "]]>", "<?",       "?>",  "&",    "&#x",
                                             "&#",  ";",         "\"",  "'",        "=",   " ",    "\r",
                                             "\n",  "a",         "<!",  "\xc3\xa9", "b>",  "&lt;", "<?p?> x"};
    // The fixed seed repeats the same texts on each run. The standard leaves the distribution's
    // algorithm open, so another standard library may produce different ones.
    std::mt19937 random(12345);
    // Gives an index from 0 to count - 1; count must not be 0, or the subtraction would wrap
    // around.
    const auto pick = [&random](size_t count)
    { return std::uniform_int_distribution<size_t>(0, count - 1)(random); };

    int accepted = 0;
    for (int i = 0; i < 20000; ++i)
    {
        std::string text = seeds[pick(seeds.size())];
        for (size_t mutations = 1 + pick(6); mutations > 0; --mutations)
        {
            // May equal the size, so that an insertion can also append.
            const size_t position = pick(text.size() + 1);
            switch (pick(3))
            {
            case 0:
                text.insert(position, pieces[pick(pieces.size())]);
                break;
            case 1:
                // The position is moved back onto the last byte if it lies at the end. Six
                // mutations remove at most 24 bytes and the shortest seed is longer than that, so
                // the text never becomes empty and pick never gets a count of 0.
                text.erase(std::min(position, text.size() - 1), 1 + pick(4));
                break;
            default:
                // Doubles a stretch of up to 19 bytes from elsewhere in the text, which can repeat
                // half a tag or reference.
                text.insert(position, text.substr(pick(text.size()), pick(20)));
                break;
            }
        }
        // Mutations work on bytes and can tear a UTF-8 character apart, so the conversion has to
        // cope with malformed input.
        const juce::String candidate =
            juce::String::createStringFromData(text.data(), static_cast<int>(text.size()));
        if (UntrustedXmlReader::isAcceptable(candidate))
        {
            ++accepted;
            (void)juce::XmlDocument(candidate).getDocumentElement();
        }
    }
    EXPECT_GT(accepted, 1000) << "the mutations must leave enough documents acceptable to mean something";
}

} // namespace
