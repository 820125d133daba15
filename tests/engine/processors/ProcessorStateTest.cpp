/*
 * Checks the binary block in which a processor saves its parameters, and how it copes with damaged
 * ones. The block has a count, then eight bytes per parameter slot with index and value, and for
 * processors with custom data an identifier followed by entries of key and data. Small helpers
 * build such blocks byte by byte, so the expected layout does not depend on the code under test.
 * Memory streams carry the blocks between saving and loading, while two special streams overstate
 * their size or run full. Listeners record whether a load was reported.
 */
#include "engine/files/MemoryStream.h"
#include "engine/processors/BaseAudioProcessor.h"
#include "engine/processors/BaseCustomData.h"

#include "engine/processors/TestProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

using velk::audio::BaseAudioProcessor;
using velk::audio::CustomDataEntry;
using velk::files::BinaryInputStream;
using velk::files::BinaryOutputStream;
using velk::files::MemoryStream;
using Bytes = std::vector<unsigned char>;

constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr int32_t int32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t int32Min = std::numeric_limits<int32_t>::min();

/** Little-endian block fragments. */
Bytes int32(int32_t value)
{
    // Shifting the unsigned copy keeps negative numbers well defined: -5 becomes fb ff ff ff.
    const auto bits = static_cast<uint32_t>(value);
    return {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
            static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
}

Bytes float32(float value)
{
    int32_t bits = 0;
    // Copies the bit pattern instead of converting the number. For example, -6.5 has the bits
    // 0xc0d00000 and is stored as 00 00 d0 c0.
    std::memcpy(&bits, &value, sizeof(bits));
    return int32(bits);
}

Bytes record(int32_t index, float value)
{
    Bytes bytes = int32(index);
    const Bytes valueBytes = float32(value);
    bytes.insert(bytes.end(), valueBytes.begin(), valueBytes.end());
    return bytes;
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes bytes;
    for (const Bytes& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// These eight bytes stand between the last record and the custom entries. A reader compares them
// to decide whether a custom part follows.
const Bytes customIdentifier = {0xaf, 0xd0, 0x5d, 0x04, 0xeb, 0x05, 0xa0, 0x96};

std::shared_ptr<MemoryStream> streamOf(const Bytes& bytes)
{
    auto stream = std::make_shared<MemoryStream>();
    stream->write(bytes.data(), static_cast<int>(bytes.size()));
    // Writing leaves the position at the end, so without this step a load would find no bytes to
    // read.
    stream->seek(0);
    return stream;
}

Bytes contentOf(MemoryStream& stream)
{
    // The position is put back after reading, so a test can look at the content and still check
    // where a save or load stopped.
    const int64_t position = stream.getPosition();
    Bytes bytes(static_cast<size_t>(stream.getSize()));
    stream.seek(0);
    stream.read(bytes.data(), static_cast<int>(bytes.size()));
    stream.seek(position);
    return bytes;
}

/** Values of the four parameters in index order (the null slot left out). */
std::vector<float> valuesOf(const TestProcessor& processor)
{
    return {processor.getParameterValue(TestProcessor::level),
            processor.getParameterValue(TestProcessor::voices),
            processor.getParameterValue(TestProcessor::bypass),
            processor.getParameterValue(TestProcessor::spread)};
}

// What a new TestProcessor holds. Loads that must not change anything are compared with this list.
const std::vector<float> defaults = {0.5f, 4.0f, 0.0f, 50.0f};

/** Saves -6.5 dB, 6 voices, bypass on, 50 % spread. */
const Bytes goldenRecords = join({int32(5),
                                  {0, 0, 0, 0, 0x00, 0x00, 0xd0, 0xc0},
                                  {1, 0, 0, 0, 0x00, 0x00, 0xc0, 0x40},
                                  {2, 0, 0, 0, 0x00, 0x00, 0x00, 0x00},
                                  {3, 0, 0, 0, 0x00, 0x00, 0x80, 0x3f},
                                  {4, 0, 0, 0, 0x00, 0x00, 0x48, 0x42}});

// Leaves the spread at its default of 50, which is also what the last golden record holds. The
// golden count is 5 for four parameters, because the null slot at index 2 gets a record too, with
// the value 0.
void setGoldenValues(TestProcessor& processor)
{
    processor.setParameterValue(TestProcessor::level, -6.5f, nullptr, false);
    processor.setParameterValue(TestProcessor::voices, 6.0f, nullptr, false);
    processor.setParameterValue(TestProcessor::bypass, 1.0f, nullptr, false);
}

// Stands in for a processor with data of its own. Saving hands out the entries in toSave, and
// loading keeps what arrives in received, so a test can set one side and inspect the other.
class CustomProcessor : public TestProcessor, public velk::audio::BaseCustomData
{
public:
    void getCustomData(std::vector<CustomDataEntry>& entries) override
    {
        entries.insert(entries.end(), toSave.begin(), toSave.end());
    }

    void setCustomData(const std::vector<CustomDataEntry>& entries) override
    {
        ++setCalls;
        received = entries;
    }

    std::vector<CustomDataEntry> toSave;
    std::vector<CustomDataEntry> received;
    // Counts the calls because an empty received list alone cannot tell a call with no entries
    // from no call at all.
    int setCalls = 0;
};

TEST(ProcessorState, SavedBlockHasTheStoredLayout)
{
    TestProcessor processor;
    setGoldenValues(processor);
    auto stream = std::make_shared<MemoryStream>();
    // Bytes ahead of the block show that saving starts at the current position and leaves earlier
    // content alone.
    const Bytes prefix = {0xee, 0xee, 0xee};
    stream->write(prefix.data(), 3);

    EXPECT_TRUE(processor.saveState(stream));
    EXPECT_EQ(contentOf(*stream), join({prefix, goldenRecords}));
    EXPECT_EQ(stream->getPosition(), 3 + 4 + 5 * 8);

    // 31 parameters give 4 + 31 * 8 bytes.
    struct ThirtyOne : BaseAudioProcessor
    {
        ThirtyOne()
        {
            for (int i = 0; i < 31; ++i)
            {
                parameters[i].setup("P" + std::to_string(i), "", {0.0f, 1.0f}, 0.0f, 2);
                // The processor gets a pointer to the parameter, so the array has to be a member
                // that lives as long as the processor.
                registerParameter(i, &parameters[i]);
            }
        }
        velk::audio::TypedProcessorParameter<float> parameters[31];
    } large;
    auto largeStream = std::make_shared<MemoryStream>();
    EXPECT_TRUE(large.saveState(largeStream));
    EXPECT_EQ(largeStream->getSize(), 252);
}

TEST(ProcessorState, RoundTripRestoresEveryValueAndReportsOnce)
{
    TestProcessor source;
    setGoldenValues(source);
    // Moves the fourth value off its default as well, so a record that is not restored cannot pass
    // unnoticed.
    source.setParameterValue(TestProcessor::spread, 12.0f, nullptr, false);
    auto stream = std::make_shared<MemoryStream>();
    ASSERT_TRUE(source.saveState(stream));
    stream->seek(0);

    TestProcessor target;
    RecordingListener listener;
    target.addListener(&listener);
    EXPECT_TRUE(target.loadState(stream));
    EXPECT_EQ(valuesOf(target), valuesOf(source));
    // One event for the whole load, with no separate notification for each restored parameter.
    EXPECT_EQ(listener.events, std::vector<std::string>{"loaded"});
    EXPECT_EQ(stream->getPosition(), stream->getSize());

    // Values within the change threshold are not applied.
    for (velk::audio::ProcessorParameter* parameter : target.parameterObjects())
        if (parameter != nullptr)
            parameter->clearChanged();
    // The second load brings the values that are already there. The flag rises on every setValue,
    // even with an equal value, so a clear flag proves that the load skipped the call.
    stream->seek(0);
    EXPECT_TRUE(target.loadState(stream));
    for (velk::audio::ProcessorParameter* parameter : target.parameterObjects())
    {
        if (parameter != nullptr)
        {
            EXPECT_FALSE(parameter->isChanged()) << parameter->getName();
        }
    }
    // The listener is declared after the processor and destroyed before it, so it has to be
    // removed first.
    target.removeListener(&listener);
}

TEST(ProcessorState, CorruptAndTruncatedBlocksAreHandledSafely)
{
    struct Case
    {
        const char* name;
        Bytes block;
        bool result;
        std::vector<float> values;
        /** Position after a successful load. */
        int64_t position;
    };
    // The count is checked against the remaining bytes before any record is applied: three records
    // need 24 bytes, so with 16 left even the two complete ones are ignored. Zero and negative
    // counts succeed and stop after the 4 count bytes. Unknown indices, the null slot and
    // non-finite values are skipped one by one, and values outside the range are limited, such as
    // 100 to 18. Four records end at 4 + 4 * 8 = 36.
    const Case cases[] = {
        {"empty", {}, false, defaults, 0},
        {"cut inside the count", {5, 0}, false, defaults, 0},
        {"huge count", join({int32(int32Max), record(1, 6.0f)}), false, defaults, 0},
        {"count without records", int32(5), false, defaults, 0},
        {"cut after two records", join({int32(3), record(1, 6.0f), record(0, -6.0f)}), false, defaults, 0},
        {"cut inside a record", join({int32(2), record(1, 6.0f), int32(0), {0, 0}}), false, defaults, 0},
        {"negative count", join({int32(-5), record(1, 6.0f)}), true, defaults, 4},
        {"smallest count", join({int32(int32Min), record(1, 6.0f)}), true, defaults, 4},
        {"zero count", int32(0), true, defaults, 4},
        {"unknown indices",
         join({int32(4), record(1000, -6.0f), record(-1, 3.0f), record(2, 5.0f), record(1, 6.0f)}),
         true,
         {0.5f, 6.0f, 0.0f, 50.0f},
         36},
        {"non-finite values",
         join({int32(4), record(0, nan), record(4, infinity), record(4, -infinity), record(1, 2.0f)}),
         true,
         {0.5f, 2.0f, 0.0f, 50.0f},
         36},
        {"limited values",
         join({int32(2), record(0, 100.0f), record(1, -3.0f)}),
         true,
         {18.0f, 1.0f, 0.0f, 50.0f},
         20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestProcessor processor;
        RecordingListener listener;
        processor.addListener(&listener);
        const auto stream = streamOf(c.block);

        EXPECT_EQ(processor.loadState(stream), c.result);
        EXPECT_EQ(valuesOf(processor), c.values);
        // A refused block must not report a load, so listeners do not refresh for nothing.
        EXPECT_EQ(listener.events,
                  c.result ? std::vector<std::string>{"loaded"} : std::vector<std::string>{});
        if (c.result)
        {
            EXPECT_EQ(stream->getPosition(), c.position);
        }
        processor.removeListener(&listener);
    }
}

/** Promises far more bytes than it holds, so that only the reads can find the end. */
class OverstatedStream : public BinaryInputStream
{
public:
    explicit OverstatedStream(const Bytes& bytes)
        : data(streamOf(bytes))
    {
    }

    int read(void* destination, int length) override { return data->read(destination, length); }
    bool seek(int64_t position) override { return data->seek(position); }
    int64_t getPosition() const override { return data->getPosition(); }
    // Larger than the eight bytes each that the highest int32 count would need, about 17 billion
    // in total, so a check against the stream size passes.
    int64_t getSize() const override { return int64_t{1} << 40; }

private:
    std::shared_ptr<MemoryStream> data;
};

TEST(ProcessorState, AShortReadStopsTheLoad)
{
    TestProcessor processor;
    RecordingListener listener;
    processor.addListener(&listener);
    // Two complete records and then an index without its value. The third read comes up short and
    // ends the load, long before the huge count is reached.
    const auto stream = std::make_shared<OverstatedStream>(
        join({int32(int32Max), record(1, 6.0f), record(4, 10.0f), int32(0)}));

    EXPECT_FALSE(processor.loadState(stream));
    // The records read before the end stay applied.
    EXPECT_EQ(valuesOf(processor), (std::vector<float>{0.5f, 6.0f, 0.0f, 10.0f}));
    // Values have changed, yet no load is reported, because the load as a whole failed.
    EXPECT_TRUE(listener.events.empty());
    processor.removeListener(&listener);
}

/** Takes at most capacity bytes. */
class LimitedStream : public BinaryOutputStream
{
public:
    explicit LimitedStream(int64_t limit)
        : capacity(limit)
    {
    }

    int write(const void*, int length) override
    {
        // Accepts what still fits and reports it, as a full disk would. With 20 bytes allowed and
        // 16 used, a write of 8 takes 4. The outer limit of 0 keeps the count from going negative
        // when the position lies beyond the capacity.
        const auto count =
            static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(length, capacity - position)));
        position += count;
        return count;
    }

    bool seek(int64_t newPosition) override
    {
        // Takes any position, even one past the capacity; the next write then accepts nothing.
        position = newPosition;
        return true;
    }

    int64_t getPosition() const override { return position; }

private:
    int64_t capacity;
    int64_t position = 0;
};

TEST(ProcessorState, FailuresOfTheStreamsAreReported)
{
    TestProcessor processor;
    // The full block takes 4 + 5 * 8 = 44 bytes. The limits cut it before the count, right after
    // the count, after two records and one byte before the end, and each of them must make the
    // save fail.
    for (const int64_t capacity : {0, 4, 20, 43})
        EXPECT_FALSE(processor.saveState(std::make_shared<LimitedStream>(capacity))) << capacity;
    EXPECT_TRUE(processor.saveState(std::make_shared<LimitedStream>(44)));

    CustomProcessor custom;
    custom.toSave.push_back({"key", streamOf({1, 2, 3})});
    // Adds the identifier, entry count, key length, key, data length and data to the 44 bytes.
    // That makes 70 in total, so 69 loses the last data byte and must fail.
    EXPECT_FALSE(custom.saveState(std::make_shared<LimitedStream>(44 + 8 + 4 + 4 + 3 + 4 + 2)));
    EXPECT_TRUE(custom.saveState(std::make_shared<LimitedStream>(44 + 8 + 4 + 4 + 3 + 4 + 3)));

    EXPECT_FALSE(processor.saveState(nullptr));
    EXPECT_FALSE(processor.loadState(nullptr));
}

TEST(ProcessorState, CustomDataIsWrittenAfterTheRecordsAndReadBack)
{
    CustomProcessor processor;
    setGoldenValues(processor);
    const auto blob = streamOf({1, 2, 3});
    // The blob does not stand at its start. Saving must still write all three bytes and afterwards
    // return it to position 1, which is checked below.
    blob->seek(1);
    processor.toSave.push_back({"a", blob});
    // An entry without data is saved with length 0. After loading it comes back as an empty stream
    // instead of a null pointer, so the difference is lost on the way.
    processor.toSave.push_back({"", nullptr});

    auto stream = std::make_shared<MemoryStream>();
    EXPECT_TRUE(processor.saveState(stream));
    const Bytes expected = join({goldenRecords,
                                 customIdentifier,
                                 int32(2),
                                 int32(1),
                                 {'a'},
                                 int32(3),
                                 {1, 2, 3},
                                 int32(0),
                                 int32(0)});
    EXPECT_EQ(contentOf(*stream), expected);
    EXPECT_EQ(blob->getPosition(), 1);

    CustomProcessor target;
    RecordingListener listener;
    target.addListener(&listener);
    stream->seek(0);
    EXPECT_TRUE(target.loadState(stream));
    EXPECT_EQ(valuesOf(target), valuesOf(processor));
    EXPECT_EQ(listener.events, std::vector<std::string>{"loaded"});
    EXPECT_EQ(stream->getPosition(), static_cast<int64_t>(expected.size()));
    // Both checks stop the test, because the lines below index the received entries.
    ASSERT_EQ(target.setCalls, 1);
    ASSERT_EQ(target.received.size(), 2u);
    EXPECT_EQ(target.received[0].key, "a");
    ASSERT_NE(target.received[0].data, nullptr);
    // The loaded data is ready to read from its first byte, without a seek by the receiver.
    EXPECT_EQ(target.received[0].data->getPosition(), 0);
    EXPECT_EQ(contentOf(*target.received[0].data), (Bytes{1, 2, 3}));
    EXPECT_EQ(target.received[1].key, "");
    ASSERT_NE(target.received[1].data, nullptr);
    EXPECT_EQ(target.received[1].data->getSize(), 0);
    target.removeListener(&listener);
}

TEST(ProcessorState, ReadersStopBehindTheRecordsWhenNoCustomPartFollows)
{
    const Bytes presetNameTag = {0x3f, 0x47, 0x43, 0x09, 0x4a, 0xaf, 0x04, 0x87};
    const Bytes withCustomPart = join({goldenRecords, customIdentifier, int32(0)});
    struct Case
    {
        const char* name;
        bool customProcessor;
        Bytes block;
    };
    // The eight bytes after the records are needed to recognise a custom part. If they do not
    // match or are too few, the position must return to the end of the records, so that whoever
    // reads next finds its data whole. A plain processor leaves even a real custom part unread.
    const Case cases[] = {
        {"custom processor, other data follows", true, join({goldenRecords, presetNameTag, int32(0)})},
        {"custom processor, fewer than 8 bytes follow", true, join({goldenRecords, {1, 2, 3}})},
        {"custom processor, nothing follows", true, goldenRecords},
        {"plain processor, a custom part follows", false, withCustomPart},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CustomProcessor custom;
        TestProcessor plain;
        // Loading goes through the common base class, so the processor must find out for itself
        // whether it handles custom data.
        TestProcessor& processor = c.customProcessor ? custom : plain;
        const auto stream = streamOf(c.block);

        EXPECT_TRUE(processor.loadState(stream));
        EXPECT_EQ(stream->getPosition(), static_cast<int64_t>(goldenRecords.size()));
        EXPECT_EQ(valuesOf(processor), (std::vector<float>{-6.5f, 6.0f, 1.0f, 50.0f}));
        EXPECT_EQ(custom.setCalls, 0);
    }
}

TEST(ProcessorState, CorruptCustomPartsAreRefusedAfterTheRecords)
{
    // A valid record ahead of the damaged part. The voices change from 4 to 6, which shows whether
    // the records survive the failure behind them.
    const Bytes records = join({int32(1), record(1, 6.0f)});
    struct Case
    {
        const char* name;
        Bytes customPart;
        bool result;
        int setCalls;
    };
    // Lengths and counts are checked against the bytes that are left: two entries need at least 16
    // bytes for their lengths, and 8 are not enough. The entries are handed over together or not
    // at all, so a good first entry is withheld when the second is cut. A negative count is no
    // error and still leads to one call.
    const Case cases[] = {
        {"cut inside the count", {2, 0}, false, 0},
        {"huge count", join({int32(int32Max), int32(0), int32(0)}), false, 0},
        {"count beyond the bytes", join({int32(2), int32(0), int32(0)}), false, 0},
        {"negative key length", join({int32(1), int32(-1), int32(0)}), false, 0},
        {"key length beyond the bytes", join({int32(1), int32(1000), int32(0)}), false, 0},
        {"huge data length", join({int32(1), int32(1), {'a'}, int32(int32Max), {1, 2}}), false, 0},
        {"negative data length", join({int32(1), int32(1), {'a'}, int32(-2), {1, 2}}), false, 0},
        {"data cut short", join({int32(1), int32(1), {'a'}, int32(3), {1, 2}}), false, 0},
        {"second entry cut inside its key", join({int32(2), int32(0), int32(0), int32(4), {'k'}}), false, 0},
        {"negative count", int32(-3), true, 1},
        {"empty entries", join({int32(2), int32(0), int32(0), int32(0), int32(0)}), true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CustomProcessor processor;
        RecordingListener listener;
        processor.addListener(&listener);

        EXPECT_EQ(processor.loadState(streamOf(join({records, customIdentifier, c.customPart}))), c.result);
        // Holds for every row: the records are applied before the custom part is read, and a
        // failure there does not undo them.
        EXPECT_EQ(processor.getParameterValue(TestProcessor::voices), 6.0f);
        EXPECT_EQ(processor.setCalls, c.setCalls);
        EXPECT_EQ(listener.events,
                  c.result ? std::vector<std::string>{"loaded"} : std::vector<std::string>{});
        processor.removeListener(&listener);
    }
}

} // namespace
