/*
 * Checks the table of speaker types and the channel format built on it. A format keeps one type
 * number per channel, a matching list of pointers to descriptions, and a sample rate. The tests
 * change it through default layouts, single type changes and rebuilds, then read the types and the
 * short names separately, so a list that falls out of step with the other shows up. Pointer
 * comparisons tell whether a description was kept, shared or built anew. The last test switches
 * the language between two builds to show when names are translated.
 */
#include "engine/processors/ChannelFormat.h"
#include "engine/processors/SpeakerDescription.h"

#include "engine/core/TranslationFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using velk::audio::ChannelFormat;
using velk::audio::SpeakerDescription;

// Goes through the description pointers instead of the type numbers, so a comparison with its
// result notices a type that changed without its description. Each pointer is dereferenced
// unchecked, so every channel must have a description.
std::vector<std::string> shortNames(const ChannelFormat& format)
{
    std::vector<std::string> names;
    for (const auto& description : format.getSpeakerDescriptions())
        names.push_back(description->shortName);
    return names;
}

TEST(SpeakerDescription, DescribesEverySpeakerType)
{
    struct Case
    {
        int type;
        const char* shortName;
        const char* name;
        float x, y, z, bandLimit;
    };
    // The table shows the axes: x runs from -1 on the left to 1 on the right, y from 1 in front to
    // -1 behind, and z is 1 for the top speakers. A band limit of -1 stands on every row but type
    // 5, which has 120. The last four rows lie outside 1 to 21 and share the undefined
    // description.
    const Case cases[] = {
        {1, "M", "Mono", 0, 1, 0, -1},
        {2, "L", "Left", -1, 1, 0, -1},
        {3, "R", "Right", 1, 1, 0, -1},
        {4, "C", "Center", 0, 1, 0, -1},
        {5, "LFE", "Low frequency effects", 0, -1, 0, 120},
        {6, "LS", "Left surround", -1, -1, 0, -1},
        {7, "RS", "Right surround", 1, -1, 0, -1},
        {8, "LC", "Left of center", -0.5f, 1, 0, -1},
        {9, "RC", "Right of center", 0.5f, 1, 0, -1},
        {10, "S", "Surround", 0, -1, 0, -1},
        {11, "SL", "Side left", -1, 0, 0, -1},
        {12, "SR", "Side right", 1, 0, 0, -1},
        {13, "TM", "Top middle", 0, 0, 1, -1},
        {14, "TFL", "Top front left", -1, 1, 1, -1},
        {15, "TFC", "Top front center", 0, 1, 1, -1},
        {16, "TFR", "Top front right", 1, 1, 1, -1},
        {17, "TRL", "Top rear left", -1, -1, 1, -1},
        {18, "TRC", "Top rear center", 0, -1, 1, -1},
        {19, "TRR", "Top rear right", 1, -1, 1, -1},
        {20, "TSL", "Top side left", -1, 0, 1, -1},
        {21, "TSR", "Top side right", 1, 0, 1, -1},
        {0, "N/A", "Undefined", 0, 0, 0, -1},
        {22, "N/A", "Undefined", 0, 0, 0, -1},
        {-1, "N/A", "Undefined", 0, 0, 0, -1},
        {std::numeric_limits<int>::min(), "N/A", "Undefined", 0, 0, 0, -1},
    };
    for (const auto& c : cases)
    {
        const SpeakerDescription description(c.type);
        // The given number is kept even when it is unknown: type 22 is described as "N/A" but
        // still reports 22, not 0.
        EXPECT_EQ(description.type, c.type);
        EXPECT_EQ(description.shortName, c.shortName) << c.type;
        EXPECT_EQ(description.name, c.name) << c.type;
        EXPECT_EQ(description.x, c.x) << c.type;
        EXPECT_EQ(description.y, c.y) << c.type;
        EXPECT_EQ(description.z, c.z) << c.type;
        EXPECT_EQ(description.bandLimit, c.bandLimit) << c.type;
    }
}

TEST(ChannelFormat, StartsEmptyWithoutRate)
{
    const ChannelFormat format;
    EXPECT_EQ(format.getNumChannels(), 0);
    EXPECT_TRUE(format.getSpeakerDescriptions().empty());
    EXPECT_EQ(format.getSampleRate(), 0.0);
}

