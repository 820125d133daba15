/*
 * Checks the conversion of processor ids to text and back. An id has one 32-bit, two 16-bit and
 * one 64-bit part, and the last is written byte by byte from the lowest byte up. Reading is more
 * lenient than writing, and the tests fix both what it accepts and which exception it throws.
 */
#include "engine/processors/ProcessorId.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{

using velk::ProcessorId;

// The last part shows the byte order: 0x5c02f66a8816d0aa is written as aad016886af6025c.
const ProcessorId productId(0x4e700d22, 0x2228, 0x41eb, 0x5c02f66a8816d0aaull);

TEST(ProcessorId, TextFormHasZeroFilledGroupsOf8_4_4_16Digits)
{
    struct Case
    {
        ProcessorId id;
        const char* text;
    };
    const Case cases[] = {
        {productId, "4e700d22-2228-41eb-aad016886af6025c"},
        {ProcessorId(1, 2, 3, 0), "00000001-0002-0003-0000000000000000"},
        {ProcessorId(), "00000000-0000-0000-0000000000000000"},
        {ProcessorId(0xffffffff, 0xffff, 0xffff, ~0ull), "ffffffff-ffff-ffff-ffffffffffffffff"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.id.toString(), c.text);
        EXPECT_EQ(ProcessorId::fromString(c.text), c.id) << c.text;
    }
}

TEST(ProcessorId, ReadsOtherGroupingsLetterCasesAndStoulPrefixes)
{
    const char* const texts[] = {
        "4e700d22-2228-41eb-aad0-16886af6025c",    "4E700D22-2228-41EB-AAD0-16886AF6025C",
        "4e700d22222841ebaad016886af6025c",        "4e700d22-2228-41eb-aad016886af6025c and more",
        "4e700d22----2228-41eb-aad016886af6025c-",
    };
    for (const char* text : texts)
        EXPECT_EQ(ProcessorId::fromString(text), productId) << text;

    // Each group is read as std::stoul reads it, but never beyond the group.
    EXPECT_EQ(ProcessorId::fromString(" 0x12345+1230x010203040506070809"),
              ProcessorId(0x12345, 0x123, 0x1, 0x0908070605040302ull));
    // The first group stops at "zz" and gives 0x12, yet the next group still starts after all
    // eight characters.
    EXPECT_EQ(ProcessorId::fromString("12zz5678-9abc-def0-0102030405060708"),
              ProcessorId(0x12, 0x9abc, 0xdef0, 0x0807060504030201ull));
    EXPECT_EQ(ProcessorId::fromString("12345678-9abc-def0-010203040506075"),
              ProcessorId(0x12345678, 0x9abc, 0xdef0, 0x0507060504030201ull))
        << "a shorter last group is read as far as it goes";
}

TEST(ProcessorId, BadTextsThrowTheStoulExceptions)
{
    struct Case
    {
        const char* text;
        bool outOfRange;
    };
    // A text that ends exactly where another group or byte should start gives invalid_argument, as
    // does one without digits there. A text that ends earlier, such as "abc", leaves the next
    // start beyond its end and gives out_of_range.
    const Case cases[] = {
        {"", false},
        {"zz", false},
        {"-", false},
        {"12345678", false},
        {"12345678-9abc-def0-01020304050607", false},
        {"12345678-9abc-def0-01020304050607zz", false},
        {"12345678-9abc", false},
        {"abc", true},
        {"12345678-9ab", true},
        {"12345678-9abc-def0-010203040", true},
    };
    for (const Case& c : cases)
    {
        if (c.outOfRange)
            EXPECT_THROW(ProcessorId::fromString(c.text), std::out_of_range) << c.text;
        else
            EXPECT_THROW(ProcessorId::fromString(c.text), std::invalid_argument) << c.text;
    }
}

} // namespace
