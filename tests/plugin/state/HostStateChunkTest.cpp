/*
 * Feeds state chunks to a wrapper as a host would, and checks what reaches the processor. The
 * append functions and makeChunk lay out the bytes by hand, so that reading is tested against the
 * format and not only against the matching writer. The fixture joins one processor and one
 * wrapper: tests change the processor, save or restore through the wrapper, then examine the
 * processor. Before a restore they usually set values or a name unlike those in the chunk, or an
 * ignored chunk could pass for an applied one. The last tests turn arbitrary bytes into preset
 * names and send them through a save and a load.
 */
#include "plugin/state/HostStateChunk.h"
#include "support/WrapperTestSupport.h"

#include "plugin/product/ChoralisWrapper.h"
#include "plugin/state/Utf8Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

// Writes the lowest byte first whatever the machine's own order: 0x00010301 becomes 01 03 01 00.
// Shifting the unsigned value keeps negative numbers well defined.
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
    // Copies the bit pattern and does not convert the number, so NaN and infinity reach the chunk
    // as they are.
    std::memcpy(&bits, &value, sizeof(bits));
    appendInt32(bytes, static_cast<int32_t>(bits));
}

// Adds neither a length nor a terminator; zero bytes inside the text are kept.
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
    // The word at offset 4 has to match the product's code, or the chunk is refused.
    appendInt32(bytes, 0x43485253);
    appendInt32(bytes, 0x00010301);
    // The count stands at offset 12, where the corruption test overwrites it. Each record behind
    // it takes 8 bytes, an index and a value.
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
    // The length counts bytes, not characters: "Air" gives 03 00 00 00 and three bytes, but a name
    // with an accented letter counts that letter as two or more.
    appendInt32(length, static_cast<int32_t>(name.size()));
    return std::string(length.begin(), length.end()) + name;
}

/** Values unlike the test product's defaults: Level, Voices, (slot 2), Enabled, Rate, Depth. */
const std::vector<std::pair<int32_t, float>> otherValues{{0, -6.5f}, {1, 2.0f},  {2, 0.0f},
                                                         {3, 0.0f},  {4, 3.25f}, {5, 75.0f}};

class HostStateChunkTest : public ::testing::Test
{
protected:
    // The wrapper is given the same processor the tests hold, so changes made on either side are
    // visible to the other.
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

    // The order of these members matters: the environment is set up before the processor and the
    // wrapper, and torn down after both.
    WrapperEnvironment environment;
    std::shared_ptr<PresetTestProduct> processor;
    TestWrapper wrapper;
};