TEST(ChannelFormat, DefaultLayoutsOnAnEmptyFormat)
{
    struct Case
    {
        int channels;
        std::vector<int> types;
        std::vector<std::string> shortNames;
    };
    const std::string na = "N/A";
    // Channels follow the order of the list, so the index matters as well as the set. In the
    // layouts for 6, 8 and 10 channels "LFE" sits at index 3, which moves the surrounds back by
    // one compared with 5, 7 and 9. Counts above ten have no layout, and a new format then gets
    // type 0 on each channel.
    const Case cases[] = {
        {0, {}, {}},
        {1, {1}, {"M"}},
        {2, {2, 3}, {"L", "R"}},
        {3, {2, 3, 4}, {"L", "R", "C"}},
        {4, {2, 3, 6, 7}, {"L", "R", "LS", "RS"}},
        {5, {2, 3, 4, 6, 7}, {"L", "R", "C", "LS", "RS"}},
        {6, {2, 3, 4, 5, 6, 7}, {"L", "R", "C", "LFE", "LS", "RS"}},
        {7, {2, 3, 4, 6, 7, 11, 12}, {"L", "R", "C", "LS", "RS", "SL", "SR"}},
        {8, {2, 3, 4, 5, 6, 7, 11, 12}, {"L", "R", "C", "LFE", "LS", "RS", "SL", "SR"}},
        {9, {2, 3, 4, 6, 7, 11, 12, 20, 21}, {"L", "R", "C", "LS", "RS", "SL", "SR", "TSL", "TSR"}},
        {10,
         {2, 3, 4, 5, 6, 7, 11, 12, 20, 21},
         {"L", "R", "C", "LFE", "LS", "RS", "SL", "SR", "TSL", "TSR"}},
        {11, std::vector<int>(11, 0), std::vector<std::string>(11, na)},
        {14, std::vector<int>(14, 0), std::vector<std::string>(14, na)},
    };
    for (const auto& c : cases)
    {
        // Each row needs a new format. Above ten channels the existing types are kept, so a format
        // reused from the row with 10 channels would show those types in the row with 11.
        ChannelFormat format;
        format.setDefaultLayout(c.channels);
        EXPECT_EQ(format.getNumChannels(), c.channels);
        EXPECT_EQ(format.getSpeakerTypes(), c.types) << c.channels << " channels";
        EXPECT_EQ(shortNames(format), c.shortNames) << c.channels << " channels";
    }
}

TEST(ChannelFormat, DefaultLayoutResizesAnExistingFormat)
{
    ChannelFormat format;
    format.setDefaultLayout(6);
    // Shrinking from 6 to 2 drops the last four channels together with their descriptions, so both
    // lists must end up with two entries.
    format.setDefaultLayout(2);
    EXPECT_EQ(format.getSpeakerTypes(), (std::vector<int>{2, 3}));
    EXPECT_EQ(shortNames(format), (std::vector<std::string>{"L", "R"}));

    // Beyond ten channels there are no defaults: kept channels keep their types, new ones are 0.
    format.setDefaultLayout(12);
    std::vector<int> expected(12, 0);
    expected[0] = 2;
    expected[1] = 3;
    EXPECT_EQ(format.getSpeakerTypes(), expected);
    // Stops the test on a wrong size, because the loop below indexes up to channel 11.
    ASSERT_EQ(format.getSpeakerDescriptions().size(), 12u);
    for (size_t channel = 2; channel < 12; ++channel)
    {
        EXPECT_EQ(format.getSpeakerDescriptions()[channel]->shortName, "N/A");
        EXPECT_EQ(format.getSpeakerDescriptions()[channel]->name, "Undefined");
    }

    // A type set by hand does not hold the channel in place: a layout of 0 still empties both
    // lists.
    format.setSpeakerType(0, 8);
    format.setDefaultLayout(0);
    EXPECT_EQ(format.getNumChannels(), 0);
    EXPECT_TRUE(format.getSpeakerDescriptions().empty());
}

TEST(ChannelFormat, SetSpeakerTypeReplacesOneDescription)
{
    ChannelFormat format;
    format.setDefaultLayout(2);
    // Keeps the pointer itself, so that the last check can tell the same object from a new one
    // with equal text.
    const auto left = format.getSpeakerDescriptions()[0];

    format.setSpeakerType(1, 5);
    EXPECT_EQ(format.getSpeakerTypes(), (std::vector<int>{2, 5}));
    EXPECT_EQ(format.getSpeakerDescriptions()[1]->shortName, "LFE");
    EXPECT_EQ(format.getSpeakerDescriptions()[1]->bandLimit, 120.0f);
    EXPECT_EQ(format.getSpeakerDescriptions()[0], left);
}

TEST(ChannelFormat, SetSpeakerTypeRefusesAChannelOutsideTheFormat)
{
    ChannelFormat format;
    // An empty format has no valid channel, so even index 0 is refused.
    EXPECT_THROW(format.setSpeakerType(0, 1), std::out_of_range);

    format.setDefaultLayout(2);
    // Index 2 is the first one past the end of a stereo format, and the negative values must not
    // wrap round to a valid index.
    for (const int channel : {-1, 2, 100, std::numeric_limits<int>::min()})
        EXPECT_THROW(format.setSpeakerType(channel, 5), std::out_of_range) << channel;
    EXPECT_EQ(format.getSpeakerTypes(), (std::vector<int>{2, 3}));
    EXPECT_EQ(shortNames(format), (std::vector<std::string>{"L", "R"}));

    // A negative channel count is refused before anything changes, so the stereo layout from above
    // is still there.
    EXPECT_THROW(format.setDefaultLayout(-1), std::out_of_range);
    EXPECT_EQ(format.getSpeakerTypes(), (std::vector<int>{2, 3}));
}

