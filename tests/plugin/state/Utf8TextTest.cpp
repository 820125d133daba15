/*
 * Runs a table of byte strings through the UTF-8 check and the decoder and compares both results.
 * Well-formed input must come back unchanged except for zero bytes, while in malformed input each
 * byte becomes the code point of the same value.
 */
#include "plugin/state/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using velk::Utf8Text;

TEST(Utf8Text, AcceptsOnlyShortestFormsAndReadsEverythingElseByteByByte)
{
    struct Case
    {
        const char* description;
        std::string bytes;
        bool valid;
        std::string decoded; // as UTF-8
    };
    // Byte E9 alone, for instance, becomes U+00E9, which is C3 A9 in UTF-8. Some literals are
    // split because a hex escape would swallow a following A or B.
    const Case cases[] = {
        {"ASCII", "Chorus 1", true, "Chorus 1"},
        {"two, three and four bytes", "\xc3\xa9\xe2\x80\x93\xf0\x9f\x8e\xb5", true,
         "\xc3\xa9\xe2\x80\x93\xf0\x9f\x8e\xb5"},
        {"the highest code point", "\xf4\x8f\xbf\xbf", true, "\xf4\x8f\xbf\xbf"},
        {"Latin-1", "Caf\xe9", false, "Caf\xc3\xa9"},
        {"an overlong '/'", "\xc0\xaf", false, "\xc3\x80\xc2\xaf"},
        {"an overlong three-byte form", "\xe0\x80\xaf", false, "\xc3\xa0\xc2\x80\xc2\xaf"},
        {"an overlong four-byte form", "\xf0\x80\x80\xaf", false, "\xc3\xb0\xc2\x80\xc2\x80\xc2\xaf"},
        {"a surrogate", "\xed\xa0\x80", false, "\xc3\xad\xc2\xa0\xc2\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", false, "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},
        {"a lead byte that never starts a sequence", "\xf5\x80", false, "\xc3\xb5\xc2\x80"},
        {"a sequence cut short, then ASCII",
         "\xe2\x80"
         "A",
         false,
         "\xc3\xa2\xc2\x80"
         "A"},
        {"a continuation byte alone",
         "A\x80"
         "B",
         false,
         "A\xc2\x80"
         "B"},
        {"a zero byte", std::string("A\0B", 3), true, "AB"},
        {"nothing", "", true, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(Utf8Text::isValid(c.bytes.data(), c.bytes.size()), c.valid);
        const juce::String decoded = Utf8Text::decode(c.bytes.data(), c.bytes.size());
        // Building the string from a pointer stops at the first zero, so a zero byte kept by the
        // decoder would leave "A" and fail.
        EXPECT_EQ(std::string(decoded.toRawUTF8()), c.decoded);
        // Even for malformed input the decoded text must itself pass the check.
        EXPECT_TRUE(Utf8Text::isValid(decoded.toRawUTF8(), decoded.getNumBytesAsUTF8()));
    }
}

} // namespace
