/*
 * Pins down the parameter interface of the chorus: its list of descriptors, how requested values
 * are stored and printed, and how the state is saved and loaded. The expected list comes from a
 * shared table whose row order is the parameter index, so a reordered, added or changed parameter
 * shows up here. The state test sends values from one chorus through a memory stream into a second
 * one and compares the two.
 */
#include "engine/chorus/Chorus.h"
#include "engine/files/MemoryStream.h"

#include "engine/chorus/ChorusTestHelpers.h"
#include "support/ChorusParameterRows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using namespace velk::audio;
using namespace velk::audio::chorustest;

TEST(ChorusParameters, TheTableIsTheGoldenList)
{
    Chorus chorus;
    // The chorus and the table must both have 31 entries before the loop, because one index runs
    // through both.
    ASSERT_EQ(chorus.getNumParameters(), 31);
    const auto& table = chorusParameterTable();
    ASSERT_EQ(table.size(), 31u);
    for (int index = 0; index < static_cast<int>(table.size()); ++index)
    {
        const ChorusParameterRow& row = table[static_cast<std::size_t>(index)];
        SCOPED_TRACE(row.id);
        ASSERT_TRUE(chorus.hasParameter(index));
        const auto descriptor = chorus.getParameterDescriptor(index);
        EXPECT_TRUE(descriptor.valid);
        EXPECT_EQ(descriptor.name, row.id);
        EXPECT_EQ(descriptor.unit, row.unit);
        EXPECT_EQ(descriptor.discrete, row.isDiscrete());
        EXPECT_EQ(descriptor.minimum, row.minimum);
        EXPECT_EQ(descriptor.maximum, row.maximum);
        EXPECT_EQ(descriptor.defaultValue, row.defaultValue);
        EXPECT_EQ(descriptor.decimals, row.decimals);
        EXPECT_EQ(descriptor.valueMapping, 0);
        EXPECT_FALSE(descriptor.meta);
        EXPECT_TRUE(descriptor.automatable);
        // A newly built chorus already holds the defaults, without a reset.
        EXPECT_EQ(chorus.getParameterValue(index), row.defaultValue);
    }
    // The valid indices are 0 to 30. Asking for the descriptor of index 31 is allowed and gives
    // one marked as not valid.
    EXPECT_FALSE(chorus.hasParameter(31));
    EXPECT_FALSE(chorus.getParameterDescriptor(31).valid);
    EXPECT_EQ(chorus.getName(), "Choralis");
}

TEST(ChorusParameters, ValuesAreConvertedLimitedAndPrinted)
{
    struct Case
    {
        Index index;
        float request;
        float stored;
        const char* text;
    };
    const Case cases[] = {
        {Index::voiceCount, 3.6f, 4.0f, "4 "},
        {Index::voiceCount, 0.0f, 1.0f, "1 "},
        {Index::voiceCount, 9.0f, 6.0f, "6 "},
        {Index::postBandWidth, 0.0f, 0.01f, "0.01 oct."},
        {Index::postHighPassSlope, 60.0f, 48.0f, "48.0 dB/oct."},
        {Index::dryLevel, -6.04f, -6.04f, "-6.0 dB"},
        {Index::frequencyModulationRate, 2.5f, 2.5f, "2.50 Hz"},
        {Index::enablePeak, 0.7f, 1.0f, "On"},
        {Index::bypassEffect, 0.2f, 0.0f, "Off"},
    };
    for (const auto& testCase : cases)
    {
        // Each case gets its own chorus, so a stored value cannot come from the case before it.
        Chorus chorus;
        const int index = static_cast<int>(testCase.index);
        // Whole-number parameters are rounded (3.6 voices become 4) and requests outside the range
        // stop at its nearest end (0 voices become 1, a slope of 60 becomes 48). A switch is
        // stored as 0 or 1, so 0.7 turns on and 0.2 turns off.
        chorus.setParameterValue(index, testCase.request, nullptr, false);
        EXPECT_FLOAT_EQ(chorus.getParameterValue(index), testCase.stored) << index;
        // Rounding to the printed decimals affects the text only: -6.04 dB stays -6.04 in the
        // parameter but reads "-6.0 dB". The space after a number without a unit is part of the
        // expected text.
        EXPECT_EQ(chorus.getParameterText(index, chorus.getParameterValue(index)), testCase.text) << index;
        chorus.resetParameter(index);
        EXPECT_EQ(chorus.getParameterValue(index), chorus.getParameterDescriptor(index).defaultValue)
            << index;
    }

    // Changes within half a unit of the last decimal are ignored.
    Chorus chorus;
    // The dry level has one decimal, so the threshold is 0.05: 0.04 leaves the 0 in place, while
    // 0.06 further down is taken and kept unrounded. The rate has two decimals and a threshold of
    // 0.005.
    setParameter(chorus, Index::dryLevel, 0.04f);
    setParameter(chorus, Index::frequencyModulationRate, 1.005f);
    EXPECT_EQ(getParameter(chorus, Index::dryLevel), 0.0f);
    EXPECT_EQ(getParameter(chorus, Index::frequencyModulationRate), 1.0f);
    setParameter(chorus, Index::dryLevel, 0.06f);
    EXPECT_FLOAT_EQ(getParameter(chorus, Index::dryLevel), 0.06f);
}

TEST(ChorusParameters, TheStateRestoresEveryParameter)
{
    Chorus source;
    const auto& table = chorusParameterTable();
    for (int index = 0; index < static_cast<int>(table.size()); ++index)
    {
        const ChorusParameterRow& row = table[static_cast<std::size_t>(index)];
        // A value away from the default, inside the range and exact at the row's decimals.
        const float value = row.isDiscrete() ? row.maximum - row.defaultValue + row.minimum
                                             : row.minimum + (row.maximum - row.minimum) * 0.25f;
        // A discrete value is mirrored within its range, so a switch with default 0 is set to 1 -
        // 0 + 0 = 1 and one with default 1 to 0. Other parameters go to a quarter of their range.
        // A new row whose default lies exactly there would fail the last check of this test.
        source.setParameterValue(index, value, nullptr, false);
    }
    auto stream = std::make_shared<velk::files::MemoryStream>();
    ASSERT_TRUE(source.saveState(stream));
    // The state is 4 bytes plus 8 for each parameter, 252 in total. Adding a parameter changes
    // this size and with it the saved format.
    EXPECT_EQ(stream->getSize(), 4 + 31 * 8);

    Chorus target;
    // Saving and loading share one stream, so it is rewound for loading to start at the first
    // byte.
    stream->seek(0);
    ASSERT_TRUE(target.loadState(stream));
    for (int index = 0; index < static_cast<int>(table.size()); ++index)
    {
        const ChorusParameterRow& row = table[static_cast<std::size_t>(index)];
        EXPECT_EQ(target.getParameterValue(index), source.getParameterValue(index)) << row.id;
        // Proves that the values really left their defaults; otherwise two untouched choruses
        // would pass the comparison above.
        EXPECT_NE(target.getParameterValue(index), row.defaultValue) << row.id;
    }
}

} // namespace
