// The plug-in's state as a host saves and restores it with a project.

#include "host/HostTest.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

namespace
{

// The record tag before the preset name in the plug-in's state chunk.
constexpr std::array<std::uint8_t, 8> presetNameTag = {0x3f, 0x47, 0x43, 0x09, 0x4a, 0xaf, 0x04, 0x87};

// A VST3 plug-in that replaces a VST2 plug-in wraps its chunk in a VST2 bank: a 16-byte "VstW"
// header, then a 160-byte bank header whose chunk size is a big-endian field at offset 156.
constexpr size_t bankHeaderSize = 16 + 160;

std::uint32_t readBigEndian(const juce::MemoryBlock& block, size_t offset)
{
    const auto* bytes = static_cast<const std::uint8_t*>(block.getData()) + offset;
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

void writeBigEndian(juce::MemoryBlock& block, size_t offset, std::uint32_t value)
{
    auto* bytes = static_cast<std::uint8_t*>(block.getData()) + offset;
    for (size_t i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

/** The plug-in's own chunk inside the component state the host stores. */
juce::MemoryBlock chunkOf(const juce::MemoryBlock& state)
{
    if (state.getSize() < bankHeaderSize || std::memcmp(state.getData(), "VstW", 4) != 0)
        return {};
    const auto size = std::min<size_t>(readBigEndian(state, 16 + 156), state.getSize() - bankHeaderSize);
    return {static_cast<const char*>(state.getData()) + bankHeaderSize, size};
}

/** A component state that carries chunk in the envelope of the given valid state. */
juce::MemoryBlock withChunk(const juce::MemoryBlock& state, const juce::MemoryBlock& chunk)
{
    juce::MemoryBlock result(state.getData(), bankHeaderSize);
    result.append(chunk.getData(), chunk.getSize());
    writeBigEndian(result, 16 + 4, static_cast<std::uint32_t>(160 - 8 + chunk.getSize()));
    writeBigEndian(result, 16 + 156, static_cast<std::uint32_t>(chunk.getSize()));
    return result;
}

/** The preset name recorded in a chunk: the UTF-8 text after the preset-name tag and its length. */
std::optional<juce::String> presetNameIn(const juce::MemoryBlock& chunk)
{
    const auto* begin = static_cast<const std::uint8_t*>(chunk.getData());
    const auto* end = begin + chunk.getSize();
    const auto* tag = std::search(begin, end, presetNameTag.begin(), presetNameTag.end());
    if (end - tag < 12)
        return std::nullopt;
    const auto* lengthBytes = tag + 8;
    const auto length = static_cast<size_t>(lengthBytes[0] | (lengthBytes[1] << 8) | (lengthBytes[2] << 16) |
                                            (lengthBytes[3] << 24));
    if (static_cast<size_t>(end - (tag + 12)) < length)
        return std::nullopt;
    return juce::String::fromUTF8(reinterpret_cast<const char*>(tag + 12), static_cast<int>(length));
}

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
        // The host hands the program change to the plug-in's controller from its message loop, or
        // at once when it asks for the state; the plug-in reports the preset's values back with
        // the next block.
        componentState(instance);
        processOneBlock(*plugin);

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
    EXPECT_EQ(presetNameIn(chunkOf(saved)), std::optional<juce::String>(programName));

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
    EXPECT_EQ(presetNameIn(chunkOf(resaved)), std::optional<juce::String>(programName));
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
        {"a chunk with another maker's magic", withChunk(saved, modified(0, 0x00))},
        {"a chunk of another product", withChunk(saved, modified(4, 0x00))},
        {"garbage in the envelope", withChunk(saved, garbage)},
        {"an empty chunk", withChunk(saved, {})},
        {"a chunk cut after its header", withChunk(saved, juce::MemoryBlock(chunk.getData(), 12))},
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