TEST(ChannelFormat, CopiesShareDescriptionsUntilChanged)
{
    ChannelFormat original;
    original.setDefaultLayout(2);
    original.setSampleRate(48000.0);

    ChannelFormat copy = original;
    EXPECT_EQ(copy.getSampleRate(), 48000.0);
    // The elements are pointers, so equal lists mean that both formats refer to the same
    // description objects.
    EXPECT_EQ(copy.getSpeakerDescriptions(), original.getSpeakerDescriptions());

    // The change must put a new description in the copy's slot and leave the shared object alone;
    // otherwise the original would show "M" on its first channel too.
    copy.setSpeakerType(0, 1);
    EXPECT_EQ(original.getSpeakerTypes(), (std::vector<int>{2, 3}));
    EXPECT_EQ(shortNames(original), (std::vector<std::string>{"L", "R"}));
    EXPECT_EQ(shortNames(copy), (std::vector<std::string>{"M", "R"}));
    EXPECT_EQ(copy.getSpeakerDescriptions()[1], original.getSpeakerDescriptions()[1]);

    // A rebuild replaces every description, including those whose type did not change. Channel 1
    // still reads "R" but no longer shares its object with the original.
    copy.updateSpeakerDescriptions();
    EXPECT_EQ(shortNames(copy), (std::vector<std::string>{"M", "R"}));
    EXPECT_NE(copy.getSpeakerDescriptions()[1], original.getSpeakerDescriptions()[1]);
}

TEST(ChannelFormat, EqualityComparesRateAndTypesOnly)
{
    const auto make = [](std::vector<int> types, double rate)
    {
        ChannelFormat format;
        // The size has to be set first, since setSpeakerType throws for a channel that does not
        // exist yet. The loop then overwrites each default type.
        format.setDefaultLayout(static_cast<int>(types.size()));
        for (size_t channel = 0; channel < types.size(); ++channel)
            format.setSpeakerType(static_cast<int>(channel), types[channel]);
        format.setSampleRate(rate);
        return format;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        ChannelFormat a;
        ChannelFormat b;
        bool equal;
    };
    // The order of the types counts, as {2, 3} and {3, 2} differ, and so does the length, even if
    // the extra channel has type 0. A NaN rate equals nothing, so two formats that both have one
    // are unequal despite equal types.
    const Case cases[] = {
        {make({2, 3}, 44100.0), make({2, 3}, 44100.0), true},
        {ChannelFormat(), ChannelFormat(), true},
        {make({2, 3}, 44100.0), make({2, 3}, 48000.0), false},
        {make({2, 3}, 44100.0), make({3, 2}, 44100.0), false},
        {make({2, 3}, 44100.0), make({2, 3, 0}, 44100.0), false},
        {make({1}, nan), make({1}, nan), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(cases[i].a == cases[i].b, cases[i].equal) << "case " << i;
        EXPECT_EQ(cases[i].a != cases[i].b, !cases[i].equal) << "case " << i;
    }

    // Descriptions are not compared: the same types with newly built descriptions are equal.
    ChannelFormat rebuilt = make({2, 3}, 44100.0);
    rebuilt.updateSpeakerDescriptions();
    EXPECT_TRUE(rebuilt == make({2, 3}, 44100.0));
}

using ChannelFormatTranslation = TranslationFixture;

TEST_F(ChannelFormatTranslation, NamesAreTranslatedWhenDescriptionsAreBuilt)
{
    // Built before the translation is installed, so its names are stored in English and stay so.
    ChannelFormat before;
    before.setDefaultLayout(2);

    installGerman();
    ChannelFormat after;
    after.setDefaultLayout(2);

    EXPECT_EQ(after.getSpeakerDescriptions()[0]->name, "Links");
    EXPECT_EQ(after.getSpeakerDescriptions()[0]->shortName, "L");
    // "Right" comes out unchanged after the switch, which shows that a name without a translation
    // falls back to the English text.
    EXPECT_EQ(after.getSpeakerDescriptions()[1]->name, "Right");
    EXPECT_EQ(before.getSpeakerDescriptions()[0]->name, "Left");

    // Only the replaced channel picks up the current language. One format can therefore hold names
    // in two languages until all its descriptions are rebuilt.
    before.setSpeakerType(1, 2);
    EXPECT_EQ(before.getSpeakerDescriptions()[1]->name, "Links");
}

} // namespace
