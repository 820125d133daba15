/*
 * Checks which bus layouts are accepted for a given processor and host program, and how channel
 * types turn into the engine's speaker numbers. The host's name is first cut out of its path;
 * name, path, processor and a channel limit then decide together whether a layout passes. One test
 * goes through the wrapper instead, to show that it applies the same rules with the host path it
 * was given. The rest call the rules directly, mostly from tables of cases.
 */
#include "plugin/host/BusLayoutRules.h"
#include "support/WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using Set = juce::AudioChannelSet;
using velk::BusLayoutRules;

/** The test processor, optionally taking different input and output layouts. */
class LayoutTestProcessor : public PresetTestProcessor
{
public:
    explicit LayoutTestProcessor(bool different)
        : differentLayouts(different)
    {
    }

    // Lets one test class stand for both kinds of processor, as the answer comes from the flag
    // given at construction.
    bool supportsDifferentInputOutputLayouts() const override { return differentLayouts; }

private:
    const bool differentLayouts;
};

TEST(BusLayoutRules, HostNamesAreProgramFileNamesWithoutExtension)
{
    struct Case
    {
        const char* path;
        const char* name;
    };
    // Both slash directions separate folders, and the extension goes whatever it is, so
    // bitwig.studio gives bitwig. The dot in some.dir belongs to a folder and must not shorten the
    // name host. An empty path gives an empty name.
    const Case cases[] = {
        {"/opt/Grass Valley/EDIUS X/EDIUS.exe", "EDIUS"},
        {"C:\\Program Files\\Adobe\\Adobe Premiere Pro CS6\\Adobe Premiere Pro.exe", "Adobe Premiere Pro"},
        {"/usr/bin/reaper", "reaper"},
        {"/home/olive/bin/bitwig.studio", "bitwig"},
        {"/opt/some.dir/host", "host"},
        {"carla", "carla"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BusLayoutRules::hostNameOf(c.path), c.name) << c.path;
}

// Each row pairs a layout with a host path and a processor. The limit passed below is 14 and is
// inclusive: 12 and 14 channels pass, 16 do not. Certain hosts narrow this further, so 5.1 with
// its 6 channels passes in reaper but not in edius.
TEST(BusLayoutRules, AcceptsEqualLayoutsWithinTheHostsChannelLimit)
{
    const LayoutTestProcessor product(false);
    const LayoutTestProcessor flexible(true);
    struct Case
    {
        Set input;
        Set output;
        const char* hostPath;
        const LayoutTestProcessor* processor;
        bool accepted;
    };
    const char* reaper = "/usr/bin/reaper";
    // Mixed case on purpose: this path and the EDIUS9 row show that the host match ignores case
    // and accepts more text after the name.
    const char* edius = "/opt/EDIUS X/Edius.exe";
    // Shares its file name with the path below, so the name alone can't tell them apart. The
    // folder decides, which is why the rules take the full path as well as the name.
    const char* premiereCs = "/opt/Adobe/Adobe Premiere Pro CS6/Adobe Premiere Pro.exe";
    const char* premiere = "/opt/Adobe/Premiere 2023/Adobe Premiere Pro.exe";
    const char* live = "/opt/Ableton/Ableton Live 11.exe";
    const Case cases[] = {
        {Set::stereo(), Set::stereo(), reaper, &product, true},
        {Set::mono(), Set::mono(), reaper, &product, true},
        {Set::mono(), Set::stereo(), reaper, &product, false}, // different layouts
        {Set::mono(), Set::stereo(), edius, &product, false},
        {Set::create7point1point4(), Set::create7point1point4(), reaper, &product, true},  // 12 channels
        {Set::create7point1point6(), Set::create7point1point6(), reaper, &product, true},  // 14 channels
        {Set::create9point1point6(), Set::create9point1point6(), reaper, &product, false}, // 16 channels
        {Set::create5point1(), Set::create5point1(), edius, &product, false},
        {Set::create5point1(), Set::create5point1(), "/opt/EdIuS/bin/EDIUS9", &product, false},
        {Set::stereo(), Set::stereo(), edius, &product, true},
        {Set::create5point1(), Set::create5point1(), premiereCs, &product, false},
        {Set::create5point1(), Set::create5point1(), premiere, &product, true},
        {Set::ambisonic(1), Set::ambisonic(1), reaper, &product, false},
        {Set::stereo(), Set::disabled(), reaper, &product, false},
        {Set::disabled(), Set::stereo(), reaper, &product, false},
        {Set::discreteChannels(4), Set::discreteChannels(4), reaper, &product, false}, // no named channel
        // A processor that takes different layouts gets them except in a host named like live.
        {Set::mono(), Set::stereo(), reaper, &flexible, true},
        {Set::mono(), Set::stereo(), live, &flexible, false},
        // Only the program's file name counts, not the folders it lies in.
        {Set::mono(), Set::stereo(), "/home/olive/bin/reaper", &flexible, true},
        {Set::create5point1(), Set::create5point1(), "/opt/edius-tools/reaper", &product, true},
        {Set::create5point1(), Set::create5point1(), "/opt/adobe premiere/cs/reaper", &product, true},
    };
    for (const Case& c : cases)
    {
        const juce::String path(c.hostPath);
        // The name is derived from the same path, so the two arguments can't disagree.
        EXPECT_EQ(BusLayoutRules::isSupported(busesLayout(c.input, c.output), *c.processor,
                                              BusLayoutRules::hostNameOf(path), path, 14),
                  c.accepted)
            << c.input.getDescription() << " -> " << c.output.getDescription() << " in " << c.hostPath;
    }

    // Stereo to stereo passes in this host in the table above, so the second input bus alone
    // causes the refusal.
    juce::AudioProcessor::BusesLayout twoInputs = busesLayout(Set::stereo(), Set::stereo());
    twoInputs.inputBuses.add(Set::stereo());
    EXPECT_FALSE(BusLayoutRules::isSupported(twoInputs, product, "reaper", reaper, 14));
}

TEST(BusLayoutRules, TheWrapperAsksTheRulesWithItsHostPath)
{
    // Declared before the wrapper and therefore destroyed after it.
    WrapperEnvironment environment;
    TestWrapper wrapper(std::make_shared<BlockTestProcessor>());
    const auto surround = busesLayout(Set::create5point1(), Set::create5point1());

    // The path changes on one living wrapper and the answer for the same layout changes with it,
    // so an answer must not be kept from an earlier path.
    wrapper.setHostPath("/usr/bin/reaper");
    EXPECT_TRUE(wrapper.checkBusesLayoutSupported(surround));
    wrapper.setHostPath("/opt/EDIUS/EDIUS.exe");
    EXPECT_FALSE(wrapper.checkBusesLayoutSupported(surround));
    // Stereo still passes in the host that refused 5.1, so the refusal depends on the layout and
    // not on the host alone.
    EXPECT_TRUE(wrapper.checkBusesLayoutSupported(busesLayout(Set::stereo(), Set::stereo())));
}

TEST(BusLayoutRules, MapsFrameworkChannelsToEngineSpeakers)
{
    struct Case
    {
        Set set;
        std::vector<int> speakers;
    };
    Set topSides;
    topSides.addChannel(Set::topSideLeft);
    topSides.addChannel(Set::topSideRight);
    Set mixed;
    // Added out of order deliberately. A channel set lists its members by channel type number, not
    // by insertion, so centre comes out first and gives the leading 4 expected below.
    for (const auto type : {Set::wideLeft, Set::LFE2, Set::leftSurroundRear, Set::rightSurroundRear,
                            Set::centre, Set::ambisonicACN1})
        mixed.addChannel(type);
    // A type with no engine speaker gives 0 but keeps its place, so the list is always as long as
    // the set has channels. The mapping is not one to one: 6 and 7 stand for the surround pair in
    // 5.1 and for the rear surround pair in 7.1.
    const Case cases[] = {
        {Set::stereo(), {2, 3}},
        {Set::mono(), {4}},
        {Set::create5point1(), {2, 3, 4, 5, 6, 7}},
        {Set::create7point1(), {2, 3, 4, 5, 11, 12, 6, 7}}, // side before rear surround
        {topSides, {20, 21}},
        {mixed, {4, 0, 6, 7, 0, 0}}, // in the framework's channel order
        {Set::discreteChannels(2), {0, 0}},
        {Set::disabled(), {}},
    };
    for (const Case& c : cases)
    {
        const velk::audio::ChannelFormat format = velk::makeChannelFormat(c.set, 44100.0);
        EXPECT_EQ(format.getSpeakerTypes(), c.speakers) << c.set.getDescription();
        EXPECT_EQ(format.getSampleRate(), 44100.0);
        // Stops the test on a size mismatch, since the loop below indexes the descriptions by the
        // expected count.
        ASSERT_EQ(format.getSpeakerDescriptions().size(), c.speakers.size());
        for (size_t i = 0; i < c.speakers.size(); ++i)
            EXPECT_EQ(format.getSpeakerDescriptions()[i]->type, c.speakers[i]);
    }

    // Types that the sets above leave out, asked one at a time. The last two have no engine
    // speaker and must give 0.
    const std::pair<Set::ChannelType, int> singles[] = {
        {Set::leftCentre, 8},     {Set::rightCentre, 9},   {Set::centreSurround, 10},
        {Set::topMiddle, 13},     {Set::topFrontLeft, 14}, {Set::topFrontCentre, 15},
        {Set::topFrontRight, 16}, {Set::topRearLeft, 17},  {Set::topRearCentre, 18},
        {Set::topRearRight, 19},  {Set::unknown, 0},       {Set::bottomFrontLeft, 0},
    };
    for (const auto& [type, speaker] : singles)
        EXPECT_EQ(BusLayoutRules::speakerTypeOf(type), speaker) << static_cast<int>(type);
}

} // namespace
