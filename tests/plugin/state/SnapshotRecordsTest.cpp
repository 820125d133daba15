/*
 * Checks that a snapshot's custom entries and its name survive being written to one stream and
 * read back, and that damaged records are turned away. One test source passes its entries to the
 * writer, the resulting bytes go into a fresh stream, and a second instance takes what the reader
 * hands over. The name lies right behind the custom part, so the two are read in the order they
 * were written.
 */
#include "plugin/state/SnapshotRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using velk::SnapshotRecords;
using velk::audio::CustomDataEntry;

class Entries : public velk::audio::BaseCustomData
{
public:
    void getCustomData(std::vector<CustomDataEntry>& out) override { out = entries; }
    void setCustomData(const std::vector<CustomDataEntry>& in) override
    {
        entries = in;
        // Counts the calls, since an empty list alone could not tell a refused record from one
        // that handed over no entries.
        ++handOvers;
    }

    /** The entries as "key:bytes" texts. */
    std::vector<std::string> describe() const
    {
        std::vector<std::string> texts;
        for (const CustomDataEntry& entry : entries)
        {
            const juce::MemoryBlock bytes = SnapshotRecords::contentOf(entry.data.get());
            texts.push_back(entry.key + ":" + bytes.toString().toStdString());
        }
        return texts;
    }

    std::vector<CustomDataEntry> entries;
    int handOvers = 0;
};

constexpr int64_t tag = 0x1122334455667788;

/** A custom part of two entries (one without data) followed by the name record "Név". */
juce::MemoryBlock writeRecords()
{
    Entries source;
    source.entries = {{"Curve", SnapshotRecords::streamOf("abc", 3)}, {"Empty", nullptr}};
    velk::files::MemoryStream stream;
    SnapshotRecords::writeCustomData(stream, source);
    SnapshotRecords::writeName(stream, tag, juce::String::fromUTF8("N\xc3\xa9v"));
    return SnapshotRecords::contentOf(&stream);
}

TEST(SnapshotRecords, CustomPartAndNameRoundTrip)
{
    const juce::MemoryBlock bytes = writeRecords();
    // count, "Curve" + 3 bytes, "Empty" + 0 bytes, tag, name length, 4 UTF-8 bytes
    EXPECT_EQ(bytes.getSize(), 4u + (4 + 5 + 4 + 3) + (4 + 5 + 4) + 8 + 4 + 4);

    const auto stream = SnapshotRecords::streamOf(bytes.getData(), bytes.getSize());
    Entries target;
    // Has to leave the position right behind the custom part, because readName looks for its tag
    // where the stream stands.
    SnapshotRecords::readCustomData(*stream, target);
    EXPECT_EQ(target.handOvers, 1);
    EXPECT_EQ(target.describe(), (std::vector<std::string>{"Curve:abc", "Empty:"}));
    EXPECT_EQ(SnapshotRecords::readName(*stream, tag), juce::String::fromUTF8("N\xc3\xa9v"));
}

TEST(SnapshotRecords, ACutOrForeignRecordHandsNothingOver)
{
    const juce::MemoryBlock bytes = writeRecords();
    // Cut inside the custom part: nothing is handed over.
    for (const size_t size : {size_t{2}, size_t{10}, size_t{20}})
    {
        // 2 bytes end inside the count, 10 end two letters into "Curve", and 20 end exactly after
        // the first entry, while the count still promises a second.
        const auto stream = SnapshotRecords::streamOf(bytes.getData(), size);
        Entries target;
        SnapshotRecords::readCustomData(*stream, target);
        EXPECT_EQ(target.handOvers, 0) << size;
    }

    // Another tag leaves the stream where it was; a name cut short gives nothing.
    const size_t nameStart = bytes.getSize() - 16;
    const auto stream = SnapshotRecords::streamOf(bytes.getData(), bytes.getSize());
    // The name record takes 8 + 4 + 4 bytes, so it starts at 49 - 16 = 33.
    ASSERT_TRUE(stream->seek(static_cast<int64_t>(nameStart)));
    EXPECT_EQ(SnapshotRecords::readName(*stream, tag + 1), std::nullopt);
    EXPECT_EQ(stream->getPosition(), static_cast<int64_t>(nameStart));
    const auto cut = SnapshotRecords::streamOf(bytes.getData(), bytes.getSize() - 1);
    ASSERT_TRUE(cut->seek(static_cast<int64_t>(nameStart)));
    // The length still announces 4 bytes, but only 3 follow.
    EXPECT_EQ(SnapshotRecords::readName(*cut, tag), std::nullopt);
}

} // namespace