TEST_F(HostStateChunkTest, RoundTripsParametersAndANonAsciiPresetName)
{
    const juce::String name =
        juce::String::fromUTF8("Ch\xc5\x93ur \xe2\x80\x93 \xc3\x84rger \xe5\x90\x88\xe5\x94\xb1");
    // The third value belongs to slot 2, which carries 0 throughout these tests.
    processor->setValues({-12.5f, 6.0f, 0.0f, 0.0f, 7.25f, 33.3f});
    processor->setCurrentPresetName(name);
    const juce::MemoryBlock chunk = save();

    auto other = std::make_shared<PresetTestProduct>();
    TestWrapper otherWrapper(other);
    // Attached after the wrapper is built, so that it records only what the restore causes.
    EventRecorder recorder(*other);
    otherWrapper.setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));

    EXPECT_EQ(other->values(), processor->values());
    EXPECT_EQ(other->getCurrentPresetName(), name);
    // A restore is announced as a whole: one event for the name, one for the load, and none for
    // single parameters.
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
    // Content already in the block has to be replaced. Were the state appended, the comparison
    // below would fail by these seven bytes.
    programState.append("garbage", 7);
    product.getCurrentProgramStateInformation(programState);

    EXPECT_EQ(state, programState);
    // Header of three 4-byte words, then a state block of 252 bytes (a 4-byte count leaves 248,
    // which is 31 records of 8), then the 8-byte tag, the 4-byte length and the five letters of
    // "Reset". That makes 281 bytes in all.
    ASSERT_EQ(state.getSize(), 4u + 4u + 4u + 252u + 8u + 4u + 5u);
    const auto* bytes = static_cast<const unsigned char*>(state.getData());
    const Bytes header(bytes, bytes + 12);
    EXPECT_EQ(header, (Bytes{0x4b, 0x4c, 0x45, 0x56, 0x53, 0x52, 0x48, 0x43, 0x01, 0x03, 0x01, 0x00}));
    // The name record starts behind the header and the state block, at 12 + 252 = 264.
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
    // A legacy record has no length: its name runs to the first zero byte or to the end of the
    // chunk, and the Latin-1 byte e9 becomes c3 a9. The newer record gives its length, so "tail"
    // behind "Air" is ignored. With an unknown tag or none, the parameters still apply and the
    // name stays. Texts with a zero byte need their size spelled out, or std::string would stop
    // there.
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
        // Puts values and name back first, so that no case passes on the result of the one before.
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
    // Replaces the count of a chunk that holds one record. A count of 2 asks for 16 bytes where 8
    // remain, and the largest one would overflow 32 bits when multiplied by the record size.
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
    // Changes the lowest byte of the code, which is 53 in a valid header, and leaves all else
    // intact.
    otherCode[4] = 0x54;

    // Puts the bad value into the fifth record. The four good ones before it must not be applied
    // either, so all values have to be checked before the first is set.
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
    // In the name cases the parameters are in order, yet they must not apply: a bad name refuses
    // the whole chunk. The four ff bytes read as length -1, and "\x10\0\0\0abc" announces 16 bytes
    // where three follow. The UTF-8 cases cover forms the standard forbids: overlong, surrogate,
    // too large and cut short. A zero byte, which ends a legacy name, is an error in a record with
    // a length.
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
        {"an overlong '/'", makeChunk(otherValues, velk::HostStateChunk::PresetNameTag,
                                      lengthAndName("A\xc0\xaf"
                                                    "B"))},
        {"an overlong three-byte form",
         makeChunk(otherValues, velk::HostStateChunk::PresetNameTag, lengthAndName("\xe0\x80\xaf"))},
        {"a surrogate",
         makeChunk(otherValues, velk::HostStateChunk::PresetNameTag, lengthAndName("\xed\xa0\x80"))},
        {"beyond U+10FFFF",
         makeChunk(otherValues, velk::HostStateChunk::PresetNameTag, lengthAndName("\xf4\x90\x80\x80"))},
        {"a four-byte form cut short",
         makeChunk(otherValues, velk::HostStateChunk::PresetNameTag, lengthAndName("x\xf0\x9f\x8e"))},
        {"zero byte in the name",
         makeChunk(otherValues, velk::HostStateChunk::PresetNameTag, lengthAndName(std::string("A\0B", 3)))},
    };

    processor->setCurrentPresetName("Mine");
    const std::vector<float> before = processor->values();
    // Attached after the name was set, so the list stays empty unless a refused chunk raises an
    // event.
    EventRecorder recorder(*processor);
    for (const Case& c : cases)
    {
        restore(c.chunk);
        EXPECT_EQ(processor->values(), before) << c.description;
        EXPECT_EQ(processor->getCurrentPresetName(), "Mine") << c.description;
    }
    EXPECT_TRUE(recorder.events.empty());
    // A null pointer with a positive size must be turned away before anything is read.
    wrapper.setStateInformation(nullptr, 100);
    EXPECT_EQ(processor->values(), before);
}

