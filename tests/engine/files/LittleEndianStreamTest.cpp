/*
 * Sends numbers through a writer into a memory stream and back through a reader, fixing the byte
 * layout, the checks on length fields and the behaviour after a failure. The stream has to be
 * rewound between writing and reading, because both start from its current position.
 */
#include "engine/files/LittleEndianReader.h"
#include "engine/files/LittleEndianWriter.h"
#include "engine/files/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace
{

using velk::files::LittleEndianReader;
using velk::files::LittleEndianWriter;
using velk::files::MemoryStream;

std::vector<unsigned char> contents(MemoryStream& stream)
{
    std::vector<unsigned char> bytes(static_cast<size_t>(stream.getSize()));
    stream.seek(0);
    stream.read(bytes.data(), static_cast<int>(bytes.size()));
    // Leaves the stream at the start, where the reader built next expects the first value.
    stream.seek(0);
    return bytes;
}

TEST(LittleEndianStream, WritesLeastSignificantByteFirstAndReadsItBack)
{
    MemoryStream stream;
    LittleEndianWriter writer(stream);
    writer.writeInt32(-2);
    writer.writeUInt64(0x0102030405060708ull);
    writer.writeFloat(1.0f);
    writer.writeLength(3);
    ASSERT_TRUE(writer.isComplete());
    // Twenty bytes: -2 is 0xfffffffe and starts with fe, 1.0f is 0x3f800000 so its 3f comes last,
    // and a length takes four bytes like an int32.
    EXPECT_EQ(contents(stream), (std::vector<unsigned char>{0xfe, 0xff, 0xff, 0xff, 8,    7,    6, 5, 4, 3,
                                                            2,    1,    0x00, 0x00, 0x80, 0x3f, 3, 0, 0, 0}));

    LittleEndianReader reader(stream);
    int32_t signedValue = 0;
    uint64_t wide = 0;
    float real = 0.0f;
    int32_t length = -1;
    EXPECT_TRUE(reader.readInt32(signedValue));
    EXPECT_TRUE(reader.readUInt64(wide));
    EXPECT_TRUE(reader.readFloat(real));
    EXPECT_EQ(signedValue, -2);
    EXPECT_EQ(wide, 0x0102030405060708ull);
    EXPECT_EQ(real, 1.0f);
    // The length 3 is refused: only its own four bytes were left.
    EXPECT_FALSE(reader.readLength(length));
    EXPECT_EQ(length, -1);
}

TEST(LittleEndianStream, ShortReadsAndBadLengthsAreRefused)
{
    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
        bool accepted;
        int32_t length;
    };
    // A length passes when it lies between 0 and the bytes left after its own four: 2 with two
    // left is accepted, 3 with two left is not. Refused rows expect the 0 that length starts with.
    const std::vector<Case> cases = {
        {"length of the bytes that remain", {2, 0, 0, 0, 9, 9}, true, 2},
        {"length 0", {0, 0, 0, 0}, true, 0},
        {"length beyond the end", {3, 0, 0, 0, 9, 9}, false, 0},
        {"negative length", {0xff, 0xff, 0xff, 0xff, 9}, false, 0},
        {"stream ends inside the length", {1, 0}, false, 0},
    };
    for (const Case& c : cases)
    {
        MemoryStream stream;
        stream.write(c.bytes.data(), static_cast<int>(c.bytes.size()));
        stream.seek(0);
        LittleEndianReader reader(stream);
        int32_t length = 0;
        EXPECT_EQ(reader.readLength(length), c.accepted) << c.name;
        EXPECT_EQ(length, c.length) << c.name;
    }

    MemoryStream stream;
    stream.write("abc", 3);
    stream.seek(0);
    LittleEndianReader reader(stream);
    uint32_t value = 7;
    // Four bytes are wanted and three are there. After that failure the reader refuses even
    // skip(1) and reports nothing left.
    EXPECT_FALSE(reader.readUInt32(value));
    EXPECT_EQ(value, 7u);
    EXPECT_FALSE(reader.skip(1));
    EXPECT_EQ(reader.remaining(), 0);
}

TEST(LittleEndianStream, WriterStopsAtTheFirstFailure)
{
    MemoryStream stream;
    LittleEndianWriter writer(stream);
    // 2147483648 is one more than the length field can hold. The refusal also drops the valid
    // value that follows, so the stream stays empty.
    writer.writeLength(static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1);
    EXPECT_FALSE(writer.isComplete());
    writer.writeInt32(5);
    EXPECT_EQ(stream.getSize(), 0);
}

} // namespace
