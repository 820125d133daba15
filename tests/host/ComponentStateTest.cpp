// The component state as a host hands it over, byte for byte and through the host's own streams,
// straight through the plug-in's VST3 component interface: damaged and foreign states are refused
// and change nothing, every form of the plug-in's own state loads, and misbehaving streams do no
// harm.

#include "host/HostTest.h"
#include "support/ByteStream.h"
#include "support/ComponentStateBytes.h"

#include <pluginterfaces/vst/ivstcomponent.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <random>
#include <vector>

namespace
{

using namespace componentstate;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using Behaviour = ByteStream::Behaviour;

// The terminating zero is left out, so "VstW" gives exactly four bytes.
juce::MemoryBlock bytesOf(const char* text)
{
    return {text, std::strlen(text)};
}

juce::MemoryBlock joined(std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryBlock result;
    for (const auto& part : parts)
        result.append(part.getData(), part.getSize());
    return result;
}

// The state is taken by value, so the edit lands in a copy and valid can be passed again and
// again.
juce::MemoryBlock withBigEndian(juce::MemoryBlock state, size_t offset, std::uint32_t value)
{
    writeBigEndian(state, offset, value);
    return state;
}

juce::MemoryBlock withLittleEndian64(juce::MemoryBlock state, size_t offset, std::uint64_t value)
{
    writeLittleEndian(state, offset, value, 8);
    return state;
}

/** A VST3 preset file ("VST3", version, class ID text, offset of the chunk list) holding one
    component chunk: the state at offset 48, then the list with its one "Comp" entry. The entry's
    offset and size can be given to damage it. */
juce::MemoryBlock presetFile(const juce::MemoryBlock& state, std::int64_t entryOffset = 48,
                             std::int64_t entrySize = -1, std::uint32_t entryCount = 1)
{
    // The header fills 48 bytes: the identifier at 0, the version at 4, 32 characters of class ID
    // at 8 and the list offset at 40. A state of 1000 bytes therefore puts the list at 1048.
    juce::MemoryBlock file(48, true);
    std::memcpy(file.getData(), "VST3", 4);
    writeLittleEndian(file, 4, 1, 4);
    std::memset(static_cast<char*>(file.getData()) + 8, 'A', 32);
    writeLittleEndian(file, 40, 48 + state.getSize(), 8);
    file.append(state.getData(), state.getSize());
    // Eight bytes of identifier and count, then one entry of 20 bytes: its identifier at 8, offset
    // at 12 and size at 20.
    juce::MemoryBlock list(8 + 20, true);
    std::memcpy(list.getData(), "List", 4);
    // Only one entry is ever appended, so a larger count claims entries beyond the end of the file
    // and a count of 0 hides the one that is there.
    writeLittleEndian(list, 4, entryCount, 4);
    std::memcpy(static_cast<char*>(list.getData()) + 8, "Comp", 4);
    writeLittleEndian(list, 12, static_cast<std::uint64_t>(entryOffset), 8);
    // A negative entrySize stands for the true size of the state.
    writeLittleEndian(
        list, 20,
        static_cast<std::uint64_t>(entrySize < 0 ? static_cast<std::int64_t>(state.getSize()) : entrySize),
        8);
    file.append(list.getData(), list.getSize());
    return file;
}

// Keeps one prepared instance whose state is valid, the reference for every comparison. Tests that
// load a state into this instance have to leave it at valid again.
class ComponentState : public HostTest
{
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        plugin = loadPlugin();
        ASSERT_NE(plugin, nullptr);
        component = componentOf(*plugin);
        ASSERT_NE(component, nullptr);
        plugin->prepare(48000.0, 256);

        // A state away from the defaults, with a preset name.
        auto& instance = plugin->getInstance();
        // The program is chosen before the parameters are set, since selecting one afterwards
        // could overwrite them.
        instance.setCurrentProgram(instance.getNumPrograms() - 1);
        for (const auto& [name, value] : std::initializer_list<std::pair<const char*, float>>{
                 {"DryLevel", 0.3f}, {"VoiceCount", 0.6f}, {"PreDelay", 0.25f}})
            plugin->findParameter(name)->setValueNotifyingHost(value);
        // A VST3 processor receives parameter changes with a process call, so one block runs
        // before the state is read. The buffer is cleared because JUCE does not initialise its
        // samples.
        juce::AudioBuffer<float> block(2, 256);
        block.clear();
        plugin->process(block, 256, false);
        valid = getState(component);
        // The tests cut and patch at fixed offsets in the envelope, so a state that is too short
        // or starts differently ends the setup here.
        ASSERT_GT(valid.getSize(), envelopeSize);
        ASSERT_EQ(std::memcmp(valid.getData(), "VstW", 4), 0);
    }

