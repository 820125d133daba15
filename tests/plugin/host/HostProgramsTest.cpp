/*
 * Checks the program list that the wrapper shows to a host: its names, loading and renaming, and
 * the requests that must leave everything as it was. The fixture puts a real wrapper and processor
 * on top of installed factory presets and replaces the wrapper's clock with a field, so that a
 * test decides how much time lies between a state restore and a program change. The last test uses
 * a processor without presets to show that the same calls then do nothing.
 */
#include "support/WrapperTestSupport.h"

#include "plugin/product/ChoralisWrapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

class HostProgramsTest : public ::testing::Test
{
protected:
    HostProgramsTest()
    {
        // Comes before the processor is made; the test that adds a preset later has to call
        // rebuildPresetTree.
        environment.installFactoryPresets();
        wrapper = std::make_unique<ChoralisWrapper>(std::make_shared<velk::audio::ChoralisProcessor>());
        processor = std::dynamic_pointer_cast<velk::audio::ChoralisProcessor>(wrapper->getProcessor());
        // The clock reads the field at each call, so assigning to now moves the wrapper's time at
        // once.
        wrapper->setMillisecondClock([this] { return now; });
    }

    std::vector<float> values() const
    {
        std::vector<float> result;
        for (int index = 0; index < processor->getNumParameters(); ++index)
            result.push_back(processor->getParameterValue(index));
        return result;
    }

    /** Restores the wrapper's own current state at the given time. */
    void restoreAt(uint32_t time)
    {
        // Set before the restore, which takes its time stamp from the clock. Since the state is
        // the wrapper's own, the values stay as they are.
        now = time;
        juce::MemoryBlock chunk;
        wrapper->getStateInformation(chunk);
        wrapper->setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
    }

    // Declared first and so destroyed last, after the wrapper and the processor.
    WrapperEnvironment environment;
    std::unique_ptr<ChoralisWrapper> wrapper;
    std::shared_ptr<velk::audio::ChoralisProcessor> processor;
    uint32_t now = 5000;
};

TEST_F(HostProgramsTest, ListsTheResetRowAndTheFactoryPresets)
{
    // Row 0 is no preset, so the eight factory presets have the indices 1 to 8: program 3 is
    // "Subtle Doubler".
    const std::vector<std::string> expected{"Reset",          "Bright Doubler", "Slapback Double",
                                            "Subtle Doubler", "Classic Chorus", "Dark Ensemble",
                                            "Lush Pad",       "Slow Vibrato",   "Wide Stereo Ensemble"};
    ASSERT_EQ(wrapper->getNumPrograms(), static_cast<int>(expected.size()));
    for (int i = 0; i < wrapper->getNumPrograms(); ++i)
        EXPECT_EQ(wrapper->getProgramName(i).toStdString(), expected[static_cast<size_t>(i)]);
    EXPECT_EQ(wrapper->getProgramName(-1), "");
    EXPECT_EQ(wrapper->getProgramName(wrapper->getNumPrograms()), "");
    EXPECT_EQ(wrapper->getCurrentProgram(), 0);
}

TEST_F(HostProgramsTest, LoadsProgramsAndTellsTheHost)
{
    HostRecorder host;
    wrapper->addListener(&host);
    wrapper->setCurrentProgram(3);
    EXPECT_EQ(wrapper->getCurrentProgram(), 3);
    EXPECT_EQ(processor->getCurrentPresetName(), "Subtle Doubler");
    // The host hears of the values from the refresh that follows the load it asked for.
    dispatchPendingMessages();
    EXPECT_FALSE(host.events.empty());
    // Every gesture that is begun must also be ended, so the two counts have to agree.
    EXPECT_EQ(std::count_if(host.events.begin(), host.events.end(),
                            [](const std::string& event) { return event.rfind("begin", 0) == 0; }),
              std::count_if(host.events.begin(), host.events.end(),
                            [](const std::string& event) { return event.rfind("end", 0) == 0; }));
    // The recorder is a local object and must be taken off the wrapper's list before it goes away.
    wrapper->removeListener(&host);
}

