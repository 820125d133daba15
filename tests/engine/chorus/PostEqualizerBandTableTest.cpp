/*
 * Checks the table that ties each equaliser band to its parameters. One test compares the rows, in
 * order, with the parameter names written out here; the other gathers the names from all rows and
 * compares them with the equaliser names found in the whole parameter list. Both turn an index
 * into a name through idOf, which also handles the marker for a parameter that a band lacks.
 */
#include "engine/chorus/PostEqualizerBandTable.h"
#include "engine/chorus/ChorusParameters.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{

using namespace velk::audio;

/** The ID of a band's parameter; "" for none. */
std::string idOf(const ChorusParameters& parameters, ChorusParameterIndex index)
{
    // The marker is tested first, so it never reaches at() as an index. The high pass has no gain,
    // for example, and yields an empty string there.
    return index == PostEqualizerBand::none ? std::string() : parameters.at(index).getName();
}

// The rows address the parameters by the IDs that preset files and hosts know, band by band in the
// order in which the magnitudes multiply.
TEST(PostEqualizerBandTable, EachBandNamesItsOwnParameters)
{
    struct Row
    {
        EqualizerBandType type;
        const char* enable;
        const char* frequency;
        const char* gain;
        const char* slope;
        const char* bandWidth;
    };
    const Row expected[] = {
        {EqualizerBandType::highPass, "EnableHighPass", "PostHighPassCutOff", "", "PostHighPassSlope", ""},
        {EqualizerBandType::lowShelf, "EnableLowShelf", "PostLowShelfCutOff", "PostLowShelfGain",
         "PostLowShelfSlope", ""},
        {EqualizerBandType::peak, "EnablePeak", "PostPeakFrequency", "PostPeakGain", "PostPeakSlope",
         "PostBandWidth"},
        {EqualizerBandType::highShelf, "EnableHighShelf", "PostHighShelfCutOff", "PostHighShelfGain",
         "PostHighShelfSlope", ""},
        {EqualizerBandType::lowPass, "EnableLowPass", "PostLowPassCutOff", "", "PostLowPassSlope", ""},
    };
    const ChorusParameters parameters;
    // Has to stop the test on a mismatch, since the loop below indexes expected by the size of the
    // table.
    ASSERT_EQ(postEqualizerBandTable.size(), std::size(expected));
    for (std::size_t band = 0; band < postEqualizerBandTable.size(); ++band)
    {
        const PostEqualizerBand& row = postEqualizerBandTable[band];
        SCOPED_TRACE(band);
        EXPECT_EQ(row.type, expected[band].type);
        EXPECT_EQ(idOf(parameters, row.enable), expected[band].enable);
        EXPECT_EQ(idOf(parameters, row.frequency), expected[band].frequency);
        EXPECT_EQ(idOf(parameters, row.gain), expected[band].gain);
        EXPECT_EQ(idOf(parameters, row.slope), expected[band].slope);
        EXPECT_EQ(idOf(parameters, row.bandWidth), expected[band].bandWidth);
    }
}

// Together with the equaliser's switch, the bands hold every equaliser parameter exactly once.
TEST(PostEqualizerBandTable, CoversEveryEqualizerParameterOnce)
{
    const ChorusParameters parameters;
    // A multiset keeps duplicates, so a parameter used by two rows is counted twice and fails the
    // comparison; a plain set would hide it. The rows give 19 names, and the switch makes 20.
    std::multiset<std::string> inBands{"EqualizerEnabled"};
    for (const PostEqualizerBand& band : postEqualizerBandTable)
        for (const ChorusParameterIndex index :
             {band.enable, band.frequency, band.gain, band.slope, band.bandWidth})
            if (index != PostEqualizerBand::none)
                inBands.insert(idOf(parameters, index));

    std::multiset<std::string> equalizerParameters;
    for (int index = 0; index < ChorusParameters::count; ++index)
    {
        const std::string& id = parameters.at(static_cast<ChorusParameterIndex>(index)).getName();
        // rfind with position 0 matches at the start of the name only. A new parameter whose name
        // begins with one of these prefixes therefore needs a place in the table, or this test
        // fails.
        if (id.rfind("Post", 0) == 0 || id.rfind("Enable", 0) == 0 || id.rfind("Equalizer", 0) == 0)
            equalizerParameters.insert(id);
    }
    EXPECT_EQ(inBands, equalizerParameters);
}

} // namespace
