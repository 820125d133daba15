/*
 * Drives a hosted plug-in for the tests, reads back what it stores, and turns JUCE assertion
 * reports into failures of the running test. State comes out in steps: the host's binary block is
 * parsed as XML, the component's bytes are decoded from it, and the chunk inside them is split
 * into normalised values and a preset name. It goes back in through the same XML or, as a preset
 * file, through JUCE's VST3 extensions. Changes that arrive later are awaited by polling a
 * condition.
 */
#include "host/HostTest.h"

#include "host/AssertionWatch.h"
#include "support/ChorusParameterRows.h"
#include "support/ComponentStateBytes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>

namespace
{

// There is no bounds check, so the caller must know that four bytes exist at offset. The bytes are
// widened to unsigned before shifting, as a promoted int would reach its sign bit at 24. The bytes
// 1F 00 00 00 give 31.
std::uint32_t readLittleEndian(const juce::MemoryBlock& block, size_t offset)
{
    const auto* bytes = static_cast<const std::uint8_t*>(block.getData()) + offset;
    return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
           (std::uint32_t{bytes[3]} << 24);
}

} // namespace

juce::File pluginBundle()
{
    return juce::File(CHORALIS_BUNDLE);
}

juce::MemoryBlock chunkOf(const juce::MemoryBlock& state)
{
    return componentstate::contentOf(state);
}

std::optional<ChunkContents> contentsOf(const juce::MemoryBlock& chunk)
{
    // Header (magic 'VELK', plug-in code, version), the state block (a count, then index and value
    // per parameter), then the name record (tag, byte count, UTF-8 name).
    const auto& table = chorusParameterTable();
    // With 31 parameters the block ends at 16 + 8 * 31 = 264, so the name's length is read at 272
    // and its text from 276. The size is tested first because the reads after it rely on it.
    const size_t blockEnd = 16 + 8 * table.size();
    if (chunk.getSize() < blockEnd + 12 || readLittleEndian(chunk, 0) != 0x56454c4bu ||
        readLittleEndian(chunk, 12) != table.size())
        return std::nullopt;

    ChunkContents contents;
    for (size_t i = 0; i < table.size(); ++i)
    {
        const std::uint32_t bits = readLittleEndian(chunk, 16 + 8 * i + 4);
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof(value));
        // The mapping is linear: 2.5 in a range of 0 to 10 becomes 0.25.
        contents.values.push_back((value - table[i].minimum) / (table[i].maximum - table[i].minimum));
    }
    const size_t length = readLittleEndian(chunk, blockEnd + 8);
    // The size is known to be at least blockEnd + 12 here, so the subtraction cannot wrap. A
    // length of zero passes and gives an empty name.
    if (chunk.getSize() - (blockEnd + 12) < length)
        return std::nullopt;
    contents.presetName = juce::String::fromUTF8(static_cast<const char*>(chunk.getData()) + blockEnd + 12,
                                                 static_cast<int>(length));
    return contents;
}

void HostTest::SetUp()
{
    if (auto* watch = AssertionWatch::current())
        reportsBefore = watch->getReports().size();
}

void HostTest::TearDown()
{
    if (auto* watch = AssertionWatch::current())
    {
        // Starting at the count taken in SetUp leaves out reports that earlier tests caused.
        const auto reports = watch->getReports();
        for (size_t i = reportsBefore; i < reports.size(); ++i)
            ADD_FAILURE() << reports[i];
    }
}

std::unique_ptr<velk::tools::HostedPlugin> HostTest::loadPlugin()
{
    juce::String error;
    auto plugin = velk::tools::HostedPlugin::load(pluginBundle(), error);
    EXPECT_NE(plugin, nullptr) << error;
    return plugin;
}

juce::MemoryBlock HostTest::componentState(juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation(hostState);
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));
    juce::MemoryBlock state;
    if (xml != nullptr)
        if (auto* component = xml->getChildByName("IComponent"))
            state.fromBase64Encoding(component->getAllSubText());
    return state;
}

void HostTest::setComponentState(juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
{
    // Only the component's entry is written, with no controller state. Its element name and JUCE's
    // own Base64 form must match what componentState decodes.
    juce::XmlElement xml("VST3PluginState");
    xml.createNewChildElement("IComponent")->addTextElement(state.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary(xml, hostState);
    instance.setStateInformation(hostState.getData(), static_cast<int>(hostState.getSize()));
}

namespace
{

/** Calls use with JUCE's VST3 client extensions of instance; false when it has none. */
bool withVst3Client(juce::AudioPluginInstance& instance,
                    const std::function<void(const juce::ExtensionsVisitor::VST3Client&)>& use)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        explicit Visitor(const std::function<void(const VST3Client&)>& action)
            : use(action)
        {
        }
        void visitVST3Client(const VST3Client& client) override
        {
            use(client);
            found = true;
        }
        const std::function<void(const VST3Client&)>& use;
        bool found = false;
    } visitor(use);
    instance.getExtensions(visitor);
    return visitor.found;
}

} // namespace

juce::MemoryBlock HostTest::presetFileOf(juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock file;
    withVst3Client(instance, [&](const auto& client) { file = client.getPreset(); });
    return file;
}

bool HostTest::restorePresetFile(juce::AudioPluginInstance& instance, const juce::MemoryBlock& file)
{
    bool restored = false;
    // Stays false too when the instance offers no VST3 client, since the lambda then never runs.
    withVst3Client(instance, [&](const auto& client) { restored = client.setPreset(file); });
    return restored;
}

std::vector<float> HostTest::parameterValues(juce::AudioPluginInstance& instance, int count)
{
    std::vector<float> values;
    const auto& parameters = instance.getParameters();
    for (int i = 0; i < count && i < parameters.size(); ++i)
        values.push_back(parameters[i]->getValue());
    return values;
}

bool sameValues(const std::vector<float>& a, const std::vector<float>& b)
{
    // Sizes are compared first because this form of std::equal would read past the end of a
    // shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](float x, float y) { return std::abs(x - y) <= 1.0e-6f; });
}

ChunkContents HostTest::pluginContents(juce::AudioPluginInstance& instance)
{
    const auto contents = contentsOf(chunkOf(componentState(instance)));
    // A missing chunk fails the test but does not stop it; the caller goes on with no values and
    // an empty name.
    EXPECT_TRUE(contents.has_value()) << "the plug-in's state holds no chunk of the product";
    return contents.value_or(ChunkContents{});
}

void HostTest::processBlocks(velk::tools::HostedPlugin& plugin, int count)
{
    juce::AudioBuffer<float> block(plugin.getInstance().getTotalNumOutputChannels(), 64);
    for (int i = 0; i < count; ++i)
    {
        block.clear();
        plugin.process(block, 64, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool HostTest::processUntil(velk::tools::HostedPlugin& plugin, const std::function<bool()>& done)
{
    // If done() already holds, no block is processed. On success it is called once more for the
    // result, so it must stay true when asked again; after a timeout that last call sees the
    // effect of the 500th block.
    for (int attempt = 0; attempt < 500 && !done(); ++attempt)
        processBlocks(plugin, 1);
    return done();
}

bool HostTest::waitUntil(const std::function<bool()>& done)
{
    // This only sleeps, so messages waiting on the calling thread are not dispatched here.
    for (int attempt = 0; attempt < 500 && !done(); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}
