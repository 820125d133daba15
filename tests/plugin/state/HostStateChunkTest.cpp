#include "plugin/state/HostStateChunk.h"
#include "support/WrapperTestSupport.h"

#include "plugin/product/ChoralisWrapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

void appendInt32(Bytes& bytes, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<unsigned char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xffu));
}

void appendInt64(Bytes& bytes, int64_t value)
{
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<unsigned char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xffu));
}

void appendFloat(Bytes& bytes, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    appendInt32(bytes, static_cast<int32_t>(bits));
}

void appendText(Bytes& bytes, const std::string& text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
}

/** The test product's state chunk by hand: header, state block with the given records and, unless
    the tag is 0, a name record. */
Bytes makeChunk(const std::vector<std::pair<int32_t, float>>& records, int64_t tag = 0,
                const std::string& nameRecord = {})
{
    Bytes bytes;
    appendInt32(bytes, velk::HostStateChunk::magic);
    appendInt32(bytes, 0x43485253);
    appendInt32(bytes, 0x00010301);
    appendInt32(bytes, static_cast<int32_t>(records.size()));
    for (const auto& [index, value] : records)
    {
        appendInt32(bytes, index);
        appendFloat(bytes, value);
    }
    if (tag != 0)
    {
        appendInt64(bytes, tag);
        appendText(bytes, nameRecord);
    }
    return bytes;
}

/** A name record's length and UTF-8 bytes. */
std::string lengthAndName(const std::string& name)
{
    Bytes length;
    appendInt32(length, static_cast<int32_t>(name.size()));
    return std::string(length.begin(), length.end()) + name;
}

/** Values unlike the test product's defaults: Level, Voices, (slot 2), Enabled, Rate, Depth. */
const std::vector<std::pair<int32_t, float>> otherValues{{0, -6.5f}, {1, 2.0f},  {2, 0.0f},
                                                         {3, 0.0f},  {4, 3.25f}, {5, 75.0f}};

class HostStateChunkTest : public ::testing::Test
{
protected:
    HostStateChunkTest()
        : processor(std::make_shared<PresetTestProduct>())
        , wrapper(processor)
    {
    }

    void restore(const Bytes& bytes)
    {
        wrapper.setStateInformation(bytes.data(), static_cast<int>(bytes.size()));
    }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        wrapper.getStateInformation(block);
        return block;
    }

    WrapperEnvironment environment;
    std::shared_ptr<PresetTestProduct> processor;
    TestWrapper wrapper;
};

TEST_F(HostStateChunkTest, RoundTripsParametersAndANonAsciiPresetName)
{
    const juce::String name =
        juce::String::fromUTF8("Ch\xc5\x93ur \xe2\x80\x93 \xc3\x84rger \xe5\x90\x88\xe5\x94\xb1");
    processor->setValues({-12.5f, 6.0f, 0.0f, 0.0f, 7.25f, 33.3f});
    processor->setCurrentPresetName(name);
    const juce::MemoryBlock chunk = save();

    auto other = std::make_shared<PresetTestProduct>();
    TestWrapper otherWrapper(other);
    EventRecorder recorder(*other);
    otherWrapper.setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));

    EXPECT_EQ(other->values(), processor->values());
    EXPECT_EQ(other->getCurrentPresetName(), name);
    EXPECT_EQ(recorder.eventsOfKind("preset"), std::vector<std::string>{"preset " + name.toStdString()});
    EXPECT_EQ(recorder.eventsOfKind("loaded").size(), 1u);
    EXPECT_TRUE(recorder.eventsOfKind("changed").empty());
    // The preset list and the current row stay.
    EXPECT_EQ(other->getCurrentPresetIndex(), 0);
    EXPECT_EQ(other->getPresetName(0), "Reset");
}