TEST_F(HostProgramsTest, IgnoresProgramChangesShortlyAfterAStateRestore)
{
    struct Case
    {
        uint32_t restoreTime;
        uint32_t programTime;
        bool loads;
    };
    // The window is 200 ms with its end excluded: 1199 - 1000 = 199 is ignored, 1200 - 1000 = 200
    // loads. The last two cases hold only if the difference is taken in unsigned 32-bit
    // arithmetic.
    const Case cases[] = {
        {1000, 1150, false},
        {1000, 1199, false},
        {1000, 1200, true},
        {1000, 1250, true},
        {0xffffff00u, 0x00000010u, true},  // 272 ms across the counter's wrap
        {0xfffffff0u, 0x00000050u, false}, // 96 ms across the wrap
    };
    for (const Case& c : cases)
    {
        wrapper->setCurrentProgram(0);
        // Moves one value away from the program's, so that the restored values are an edited state
        // and not just program 0.
        processor->setParameterValue(1, -20.0f, nullptr, false);
        restoreAt(c.restoreTime);
        const std::vector<float> restored = values();

        now = c.programTime;
        wrapper->setCurrentProgram(3);
        EXPECT_EQ(wrapper->getCurrentProgram(), c.loads ? 3 : 0) << c.restoreTime << " " << c.programTime;
        EXPECT_EQ(values() == restored, !c.loads) << c.restoreTime << " " << c.programTime;
        // Steps far past the window, or the choice of program 0 at the start of the next round
        // would itself be ignored.
        now += 100000;
    }

    // A refused chunk stamps the time as well.
    wrapper->setCurrentProgram(0);
    now = 7000;
    // Not a valid state, yet the program change 100 ms later is still ignored.
    wrapper->setStateInformation("junk", 4);
    now = 7100;
    wrapper->setCurrentProgram(2);
    EXPECT_EQ(wrapper->getCurrentProgram(), 0);
}

TEST_F(HostProgramsTest, RefusesProgramsOutsideTheListAndPresetsThatDoNotLoad)
{
    // A user preset of another product, listed after the factory presets.
    WrapperEnvironment::write(
        environment.userRoot().getChildFile("Velk Digital/Choralis/Presets/Foreign.xml"),
        "<Preset><ParameterSettings processor-id=\"00000001-0002-0003-0000000000000000\"/>"
        "</Preset>");
    processor->rebuildPresetTree(nullptr);
    // Index 9 follows the reset row and the eight factory presets, so it is a listed row whose
    // preset fails to load.
    ASSERT_EQ(wrapper->getProgramName(9), "Foreign");

    wrapper->setCurrentProgram(4);
    const std::vector<float> before = values();
    // Besides the row that does not load, these are the neighbours of the valid range and the
    // extremes of int, where arithmetic on the index could overflow.
    for (const int index : {-1, 9, 10, 100, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()})
    {
        wrapper->setCurrentProgram(index);
        EXPECT_EQ(wrapper->getCurrentProgram(), 4) << index;
        EXPECT_EQ(values(), before) << index;
        EXPECT_EQ(processor->getCurrentPresetName(), "Classic Chorus") << index;
    }
}

TEST_F(HostProgramsTest, RenamesProgramRows)
{
    wrapper->setCurrentProgram(2);
    // Row 2 is the current program, so its new name must also show as the current preset's;
    // renaming row 5 below must not touch that.
    wrapper->changeProgramName(2, "Mine");
    EXPECT_EQ(wrapper->getProgramName(2), "Mine");
    EXPECT_EQ(processor->getCurrentPresetName(), "Mine");

    wrapper->changeProgramName(5, "Other");
    EXPECT_EQ(wrapper->getProgramName(5), "Other");
    EXPECT_EQ(processor->getCurrentPresetName(), "Mine");

    // With nine rows the last index is 8, so this renames nothing and adds no row.
    wrapper->changeProgramName(9, "Nowhere");
    EXPECT_EQ(wrapper->getNumPrograms(), 9);
}

TEST(HostProgramsWithoutPresetManager, HasNoPrograms)
{
    WrapperEnvironment environment;
    auto processor = std::make_shared<BlockTestProcessor>();
    TestWrapper wrapper(processor);
    EXPECT_EQ(wrapper.getNumPrograms(), 0);
    EXPECT_EQ(wrapper.getCurrentProgram(), 0);
    EXPECT_EQ(wrapper.getProgramName(0), "");
    // Neither call has a result to check; they only have to return without a preset list to work
    // on.
    wrapper.setCurrentProgram(0);
    wrapper.changeProgramName(0, "x");

    juce::MemoryBlock chunk;
    wrapper.getStateInformation(chunk);
    // The sum is 76 bytes: a state can still be saved without programs.
    ASSERT_EQ(chunk.getSize(), 12u + 4u + 6u * 8u + 8u + 4u); // an empty name
}

} // namespace