    // getExtensions calls the visitor back before it returns, so found is set by then. It stays
    // null if the instance offers no VST3 client, which SetUp checks.
    static Steinberg::Vst::IComponent* componentOf(velk::tools::HostedPlugin& hosted)
    {
        struct Visitor : juce::ExtensionsVisitor
        {
            void visitVST3Client(const VST3Client& client) override { found = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* found = nullptr;
        } visitor;
        hosted.getInstance().getExtensions(visitor);
        return visitor.found;
    }

    static juce::MemoryBlock getState(Steinberg::Vst::IComponent* target)
    {
        const auto stream = ByteStream::create();
        EXPECT_EQ(target->getState(stream), kResultOk);
        return stream->getBytes();
    }

    static Steinberg::tresult setState(Steinberg::Vst::IComponent* target, const juce::MemoryBlock& bytes,
                                       Behaviour behaviour = Behaviour::normal)
    {
        return target->setState(ByteStream::create(bytes, behaviour));
    }

    /** A fresh instance, which must take state as it is and then give it back unchanged. */
    void expectLoads(const juce::MemoryBlock& state, Behaviour behaviour = Behaviour::normal)
    {
        auto fresh = loadPlugin();
        ASSERT_NE(fresh, nullptr);
        auto* target = componentOf(*fresh);
        // The fresh instance has to start out different from valid, otherwise the comparison at
        // the end would also hold if setState did nothing.
        ASSERT_NE(getState(target), valid);
        EXPECT_EQ(setState(target, state, behaviour), kResultOk);
        EXPECT_EQ(getState(target), valid);
    }

    /** The instance refuses state and keeps what it had. */
    void expectRefused(const juce::MemoryBlock& state, Behaviour behaviour = Behaviour::normal)
    {
        // Checks both the result code and the saved bytes, so a load that fails halfway after
        // changing something is noticed.
        EXPECT_EQ(setState(component, state, behaviour), kResultFalse);
        EXPECT_EQ(getState(component), valid);
    }

    std::unique_ptr<velk::tools::HostedPlugin> plugin;
    // Belongs to the plugin above and is used only while that instance exists.
    Steinberg::Vst::IComponent* component = nullptr;
    juce::MemoryBlock valid;
};

TEST_F(ComponentState, EveryFormOfTheOwnStateLoads)
{
    const auto content = contentOf(valid);
    // The bank is everything after the VstW header, including the trailer.
    const auto bank = slice(valid, vstwHeaderSize, valid.getSize() - vstwHeaderSize);
    struct Case
    {
        const char* name;
        juce::MemoryBlock state;
    };
    const Case cases[] = {
        {"the state as saved", valid},
        {"the bank without its VstW header", bank},
        {"the chunk and trailer alone", content},
        {"the chunk alone", bareChunkOf(valid)},
        {"bytes after the bank's chunk", joined({valid, bytesOf("extra")})},
        {"a VST3 preset file around the state", presetFile(valid)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The comparison is with valid in each case, so a shorter form such as the bare chunk must
        // restore the same state, and saving then gives the full form again.
        expectLoads(c.state);
    }
}

TEST_F(ComponentState, DamagedAndForeignStatesAreRefusedAndChangeNothing)
{
    const auto content = contentOf(valid);
    const size_t bank = vstwHeaderSize;
    // Envelope, chunk and trailer make up the whole state, so what remains without the first two
    // is the trailer.
    const size_t trailerSize = valid.getSize() - bareChunkOf(valid).getSize() - envelopeSize;
    // The 64-bit private data size sits directly before the magic that ends the state.
    const size_t privateSizeAt = valid.getSize() - trailerMagicSize - 8;

    juce::MemoryBlock noise(400, true);
    // A fixed formula gives the same bytes on each run: 11, 48, 85 and so on.
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = static_cast<char>((i * 37 + 11) & 0xff);

    struct Case
    {
        const char* name;
        juce::MemoryBlock state;
    };
    // Each case damages one thing and leaves the rest as saved where it can, so a refusal points
    // at that check. Sizes with the top bit set are negative as signed 32-bit values: 0xfffffff0
    // is -16 and 0xffffff00 is -256. The oversized chunk claims just one byte more than the
    // content holds, the smallest possible overrun.
    const Case cases[] = {
        {"no bytes", {}},
        {"the four bytes VstW", bytesOf("VstW")},
        {"the four bytes CcnK", bytesOf("CcnK")},
        {"the four bytes VST3", bytesOf("VST3")},
        {"noise", noise},
        {"a VstW header cut short", slice(valid, 0, 12)},
        {"a VstW header that claims 2 GB of header", withBigEndian(valid, 4, 0x7ffffff0)},
        {"a VstW header that claims a negative header", withBigEndian(valid, 4, 0xfffffff0)},
        {"a bank cut inside its header", slice(valid, 0, 100)},
        {"a bank whose chunk size is negative", withBigEndian(valid, bank + bankChunkSizeOffset, 0xffffff00)},
        {"a bank whose chunk size exceeds the state",
         withBigEndian(valid, bank + bankChunkSizeOffset, static_cast<std::uint32_t>(content.getSize() + 1))},
        {"a bank of another plug-in", withBigEndian(valid, bank + 16, 0x41424344)},
        {"a program instead of a bank", withBigEndian(valid, bank + 8, 0x46504368)},
        {"a bank chunk alone, cut short", slice(valid, bank, 64)},
        {"private data larger than the state", withLittleEndian64(valid, privateSizeAt, 1u << 20)},
        {"private data of 2^63 bytes", withLittleEndian64(valid, privateSizeAt, std::uint64_t{1} << 63)},
        {"private data that is not the framework's",
         [&]
         {
             // Works on a copy and changes a byte ahead of the size field, so the size itself
             // stays right and only the private data's identification is damaged.
             auto state = valid;
             state[privateSizeAt - 2] = static_cast<char>(0x7f);
             return state;
         }()},
        {"a trailer without a chunk", withBareChunk(valid, {})},
        {"a trailer alone", slice(valid, valid.getSize() - trailerSize, trailerSize)},
        {"a chunk of another product", withBareChunk(valid,
                                                     [&]
                                                     {
                                                         auto chunk = bareChunkOf(valid);
                                                         // The chunk keeps its length, so the refusal has to
                                                         // come from its content and not from a size that
                                                         // does not fit.
                                                         chunk[4] = 0;
                                                         return chunk;
                                                     }())},
        {"a VST3 preset file too short for its header", slice(presetFile(valid), 0, 40)},
        {"a VST3 preset file whose list lies outside", withLittleEndian64(presetFile(valid), 40, 1u << 30)},
        {"a VST3 preset file whose entry lies before it", presetFile(valid, -100, 150)},
        {"a VST3 preset file whose entry runs past its end", presetFile(valid, 48, 1 << 20)},
        {"a VST3 preset file with 2^31 entries", presetFile(valid, 48, -1, 0x7fffffff)},
        {"a VST3 preset file without a component entry", presetFile(valid, 48, -1, 0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All cases run against the same instance without a reset, which works because each
        // refusal must leave it at valid.
        expectRefused(c.state);
    }
}

TEST_F(ComponentState, HostStreamsThatMisbehaveDoNoHarm)
{
    struct Case
    {
        Behaviour behaviour;
        bool loads;
    };
    // The first three streams still deliver the right bytes, only in small pieces or with a
    // missing or wrong size, so the state must load. The others give no usable state and must be
    // refused.
    const Case cases[] = {
        {Behaviour::oneBytePerRead, true}, {Behaviour::unsized, true},      {Behaviour::hugeSize, true},
        {Behaviour::negativeCount, false}, {Behaviour::excessCount, false}, {Behaviour::failingReads, false},
        {Behaviour::endless, false},       {Behaviour::failingSeek, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.behaviour));
        // Loading is tried on a fresh instance and refusal on the shared one, so a successful load
        // never alters the state that the refusals are compared with.
        if (c.loads)
            expectLoads(valid, c.behaviour);
        else
            expectRefused(valid, c.behaviour);
    }
    // A null stream has its own result code, different from the kResultFalse given for unusable
    // content.
    EXPECT_EQ(component->setState(nullptr), Steinberg::kInvalidArgument);

    // Writing the state: short writes are continued, a failing stream is reported.
    const auto shortWrites = ByteStream::create({}, Behaviour::shortWrites);
    EXPECT_EQ(component->getState(shortWrites), kResultOk);
    EXPECT_EQ(shortWrites->getBytes(), valid);
    EXPECT_NE(component->getState(ByteStream::create({}, Behaviour::failingWrites)), kResultOk);
    EXPECT_EQ(component->getState(nullptr), Steinberg::kInvalidArgument);
}

// Whole saved states with random damage (a deterministic sequence): whatever the bytes, nothing is
// read outside them (the sanitizer build stops at the first stray read), a refused state leaves the
// instance exactly as it was, and the instance keeps producing finite audio.
TEST_F(ComponentState, MutatedStatesNeverHarmTheInstance)
{
    constexpr int caseCount = 4000;
    // The generator's sequence is fixed by the standard for a given seed, but the distribution's
    // mapping is not, so a case number identifies the same bytes only with the same standard
    // library.
    std::mt19937 random(15);
    // Gives 0 to limit - 1. A limit of 0 is handled apart because limit - 1 would wrap round to
    // the largest size_t.
    const auto below = [&random](size_t limit)
    { return limit == 0 ? size_t{0} : std::uniform_int_distribution<size_t>(0, limit - 1)(random); };
    // Values at the edges of size arithmetic: zero, small counts, the largest and smallest signed
    // 32-bit numbers, and small negatives such as 0xfffffff8, which is -8.
    const std::uint32_t interesting[] = {
        0, 1, 8, 0x7f, 0xff, 0x7fffffff, 0x80000000, 0xffffffff, 0xfffffff8, 0x00010000, 0x7ffffff0, 0x100};
    // Damage lands most often in the envelope and the trailer, where the sizes are.
    const auto position = [&](const juce::MemoryBlock& state)
    {
        // Needs a state of at least one byte, since size - 1 would wrap otherwise. For 1000 bytes
        // the second case picks from 952 to 999.
        const size_t size = state.getSize();
        switch (below(3))
        {
        case 0:
            return below(std::min(size, envelopeSize + 4));
        case 1:
            return size - 1 - below(std::min<size_t>(size, 48));
        default:
            return below(size);
        }
    };

    int refused = 0;
    for (int i = 0; i < caseCount; ++i)
    {
        juce::MemoryBlock state(valid);
        const int edits = 1 + static_cast<int>(below(3));
        // An earlier edit can cut the state to nothing, and no position is left to damage then, so
        // the loop ends.
        for (int edit = 0; edit < edits && state.getSize() > 0; ++edit)
        {
            const size_t at = position(state);
            switch (below(6))
            {
            case 0: // flip a byte
                // The mask is 1 to 255, never 0, so the byte really changes.
                state[at] = static_cast<char>(state[at] ^ static_cast<char>(1 + below(255)));
                break;
            case 1: // a 32-bit field, big- or little-endian
            {
                const auto value = interesting[below(std::size(interesting))];
                // A field that would cross the end is skipped, which makes this edit do nothing.
                if (at + 4 <= state.getSize())
                {
                    if (below(2) == 0)
                        writeBigEndian(state, at, value);
                    else
                        writeLittleEndian(state, at, value, 4);
                }
                break;
            }
            case 2: // cut the state
                // Keeps the bytes before at, so a position of 0 leaves an empty state.
                state.setSize(at);
                break;
            case 3: // insert bytes
            {
                juce::MemoryBlock inserted(1 + below(16));
                for (size_t b = 0; b < inserted.getSize(); ++b)
                    inserted[b] = static_cast<char>(below(256));
                state.insert(inserted.getData(), inserted.getSize(), at);
                break;
            }
            case 4: // remove bytes
                state.removeSection(at, 1 + below(16));
                break;
            default: // a 64-bit size
                // The shift of 0 to 32 places carries the values into the upper half: 0x80000000
                // shifted by 32 is 2^63, negative as a signed 64-bit size.
                if (at + 8 <= state.getSize())
                    writeLittleEndian(
                        state, at, std::uint64_t{interesting[below(std::size(interesting))]} << below(33), 8);
                break;
            }
        }

        // Either result is allowed, as damage may hit bytes that still form a loadable state. What
        // counts is the state of the instance afterwards.
        const auto result = setState(component, state);
        if (result != kResultOk)
        {
            ++refused;
            const auto after = getState(component);
            if (after != valid)
            {
                ADD_FAILURE() << "case " << i << ": a refused state changed the instance";
                // Restores the reference so that one failure does not make the following cases
                // fail too.
                setState(component, valid);
            }
        }
        else
        {
            // An accepted state has replaced the instance's own, so valid is loaded again before
            // the next comparison. This also shows that the instance still takes a good state
            // after a damaged one.
            ASSERT_EQ(setState(component, valid), kResultOk) << "case " << i;
        }
    }
    std::cout << "[ mutation ] " << caseCount << " damaged states: " << refused << " refused, "
              << caseCount - refused << " accepted\n";

    // The same instance that went through all the cases now processes a sine of 4096 samples,
    // which is 16 blocks of 256.
    juce::AudioBuffer<float> audio(2, 4096);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            audio.setSample(channel, i, 0.5f * std::sin(0.05f * static_cast<float>(i)));
    plugin->process(audio, 256, false);
    EXPECT_TRUE(std::isfinite(audio.getMagnitude(0, audio.getNumSamples())));
}

} // namespace