TEST_F(HostStateChunkTest, TheProductWritesHeaderStateBlockAndNameRecord)
{
    ChoralisWrapper product(std::make_shared<velk::audio::ChoralisProcessor>());
    juce::MemoryBlock state;
    juce::MemoryBlock programState;
    product.getStateInformation(state);
    programState.append("garbage", 7);
    product.getCurrentProgramStateInformation(programState);

    EXPECT_EQ(state, programState);
    ASSERT_EQ(state.getSize(), 4u + 4u + 4u + 252u + 8u + 4u + 5u);
    const auto* bytes = static_cast<const unsigned char*>(state.getData());
    const Bytes header(bytes, bytes + 12);
    EXPECT_EQ(header, (Bytes{0x4b, 0x4c, 0x45, 0x56, 0x53, 0x52, 0x48, 0x43, 0x01, 0x03, 0x01, 0x00}));
    const Bytes record(bytes + 264, bytes + state.getSize());
    EXPECT_EQ(record,
              (Bytes{0x3f, 0x47, 0x43, 0x09, 0x4a, 0xaf, 0x04, 0x87, 5, 0, 0, 0, 'R', 'e', 's', 'e', 't'}));
}

TEST_F(HostStateChunkTest, ReadsTheLegacyNameRecordAndChunksWithoutAName)
{
    struct Case
    {
        const char* description;
        int64_t tag;
        std::string record;
        const char* name; // the current name afterwards
    };
    const Case cases[] = {
        {"legacy name with a zero byte", velk::HostStateChunk::LegacyPresetNameTag,
         std::string("Lead\0junk", 9), "Lead"},
        {"legacy name up to the end", velk::HostStateChunk::LegacyPresetNameTag, "Pad", "Pad"},
        {"legacy name in Latin-1", velk::HostStateChunk::LegacyPresetNameTag, std::string("Caf\xe9\0", 5),
         "Caf\xc3\xa9"},
        {"no name record", 0, "", "Reset"},
        {"a record of another kind", 0x0102030405060708, "whatever", "Reset"},
        {"a name record and more behind it", velk::HostStateChunk::PresetNameTag,
         lengthAndName("Air") + "tail", "Air"},
    };
    for (const Case& c : cases)
    {
        processor->resetToDefaults();
        processor->setCurrentPresetName("Reset");
        restore(makeChunk(otherValues, c.tag, c.record));
        EXPECT_EQ(processor->values(), (std::vector<float>{-6.5f, 2.0f, 0.0f, 0.0f, 3.25f, 75.0f}))
            << c.description;
        EXPECT_EQ(processor->getCurrentPresetName(), juce::String::fromUTF8(c.name)) << c.description;
    }
}

TEST_F(HostStateChunkTest, ACorruptChunkChangesNothing)
{
    auto withCount = [](int32_t count)
    {
        Bytes chunk = makeChunk({{0, 1.0f}});
        for (size_t i = 0; i < 4; ++i)
            chunk[12 + i] = static_cast<unsigned char>((static_cast<uint32_t>(count) >> (8 * i)) & 0xffu);
        return chunk;
    };
    Bytes wrongMagic = makeChunk(otherValues);
    wrongMagic[0] = 0x4a;
    Bytes otherCode = makeChunk(otherValues);
    otherCode[4] = 0x54;

    auto withValue = [](float value)
    {
        auto values = otherValues;
        values[4].second = value;
        return makeChunk(values);
    };
    struct Case
    {
        const char* description;
        Bytes chunk;
    };
    const Case cases[] = {
        {"empty", {}},
        {"wrong magic", wrongMagic},
        {"another product's code", otherCode},
        {"count beyond the data", withCount(2)},
        {"huge count", withCount(std::numeric_limits<int32_t>::max())},
        {"negative count", withCount(-1)},
        {"most negative count", withCount(std::numeric_limits<int32_t>::min())},
        {"NaN value", withValue(std::numeric_limits<float>::quiet_NaN())},
        {"infinite value", withValue(-std::numeric_limits<float>::infinity())},
        {"negative name length",
         makeChunk(otherValues, velk::HostStateChunk::PresetNameTag, "\xff\xff\xff\xff")},
        {"name length beyond the data",
         makeChunk(otherValues, velk::HostStateChunk::PresetNameTag, std::string("\x10\0\0\0abc", 7))},
        {"huge name length", makeChunk(otherValues, velk::HostStateChunk::PresetNameTag, "\xff\xff\xff\x7f")},
        {"name record without length", makeChunk(otherValues, velk::HostStateChunk::PresetNameTag, "\x03")},
        {"invalid UTF-8",
         makeChunk(otherValues, velk::HostStateChunk::PresetNameTag, lengthAndName("A\xc3("))},
        {"zero byte in the name",
         makeChunk(otherValues, velk::HostStateChunk::PresetNameTag, lengthAndName(std::string("A\0B", 3)))},
    };

    processor->setCurrentPresetName("Mine");
    const std::vector<float> before = processor->values();
    EventRecorder recorder(*processor);
    for (const Case& c : cases)
    {
        restore(c.chunk);
        EXPECT_EQ(processor->values(), before) << c.description;
        EXPECT_EQ(processor->getCurrentPresetName(), "Mine") << c.description;
    }
    EXPECT_TRUE(recorder.events.empty());
    wrapper.setStateInformation(nullptr, 100);
    EXPECT_EQ(processor->values(), before);
}

