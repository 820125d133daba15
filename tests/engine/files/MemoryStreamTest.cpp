/*
 * Pins down how the in-memory stream keeps three numbers apart: the position shared by reading and
 * writing, the size, which is the end of the furthest write, and the capacity, which is the length
 * of the buffer. The tests follow them through growth, short reads, seeks past the end and refused
 * arguments. Length-prefixed strings come last; a bad one throws and puts the position back where
 * the string began.
 */
#include "engine/files/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using velk::files::BinaryInputStream;
using velk::files::BinaryOutputStream;
using velk::files::MemoryStream;

// Exposes the buffer, whose length is the stream's allocated capacity.
class InspectableStream : public MemoryStream
{
public:
    const std::vector<char>& bytes() const { return buffer; }
};

// Long runs wrap round: the 1024 bytes used below repeat after 256 values.
std::vector<char> counting(int count, char first = 1)
{
    std::vector<char> bytes(static_cast<size_t>(count));
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

void writeInt32(MemoryStream& stream, int32_t value)
{
    ASSERT_EQ(stream.write(&value, sizeof(value)), 4);
}

TEST(MemoryStream, WritesGrowTheBufferByTheGrowthStep)
{
    InspectableStream stream;
    EXPECT_EQ(stream.getPosition(), 0);
    EXPECT_EQ(stream.getSize(), 0);
    EXPECT_TRUE(stream.bytes().empty());

    const auto ten = counting(10);
    EXPECT_EQ(stream.write(ten.data(), 10), 10);
    // The write ends at 10 and does not fit the empty buffer, so the buffer becomes 10 + 1024
    // bytes long.
    EXPECT_EQ(stream.bytes().size(), 1034u);
    EXPECT_EQ(stream.getPosition(), 10);
    EXPECT_EQ(stream.getSize(), 10);

    // Within the buffer: no growth. Beyond it: position + length + 1024.
    const auto more = counting(1024);
    EXPECT_EQ(stream.write(more.data(), 1024), 1024);
    EXPECT_EQ(stream.bytes().size(), 1034u);
    EXPECT_EQ(stream.write(more.data(), 1), 1);
    EXPECT_EQ(stream.bytes().size(), 1035u + 1024u);
    EXPECT_EQ(stream.getSize(), 1035);

    // Overwriting earlier bytes keeps the size.
    ASSERT_TRUE(stream.seek(2));
    EXPECT_EQ(stream.write(ten.data(), 3), 3);
    EXPECT_EQ(stream.getPosition(), 5);
    EXPECT_EQ(stream.getSize(), 1035);
    // Positions 2 to 4 now hold 1, 2, 3, while the 6 at position 5 is left from the first write.
    EXPECT_EQ(std::vector<char>(stream.bytes().begin(), stream.bytes().begin() + 6),
              (std::vector<char>{1, 2, 1, 2, 3, 6}));
}

TEST(MemoryStream, ReadsStopAtTheSize)
{
    struct Case
    {
        int64_t position;
        int length;
        int expectedCount;
    };
    // The count is the smaller of the length asked for and the bytes between position and size: 8
    // asked for at 6 of 10 gives 4. Positions at or past the size and lengths of 0 or -1 give 0.
    const Case cases[] = {
        {0, 16, 10}, {6, 8, 4}, {0, 10, 10}, {3, 2, 2}, {10, 4, 0}, {100, 4, 0}, {4, 0, 0}, {4, -1, 0},
    };
    MemoryStream stream;
    const auto data = counting(10);
    stream.write(data.data(), 10);
    for (const auto& c : cases)
    {
        SCOPED_TRACE("read " + std::to_string(c.length) + " at " + std::to_string(c.position));
        ASSERT_TRUE(stream.seek(c.position));
        std::vector<char> destination(16, 'z');
        EXPECT_EQ(stream.read(destination.data(), c.length), c.expectedCount);
        EXPECT_EQ(stream.getPosition(), c.position + c.expectedCount);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(destination[static_cast<size_t>(i)],
                      i < c.expectedCount ? data[static_cast<size_t>(c.position + i)] : 'z');
    }
}

TEST(MemoryStream, SeekingBeyondTheSizeKeepsItUntilAWrite)
{
    InspectableStream stream;
    const auto data = counting(10);
    stream.write(data.data(), 10);

    ASSERT_TRUE(stream.seek(100));
    EXPECT_EQ(stream.getSize(), 10);
    // The seek has already enlarged the buffer to 100 + 1024.
    EXPECT_EQ(stream.bytes().size(), 1124u);
    char byte = 'z';
    EXPECT_EQ(stream.read(&byte, 1), 0);
    EXPECT_EQ(byte, 'z');

    const auto four = counting(4, 50);
    EXPECT_EQ(stream.write(four.data(), 4), 4);
    EXPECT_EQ(stream.getSize(), 104);

    ASSERT_TRUE(stream.seek(0));
    std::vector<char> all(104);
    // Asks for 200 bytes with room for 104, so it relies on the read stopping at the size.
    EXPECT_EQ(stream.read(all.data(), 200), 104);
    // Bytes 10 to 99 were skipped by the seek and must read as zeros.
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i], i < 10 ? data[i] : i < 100 ? 0 : four[i - 100]) << "byte " << i;

    // The input and output interfaces share the one position.
    std::shared_ptr<MemoryStream> shared = std::make_shared<MemoryStream>();
    std::shared_ptr<BinaryOutputStream> output = shared;
    std::shared_ptr<BinaryInputStream> input = shared;
    output->write(data.data(), 10);
    EXPECT_EQ(input->getPosition(), 10);
    EXPECT_TRUE(input->seek(3));
    EXPECT_EQ(output->getPosition(), 3);
    EXPECT_EQ(input->getSize(), 10);
}

