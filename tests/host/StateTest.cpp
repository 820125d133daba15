// The plug-in's state as a host saves and restores it with a project.

#include "host/HostTest.h"
#include "support/ComponentStateBytes.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace
{

using componentstate::withContent;

void processOneBlock(velk::tools::HostedPlugin& plugin)
{
    juce::AudioBuffer<float> block(2, 64);
    block.clear();
    plugin.process(block, 64, false);
}

class State : public HostTest
{
protected:
    /** An instance moved away from its defaults: the last program loaded, then some parameters set
        by the host. */
    std::unique_ptr<velk::tools::HostedPlugin> changedInstance(juce::String& programName)
    {
        auto plugin = loadPlugin();
        if (plugin == nullptr)
            return nullptr;
        auto& instance = plugin->getInstance();
        plugin->prepare(48000.0, 64);
        const int lastProgram = instance.getNumPrograms() - 1;
        if (lastProgram > 0)
            instance.setCurrentProgram(lastProgram);
        programName = instance.getProgramName(juce::jmax(0, lastProgram));
        // As a user does, the host makes its changes once its controls show the preset's values,
        // which the plug-in sends from its own thread.
        processUntil(*plugin, [&]
                     { return sameValues(parameterValues(instance, 31), pluginContents(instance).values); });

        for (const auto& [name, value] : changes)
            if (auto* parameter = plugin->findParameter(name))
                parameter->setValueNotifyingHost(value);
        processOneBlock(*plugin);
        return plugin;
    }

    const std::vector<std::pair<juce::String, float>> changes = {{"DryLevel", 0.3f},
                                                                 {"VoiceCount", 0.2f},
                                                                 {"PreDelay", 0.5f},
                                                                 {"BypassDry", 1.0f},
                                                                 {"PostPeakGain", 0.75f}};
};

TEST_F(State, FreshInstanceRestoresParametersAndPresetName)
{
    juce::String programName;
    auto source = changedInstance(programName);
    ASSERT_NE(source, nullptr);
    const auto saved = componentState(source->getInstance());
    ASSERT_FALSE(chunkOf(saved).isEmpty());
    EXPECT_EQ(contentsOf(chunkOf(saved)).value_or(ChunkContents{}).presetName, programName);

    auto restored = loadPlugin();
    ASSERT_NE(restored, nullptr);
    setComponentState(restored->getInstance(), saved);

    for (const auto& [name, value] : changes)
    {
        const auto* parameter = restored->findParameter(name);
        ASSERT_NE(parameter, nullptr) << name;
        EXPECT_NEAR(parameter->getValue(), value, 1.0e-6f) << name;
    }
    // Every parameter and the preset name: the restored instance saves the same bytes.
    const auto resaved = componentState(restored->getInstance());
    EXPECT_EQ(chunkOf(resaved), chunkOf(saved));
    EXPECT_EQ(contentsOf(chunkOf(resaved)).value_or(ChunkContents{}).presetName, programName);
}

TEST_F(State, ARestoredStateWinsOverAProgramWhateverTheOrder)
{
    // A host that reopens a project may select the stored program before it restores the state, or
    // just after it, and may still hold the program's values that the plug-in sent it when the
    // state arrives; the state's values and preset name must hold in the plug-in and in the host's
    // controls, also once blocks have run.
    juce::String programName;
    auto source = changedInstance(programName);
    ASSERT_NE(source, nullptr);
    const auto saved = componentState(source->getInstance());
    const auto expected = contentsOf(chunkOf(saved));
    ASSERT_TRUE(expected.has_value());
    const int program = source->getInstance().getNumPrograms() - 1;
    ASSERT_GT(program, 0);

    // The program's values as the host's controls show them once the plug-in has sent them.
    std::vector<float> programValues;
    {
        auto probe = loadPlugin();
        ASSERT_NE(probe, nullptr);
        probe->prepare(48000.0, 64);
        probe->getInstance().setCurrentProgram(program);
        ASSERT_TRUE(processUntil(*probe,
                                 [&]
                                 {
                                     programValues = pluginContents(probe->getInstance()).values;
                                     return sameValues(parameterValues(probe->getInstance(), 31),
                                                       programValues);
                                 }));
        ASSERT_FALSE(sameValues(programValues, expected->values));
    }
    const auto savedPreset = presetFileOf(source->getInstance());
    ASSERT_FALSE(savedPreset.isEmpty());

    enum class Order
    {
        programThenState,
        programHeardThenStateAsSessionLoads,
        stateThenProgram,
        stateAlone
    };
    const std::pair<Order, const char*> orders[] = {
        {Order::programThenState, "program, then state"},
        {Order::programHeardThenStateAsSessionLoads,
         "program, its values heard by the host, then state through component and controller"},
        {Order::stateThenProgram, "state, then program at once"},
        {Order::stateAlone, "state alone"}};
    for (const auto& [order, description] : orders)
    {
        SCOPED_TRACE(description);
        auto plugin = loadPlugin();
        ASSERT_NE(plugin, nullptr);
        auto& instance = plugin->getInstance();
        plugin->prepare(48000.0, 64);

        switch (order)
        {
        case Order::programThenState:
            instance.setCurrentProgram(program);
            setComponentState(instance, saved);
            break;
        case Order::programHeardThenStateAsSessionLoads:
            // The host holds the program's values that the plug-in sent it (no block, no state
            // request hands them back first) when the state arrives.
            instance.setCurrentProgram(program);
            ASSERT_TRUE(waitUntil([&] { return sameValues(parameterValues(instance, 31), programValues); }));
            ASSERT_TRUE(restorePresetFile(instance, savedPreset));
            break;
        case Order::stateThenProgram:
            setComponentState(instance, saved);
            instance.setCurrentProgram(program);
            break;
        case Order::stateAlone:
            setComponentState(instance, saved);
            break;
        }

        // Blocks, and time for whatever the plug-in sends from its own thread.
        processBlocks(*plugin, 20);

        const auto inPlugin = pluginContents(instance);
        EXPECT_EQ(inPlugin.presetName, expected->presetName);
        const auto inHost = parameterValues(instance, static_cast<int>(expected->values.size()));
        for (size_t i = 0; i < expected->values.size(); ++i)
        {
            SCOPED_TRACE(instance.getParameters()[static_cast<int>(i)]->getName(100));
            EXPECT_NEAR(inPlugin.values[i], expected->values[i], 1.0e-6f);
            EXPECT_NEAR(inHost[i], expected->values[i], 1.0e-6f);
        }
    }
}

TEST_F(State, CorruptChunkChangesNothing)
{
    juce::String programName;
    auto source = changedInstance(programName);
    ASSERT_NE(source, nullptr);
    const auto saved = componentState(source->getInstance());
    const auto chunk = chunkOf(saved);
    ASSERT_GE(chunk.getSize(), 12u);

    const auto modified = [&chunk](size_t offset, std::uint8_t byte)
    {
        juce::MemoryBlock result(chunk);
        static_cast<std::uint8_t*>(result.getData())[offset] = byte;
        return result;
    };
    juce::MemoryBlock garbage(300);
    for (size_t i = 0; i < garbage.getSize(); ++i)
        garbage[i] = static_cast<char>((i * 37 + 11) & 0xff);

    struct Case
    {
        const char* name;
        juce::MemoryBlock state;
    };
    const Case cases[] = {
        {"bytes without the bank envelope", garbage},
        {"a chunk with another maker's magic", withContent(saved, modified(0, 0x00))},
        {"a chunk of another product", withContent(saved, modified(4, 0x00))},
        {"garbage in the envelope", withContent(saved, garbage)},
        {"an empty chunk", withContent(saved, {})},
        {"a chunk cut after its header", withContent(saved, juce::MemoryBlock(chunk.getData(), 12))},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto target = loadPlugin();
        ASSERT_NE(target, nullptr);
        setComponentState(target->getInstance(), saved);
        const auto before = componentState(target->getInstance());
        const auto valuesBefore = parameterValues(target->getInstance(), 31);

        setComponentState(target->getInstance(), c.state);

        EXPECT_EQ(chunkOf(componentState(target->getInstance())), chunkOf(before));
        EXPECT_EQ(parameterValues(target->getInstance(), 31), valuesBefore);

        // The instance keeps working.
        target->prepare(48000.0, 256);
        juce::AudioBuffer<float> audio(2, 1024);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            for (int channel = 0; channel < 2; ++channel)
                audio.setSample(channel, i, 0.5f * std::sin(0.05f * static_cast<float>(i)));
        target->process(audio, 256, false);
        EXPECT_TRUE(std::isfinite(audio.getMagnitude(0, audio.getNumSamples())));
    }
}

} // namespace