TEST_F(HostStateChunkTest, AChunkCutAnywhereIsRefusedOrReadAsFarAsItIsWhole)
{
    processor->setValues({-6.5f, 2.0f, 0.0f, 0.0f, 3.25f, 75.0f});
    processor->setCurrentPresetName("Wide");
    const juce::MemoryBlock whole = save();
    const auto* bytes = static_cast<const unsigned char*>(whole.getData());
    // Header 12, count 4 and six records of 8 bytes put the end of the state block at 64. Tag,
    // length and "Wide" bring the whole chunk to 80.
    const size_t stateEnd = 12 + 4 + 6 * 8;
    ASSERT_EQ(whole.getSize(), stateEnd + 8 + 4 + 4);

    const std::vector<float> saved = processor->values();
    // Runs through each length from 0 to the full 80. At 70 only six bytes of the tag are there,
    // so the values apply without a name; at 75 the tag is whole but its length is not, and
    // nothing applies.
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

    // The fixed seed repeats the same damage in each run, so the round printed on failure can be
    // reproduced.
    juce::Random random(20240611);
    for (int round = 0; round < 3000; ++round)
    {
        Bytes chunk(original, original + whole.getSize());
        // Overwrites one to four bytes. Positions may repeat, and a new byte may equal the old
        // one, so a chunk can also stay intact.
        const int changes = 1 + random.nextInt(4);
        for (int i = 0; i < changes; ++i)
            chunk[static_cast<size_t>(random.nextInt(static_cast<int>(chunk.size())))] =
                static_cast<unsigned char>(random.nextInt(256));
        // About half of the chunks are also cut, to any length from zero up to the full size.
        if (random.nextBool())
            chunk.resize(static_cast<size_t>(random.nextInt(static_cast<int>(chunk.size()) + 1)));

        processor->resetToDefaults();
        processor->setCurrentPresetName("Reset");
        restore(chunk);
        // Damage to a value's bytes can still give an acceptable number, so the result cannot be
        // compared with the saved values. What has to hold for each parameter is that it is finite
        // and within its range.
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

/** Saves the product's state, reads it into a fresh instance and expects that instance to hold the
    same parameters and preset name and to save the very same bytes. */
void expectFreshInstanceReadsItBack(TestWrapper& source, PresetTestProduct& product)
{
    // The caller has to pass the wrapper that belongs to `product`; the chunk comes from one and
    // the expected values from the other.
    juce::MemoryBlock chunk;
    source.getStateInformation(chunk);
    auto other = std::make_shared<PresetTestProduct>();
    TestWrapper otherWrapper(other);
    // Differs from the expected name, so a match can only come from the chunk.
    other->setCurrentPresetName("Before");
    otherWrapper.setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
    EXPECT_EQ(other->getCurrentPresetName(), product.getCurrentPresetName());
    EXPECT_EQ(other->values(), product.values());
    juce::MemoryBlock again;
    otherWrapper.getStateInformation(again);
    // Comparing the bytes as well catches differences that the values and the name alone would not
    // show.
    EXPECT_EQ(again, chunk);
}

/** Writes a preset file (which sets the test product's Depth) under a name of any bytes. */
void writePreset(const juce::File& folder, const std::string& fileName)
{
    folder.createDirectory();
    // The stream hands the name's bytes to the system as they are, which allows file names that
    // are not valid UTF-8.
    std::ofstream(folder.getFullPathName().toStdString() + "/" + fileName)
        << "<Preset><ParameterSettings><Parameter id=\"5\" value=\"42\"/></ParameterSettings></Preset>";
}

TEST_F(HostStateChunkTest, PresetsOfOddFileNamesGiveStatesThatLoadBack)
{
    struct Case
    {
        const char* description;
        std::string fileName;
        const char* name; // the preset's name (UTF-8), or null when the file cannot be listed
    };
    // A file name that is valid UTF-8 is taken as such. Any other is read byte by byte as Latin-1,
    // so ff fe becomes c3 bf c3 be and the three bytes of a surrogate become three characters. The
    // ending counts in any letter case, and a leading dot does not hide a file. Names with the
    // overlong form c0 af cannot be listed.
    const Case cases[] = {
        {"Latin-1", "Caf\xe9 Chorus.xml", "Caf\xc3\xa9 Chorus"},
        {"UTF-8", "Ch\xc5\x93ur \xe5\x90\x88.xml", "Ch\xc5\x93ur \xe5\x90\x88"},
        {"a surrogate", "s\xed\xa0\x80.xml", "s\xc3\xad\xc2\xa0\xc2\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80z.xml", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80z"},
        {"lone lead bytes", "\xff\xfe.XML", "\xc3\xbf\xc3\xbe"},
        {"control characters", "tab\there\x01.xml", "tab\there\x01"},
        {"a dot first", ".hidden.xml", ".hidden"},
        {"an overlong '/'",
         "a\xc0\xaf"
         "b.xml",
         nullptr},
        {"many overlong forms", std::string(60, '\xc0') + ".xml", nullptr},
    };
    const juce::File folder = processor->getUserPresetFolder();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        std::string fileName = cases[i].fileName;
        // The table can fill a string with one repeated byte only. Setting each odd position to af
        // makes 30 pairs of c0 af.
        if (cases[i].description == std::string("many overlong forms"))
            for (size_t b = 1; b < 60; b += 2)
                fileName[b] = '\xaf';
        writePreset(folder, fileName);
    }
    // One rebuild after all files are written; the rows stay fixed for the loop below.
    processor->rebuildPresetTree(nullptr);

    int listed = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        if (c.name == nullptr)
            continue;
        ++listed;
        const juce::String name = juce::String::fromUTF8(c.name);
        // Row 0 is "Reset" and no file. The search makes no assumption about the order in which
        // presets are listed.
        int row = 1;
        while (row < processor->getNumPresets() && processor->getPresetName(row) != name)
            ++row;
        ASSERT_LT(row, processor->getNumPresets());

        processor->loadPreset(row);
        EXPECT_EQ(processor->getCurrentPresetIndex(), row) << "the preset loads";
        EXPECT_EQ(processor->getCurrentPresetName(), name);
        expectFreshInstanceReadsItBack(wrapper, *processor);
    }
    // "Reset" plus the seven names that can be listed. The two others must not add a row, not even
    // under a changed name.
    EXPECT_EQ(processor->getNumPresets(), 1 + listed);
}

TEST_F(HostStateChunkTest, AnyBytesAsAPresetNameGiveStatesThatLoadBack)
{
    // The engine's sequence is laid down by the C++ standard, so a fixed seed gives the same bytes
    // with any library.
    std::mt19937 random(3);
    const auto randomBytes = [&random]
    {
        std::string bytes(1 + random() % 24, ' ');
        // A zero byte would end the name early, and '/' would separate folders in a file name;
        // both are drawn again.
        for (char& byte : bytes)
            do
                byte = static_cast<char>(random() % 256);
            while (byte == '\0' || byte == '/');
        return bytes;
    };

    // Names that reach the preset manager as text: from a host, a preset document or the editor.
    for (int round = 0; round < 300; ++round)
    {
        const std::string bytes = randomBytes();
        // Built past fromUTF8, which asserts on the invalid forms this test means to pass on.
        processor->setCurrentPresetName(juce::String(juce::CharPointer_UTF8(bytes.data()),
                                                     juce::CharPointer_UTF8(bytes.data() + bytes.size())));
        // The processor may hold something other than the bytes it was given, so the checks start
        // from the name it reports.
        const juce::String name = processor->getCurrentPresetName();
        ASSERT_TRUE(velk::Utf8Text::isValid(name.toRawUTF8(), std::strlen(name.toRawUTF8()))) << round;
        expectFreshInstanceReadsItBack(wrapper, *processor);
    }

    // Names from preset files: the name is the file name's bytes read as Utf8Text::decode reads
    // them. Half of the names are valid UTF-8 (any code point but '/'); every valid name is listed,
    // of the others only names the framework's text cannot hold are left out.
    const juce::File folder = processor->getUserPresetFolder();
    std::vector<std::string> names;
    size_t validNames = 0;
    for (int file = 0; file < 100; ++file)
    {
        // The number keeps the names distinct and leads from a listed preset back to its source:
        // 1000 to 1099, always four digits.
        std::string name = std::to_string(1000 + file);
        if (file % 2 == 0)
        {
            name += randomBytes();
        }
        else
        {
            for (int character = 0; character < 8; ++character)
            {
                juce::juce_wchar codePoint = 0;
                // Surrogates are drawn again because they have no valid UTF-8 form.
                do
                    codePoint = static_cast<juce::juce_wchar>(1 + random() % 0x10ffff);
                while (codePoint == '/' || (codePoint >= 0xd800 && codePoint <= 0xdfff));
                // Eight characters of up to four bytes, the number and ".xml" make at most 40
                // bytes, well within the usual limit of 255 for a file name.
                name += juce::String::charToString(codePoint).toStdString();
            }
        }
        // Tested by content and not by the half it came from, since random bytes can happen to be
        // valid UTF-8.
        if (velk::Utf8Text::isValid(name.data(), name.size()))
            ++validNames;
        names.push_back(name);
        writePreset(folder, name + ".xml");
    }
    processor->rebuildPresetTree(nullptr);
    size_t validListed = 0;
    // Starts behind "Reset", which has no source in `names`.
    for (int row = 1; row < processor->getNumPresets(); ++row)
    {
        SCOPED_TRACE(row);
        processor->loadPreset(row);
        ASSERT_EQ(processor->getCurrentPresetIndex(), row);
        // The first four characters are ASCII digits, which come out the same whether the name is
        // read as UTF-8 or as Latin-1.
        const std::string number = processor->getCurrentPresetName().substring(0, 4).toStdString();
        // "1042" leads to index 42. A preset that is none of these files would make stoul or at()
        // throw and fail the test.
        const std::string& source = names.at(static_cast<size_t>(std::stoul(number) - 1000));
        EXPECT_EQ(processor->getCurrentPresetName(), velk::Utf8Text::decode(source.data(), source.size()));
        if (velk::Utf8Text::isValid(source.data(), source.size()))
            ++validListed;
        expectFreshInstanceReadsItBack(wrapper, *processor);
    }
    // Compares only the valid names. Invalid ones may be left out of the list, so their number is
    // not fixed here.
    EXPECT_EQ(validListed, validNames);
}

} // namespace