TEST(MemoryStream, RefusesNegativeLengthsAndPositionsAndOverflow)
{
    InspectableStream stream;
    const auto data = counting(10);
    stream.write(data.data(), 10);
    // Run after the refused writes and seeks; a capacity still at 1034 shows that they did not
    // enlarge the buffer either.
    const auto unchanged = [&]
    {
        EXPECT_EQ(stream.getPosition(), 10);
        EXPECT_EQ(stream.getSize(), 10);
        EXPECT_EQ(stream.bytes().size(), 1034u);
    };

    EXPECT_EQ(stream.write(data.data(), -1), 0);
    unchanged();
    EXPECT_EQ(stream.write(data.data(), std::numeric_limits<int>::min()), 0);
    unchanged();

    char byte = 'z';
    // From the last position a write of the largest int length would end exactly at the int64_t
    // maximum, with no room left for the growth step of 1024.
    for (const int64_t position :
         {int64_t{-1}, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
          std::numeric_limits<int64_t>::max() - std::numeric_limits<int>::max()})
    {
        EXPECT_FALSE(stream.seek(position)) << position;
        unchanged();
        EXPECT_EQ(stream.read(&byte, 1), 0);
    }
    EXPECT_EQ(byte, 'z');
}

TEST(MemoryStream, ReadStringReadsLengthAndBytes)
{
    MemoryStream stream;
    writeInt32(stream, 3);
    stream.write("abc", 3);
    writeInt32(stream, 0);
    writeInt32(stream, 2);
    // The prefix counts bytes, not characters: this one UTF-8 character has length 2.
    stream.write("\xc3\xa9", 2);
    ASSERT_TRUE(stream.seek(0));

    EXPECT_EQ(stream.readString(), "abc");
    EXPECT_EQ(stream.getPosition(), 7);
    EXPECT_EQ(stream.readString(), "");
    EXPECT_EQ(stream.readString(), "\xc3\xa9");
    EXPECT_EQ(stream.getPosition(), stream.getSize());
}

TEST(MemoryStream, ReadStringFailsCleanlyOnBadLengths)
{
    struct Case
    {
        const char* what;
        std::vector<char> bytes;
    };
    // The first three rows claim -1, 2147483647 and 3 bytes with two left; the last two supply two
    // and none of the four bytes of the length itself.
    const Case cases[] = {
        {"negative length", {'\xff', '\xff', '\xff', '\xff', 'a', 'b'}},
        {"huge length", {'\xff', '\xff', '\xff', '\x7f', 'a', 'b'}},
        {"length one past the end", {3, 0, 0, 0, 'a', 'b'}},
        {"length cut short", {3, 0}},
        {"nothing at all", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        MemoryStream stream;
        // Two bytes in front make the string start at 2, so putting the position back there
        // differs from going back to 0.
        stream.write("xy", 2);
        stream.write(c.bytes.data(), static_cast<int>(c.bytes.size()));
        ASSERT_TRUE(stream.seek(2));
        EXPECT_THROW(stream.readString(), std::length_error);
        EXPECT_EQ(stream.getPosition(), 2);
        EXPECT_EQ(stream.getSize(), static_cast<int64_t>(2 + c.bytes.size()));
    }
}

} // namespace