TEST_F(HostStateChunkTest, AChunkCutAnywhereIsRefusedOrReadAsFarAsItIsWhole)
{
    processor->setValues({-6.5f, 2.0f, 0.0f, 0.0f, 3.25f, 75.0f});
    processor->setCurrentPresetName("Wide");
    const juce::MemoryBlock whole = save();
    const auto* bytes = static_cast<const unsigned char*>(whole.getData());
    const size_t stateEnd = 12 + 4 + 6 * 8;
    ASSERT_EQ(whole.getSize(), stateEnd + 8 + 4 + 4);

    const std::vector<float> saved = processor->values();
    for (size_t length = 0; length <= whole.getSize(); ++length)
    {
        processor->resetToDefaults();
        processor->setCurrentPresetName("Reset");
        restore(Bytes(bytes, bytes + length));

        // Up to the end of the state block nothing applies; a partial tag counts as no record; a
        // partial name record refuses the chunk; the whole chunk applies with its name.
        const bool applies = (length >= stateEnd && length < stateEnd + 8) || length == whole.getSize();
        EXPECT_EQ(processor->values(), applies ? saved : processor->defaults()) << length;
        EXPECT_EQ(processor->getCurrentPresetName(), length == whole.getSize() ? "Wide" : "Reset") << length;
    }
}

TEST_F(HostStateChunkTest, RandomlyDamagedChunksApplyWholeOrNotAtAll)
{
    processor->setValues({-6.5f, 2.0f, 0.0f, 0.0f, 3.25f, 75.0f});
    processor->setCurrentPresetName("Wide");
    const juce::MemoryBlock whole = save();
    const auto* original = static_cast<const unsigned char*>(whole.getData());

    juce::Random random(20240611);
    for (int round = 0; round < 3000; ++round)
    {
        Bytes chunk(original, original + whole.getSize());
        const int changes = 1 + random.nextInt(4);
        for (int i = 0; i < changes; ++i)
            chunk[static_cast<size_t>(random.nextInt(static_cast<int>(chunk.size())))] =
                static_cast<unsigned char>(random.nextInt(256));
        if (random.nextBool())
            chunk.resize(static_cast<size_t>(random.nextInt(static_cast<int>(chunk.size()) + 1)));

        processor->resetToDefaults();
        processor->setCurrentPresetName("Reset");
        restore(chunk);
        for (int index = 0; index < processor->getNumParameters(); ++index)
        {
            float minimum = 0.0f;
            float maximum = 0.0f;
            processor->getParameterRange(index, minimum, maximum);
            const float value = processor->getParameterValue(index);
            ASSERT_TRUE(std::isfinite(value) && value >= minimum && value <= maximum) << round;
        }
    }
}

} // namespace
