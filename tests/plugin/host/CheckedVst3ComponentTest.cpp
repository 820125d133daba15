/*
 * Checks the layer that stands between a VST3 host and the framework's component, with a fake
 * inner component that records what gets through. The tests wrap such a fake, call the layer as a
 * host would, and compare the records with what was sent: the states received, the block size set
 * up and the blocks processed. ByteStream plays hosts whose streams read, write or seek in awkward
 * ways. The order of calls matters for audio: setupProcessing fixes the size above which process
 * cuts a block into pieces, so it has to come first.
 */
#include "plugin/host/CheckedVst3Component.h"

#include "plugin/host/Vst3StreamTransfer.h"
#include "support/ByteStream.h"
#include "support/ComponentStateBytes.h"

#include <pluginterfaces/gui/iplugview.h>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <vector>

namespace
{

using namespace Steinberg;
using namespace Steinberg::Vst;
using velk::CheckedVst3Component;
using Behaviour = ByteStream::Behaviour;

// The length comes from strlen, so the terminating null is left out: "ours" gives a block of 4
// bytes.
juce::MemoryBlock bytesOf(const char* text)
{
    return {text, std::strlen(text)};
}

/** What the framework's component is handed: the states it reads, the block size it is set up
    for and the blocks it processes. It also answers IPlugView with itself (a facet a host must not
    reach) and IPlugFrame with another object. */
class FakeComponent : public IComponent, public IAudioProcessor
{
public:
    // One call of process, copied out field by field because the ProcessData belongs to the caller
    // and is only good during the call.
    struct Block
    {
        int32 samples;
        // Address of the block's first sample in input channel 1, while firstOutput is taken from
        // output channel 0. Looking at the second input channel shows that a piece's offset is
        // applied to more than the first one.
        const Sample32* firstInput;
        Sample32* firstOutput;
        bool inputChanges;
        bool outputChanges;
        // -1 when the block came without a process context.
        TSamples projectTime;
    };

    // One entry for each setState call, so a test can tell "nothing was handed on" from "handed on
    // once" and compare the exact bytes.
    std::vector<juce::MemoryBlock> states;
    int32 setUpBlockSize = 0;
    std::vector<Block> blocks;
    juce::MemoryBlock ownState = bytesOf("the framework's state");
    // Answers for IPlugFrame when set. The fake does not own it, so it has to outlive its use;
    // while it is null, IPlugFrame counts as unsupported.
    FUnknown* otherObject = nullptr;

    tresult PLUGIN_API queryInterface(const TUID interfaceId, void** object) override
    {
        const auto is = [interfaceId](const TUID other)
        { return FUnknownPrivate::iidEqual(interfaceId, other); };
        // The cast has to name one base, because FUnknown is inherited twice, and naming the same
        // one each time keeps the object's identity pointer stable. For IPlugView the result is
        // good only for comparing addresses: the class implements no view methods, so none may be
        // called through it.
        if (is(FUnknown_iid) || is(IPluginBase_iid) || is(IComponent_iid) || is(IPlugView_iid))
            *object = static_cast<IComponent*>(this);
        else if (is(IAudioProcessor_iid))
            *object = static_cast<IAudioProcessor*>(this);
        else if (is(IPlugFrame_iid) && otherObject != nullptr)
            *object = otherObject;
        else
        {
            *object = nullptr;
            return kNoInterface;
        }
        // Whoever receives an interface from queryInterface owns a reference to it. The cast from
        // void* works because each pointer stored above is to an interface that begins with
        // FUnknown.
        static_cast<FUnknown*>(*object)->addRef();
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return ++references; }
    // Reaching zero deletes nothing, since the tests keep their fakes on the stack.
    uint32 PLUGIN_API release() override { return --references; }

    tresult PLUGIN_API initialize(FUnknown*) override { return kResultOk; }
    tresult PLUGIN_API terminate() override { return kResultOk; }
    tresult PLUGIN_API getControllerClassId(TUID) override { return kNotImplemented; }
    tresult PLUGIN_API setIoMode(IoMode) override { return kNotImplemented; }
    int32 PLUGIN_API getBusCount(MediaType, BusDirection) override { return 1; }
    tresult PLUGIN_API getBusInfo(MediaType, BusDirection, int32, BusInfo&) override
    {
        return kNotImplemented;
    }
    tresult PLUGIN_API getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kNotImplemented; }
    tresult PLUGIN_API activateBus(MediaType, BusDirection, int32, TBool) override { return kResultOk; }
    tresult PLUGIN_API setActive(TBool) override { return kResultOk; }

    tresult PLUGIN_API setState(IBStream* state) override
    {
        const auto bytes = velk::Vst3StreamTransfer::readAll(*state, 1 << 20);
        states.emplace_back(bytes->data(), bytes->size());
        return kResultOk;
    }

    tresult PLUGIN_API getState(IBStream* state) override
    {
        // Writes everything in one call and does not ask how much was taken, so the fake never
        // notices a short write. A complete copy in the host's stream is therefore the layer's
        // work.
        return state->write(ownState.getData(), static_cast<int32>(ownState.getSize()), nullptr);
    }

    tresult PLUGIN_API setBusArrangements(SpeakerArrangement*, int32, SpeakerArrangement*, int32) override
    {
        return kResultOk;
    }
    tresult PLUGIN_API getBusArrangement(BusDirection, int32, SpeakerArrangement&) override
    {
        return kResultOk;
    }
    tresult PLUGIN_API canProcessSampleSize(int32) override { return kResultOk; }
    uint32 PLUGIN_API getLatencySamples() override { return 0; }

    tresult PLUGIN_API setupProcessing(ProcessSetup& setup) override
    {
        setUpBlockSize = setup.maxSamplesPerBlock;
        return kResultOk;
    }

    tresult PLUGIN_API setProcessing(TBool) override { return kResultOk; }

    tresult PLUGIN_API process(ProcessData& data) override
    {
        // Needs at least one input bus with two channels and one output bus with one channel; the
        // indices are not checked. Only addresses are stored, no samples are read.
        blocks.push_back({data.numSamples, data.inputs[0].channelBuffers32[1],
                          data.outputs[0].channelBuffers32[0], data.inputParameterChanges != nullptr,
                          data.outputParameterChanges != nullptr,
                          data.processContext != nullptr ? data.processContext->projectTimeSamples : -1});
        return kResultOk;
    }

    uint32 PLUGIN_API getTailSamples() override { return 0; }

    std::atomic<uint32> references{1};
};

/** Rules that accept the chunks that read "ours". */
CheckedVst3Component::Rules rules()
{
    CheckedVst3Component::Rules rules;
    rules.pluginCode = 0x43485253;
    // The view compares length as well as content, so a longer chunk that merely starts with
    // "ours" is refused, and the data needs no terminating null.
    rules.acceptsChunk = [](const char* data, size_t size) { return std::string_view(data, size) == "ours"; };
    // The upper limit that the block size test runs into with 4097 and 1 << 28.
    rules.maximumBlockSize = 4096;
    return rules;
}

// Accepted states come in several forms but must reach the framework in a single one; refused
// states must not reach it at all.
TEST(CheckedVst3Component, ChecksStatesBeforeTheFrameworkSeesThem)
{
    using namespace componentstate;
    const auto chunk = bytesOf("ours");
    // The form expected inside, whichever form came in: the chunk followed by its trailer, without
    // an envelope. The cases that arrive without a trailer therefore show that the layer adds one.
    const auto rewrapped = withTrailer(chunk);
    struct Case
    {
        const char* name;
        juce::MemoryBlock state;
        Behaviour behaviour;
        // True if the fake must receive exactly one state, false if the call must fail with the
        // fake untouched.
        bool handedOn;
    };
    // The first four cases vary the wrapping or the reading speed around an acceptable chunk. The
    // others each spoil one thing: the chunk's content, the bank's code, the private data or the
    // stream. In the second case, the 4 added to the bank header's size is the length of "ours".
    const Case cases[] = {
        {"the whole form", envelope(withTrailer(chunk)), Behaviour::normal, true},
        {"the bank alone", slice(envelope(chunk), vstwHeaderSize, bankHeaderSize + 4), Behaviour::normal,
         true},
        {"the chunk without trailer", chunk, Behaviour::normal, true},
        {"read a byte at a time", envelope(withTrailer(chunk)), Behaviour::oneBytePerRead, true},
        {"a chunk the plug-in refuses", envelope(withTrailer(bytesOf("theirs"))), Behaviour::normal, false},
        {"another plug-in's bank", envelope(withTrailer(chunk), 0x41424344), Behaviour::normal, false},
        {"private data that is not the framework's", envelope(withTrailer(chunk, bytesOf("x"))),
         Behaviour::normal, false},
        {"a stream that reports -1 bytes read", envelope(withTrailer(chunk)), Behaviour::negativeCount,
         false},
        {"a stream that cannot seek", envelope(withTrailer(chunk)), Behaviour::failingSeek, false},
        {"a stream without end", envelope(withTrailer(chunk)), Behaviour::endless, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new fake for each case, so that the count of states starts at zero.
        FakeComponent inner;
        const auto checked = CheckedVst3Component::wrap(static_cast<IComponent*>(&inner), rules());
        ASSERT_NE(checked, nullptr);
        const auto result = checked->setState(ByteStream::create(c.state, c.behaviour));
        if (c.handedOn)
        {
            EXPECT_EQ(result, kResultOk);
            // An assertion rather than an expectation, because front() on an empty vector is
            // undefined.
            ASSERT_EQ(inner.states.size(), 1u);
            EXPECT_EQ(inner.states.front(), rewrapped);
        }
        else
        {
            // Every refusal gives the same result, whether the content or the stream was at fault.
            EXPECT_EQ(result, kResultFalse);
            EXPECT_TRUE(inner.states.empty());
        }
    }
}

// A stream may take fewer bytes than it is offered, so the layer has to go on until all are
// written; a stream whose writes fail must give an error instead of a silently cut state.
TEST(CheckedVst3Component, WritesTheWholeStateToStreamsThatTakeLittleAtATime)
{
    FakeComponent inner;
    const auto checked = CheckedVst3Component::wrap(static_cast<IComponent*>(&inner), rules());
    const auto shortWrites = ByteStream::create({}, Behaviour::shortWrites);
    EXPECT_EQ(checked->getState(shortWrites), kResultOk);
    EXPECT_EQ(shortWrites->getBytes(), inner.ownState);
    EXPECT_EQ(checked->getState(ByteStream::create({}, Behaviour::failingWrites)), kInternalError);
}

TEST(CheckedVst3Component, LimitsTheBlockSizeTheFrameworkPreparesFor)
{
    struct Case
    {
        int32 announced;
        int32 prepared;
    };
    // The limit itself is allowed, so 4096 stays and 4097 becomes 4096. A size of zero or less
    // says nothing useful, and 1024 is prepared in its place.
    const Case cases[] = {{512, 512}, {4096, 4096}, {4097, 4096}, {1 << 28, 4096}, {0, 1024}, {-5, 1024}};
    for (const auto& c : cases)
    {
        FakeComponent inner;
        const auto checked = CheckedVst3Component::wrap(static_cast<IComponent*>(&inner), rules());
        ProcessSetup setup{kRealtime, kSample32, c.announced, 48000.0};
        EXPECT_EQ(checked->setupProcessing(setup), kResultOk);
        EXPECT_EQ(inner.setUpBlockSize, c.prepared) << c.announced;
        EXPECT_EQ(checked->getPreparedBlockSize(), c.prepared) << c.announced;
        // The set-up is passed by non-const reference, so the layer has to change a copy: for 4097
        // the fake sees 4096 while the host still reads 4097.
        EXPECT_EQ(setup.maxSamplesPerBlock, c.announced) << "the host's set-up stays as it was";
    }
}

// Prepares for 1000 samples, then sends blocks of exactly that size, of two and a half times that
// size and of a negative size.
TEST(CheckedVst3Component, BlocksLargerThanPreparedArriveInPieces)
{
    FakeComponent inner;
    const auto checked = CheckedVst3Component::wrap(static_cast<IComponent*>(&inner), rules());
    ProcessSetup setup{kRealtime, kSample32, 1000, 48000.0};
    checked->setupProcessing(setup);

    // One buffer holds four channels of 2500 samples: the inputs start at 0 and 2500, the outputs
    // at 5000 and 7500. An offset applied to the wrong channel would thus give a different
    // address.
    std::vector<float> samples(4 * 2500);
    Sample32* inputChannels[] = {samples.data(), samples.data() + 2500};
    Sample32* outputChannels[] = {samples.data() + 5000, samples.data() + 7500};
    AudioBusBuffers input;
    input.numChannels = 2;
    input.channelBuffers32 = inputChannels;
    AudioBusBuffers output;
    output.numChannels = 2;
    output.channelBuffers32 = outputChannels;
    ProcessContext context{};
    context.projectTimeSamples = 100;
    auto* const changes = reinterpret_cast<IParameterChanges*>(&context); // only compared with null

    const auto processBlock = [&](int32 samplesInBlock)
    {
        // Forgets the pieces of the previous call, so that the sizes checked below belong to one
        // host block.
        inner.blocks.clear();
        ProcessData data;
        data.numSamples = samplesInBlock;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &input;
        data.outputs = &output;
        data.inputParameterChanges = changes;
        data.outputParameterChanges = changes;
        data.processContext = &context;
        return checked->process(data);
    };

    // A block of just the prepared size is not split.
    EXPECT_EQ(processBlock(1000), kResultOk);
    ASSERT_EQ(inner.blocks.size(), 1u);
    EXPECT_EQ(inner.blocks[0].samples, 1000);

    // 2500 samples at 1000 prepared make pieces of 1000, 1000 and 500.
    EXPECT_EQ(processBlock(2500), kResultOk);
    ASSERT_EQ(inner.blocks.size(), 3u);
    for (int32 piece = 0; piece < 3; ++piece)
    {
        SCOPED_TRACE(piece);
        const auto& block = inner.blocks[static_cast<size_t>(piece)];
        EXPECT_EQ(block.samples, piece < 2 ? 1000 : 500);
        // The channel array is read after the call, so these comparisons also fail if the layer
        // leaves the host's pointers moved on. For piece 2 the expected address is the channel's
        // start plus 2000.
        EXPECT_EQ(block.firstInput, inputChannels[1] + 1000 * piece);
        EXPECT_EQ(block.firstOutput, outputChannels[0] + 1000 * piece);
        // Input changes go with the first piece only, so that they are not applied three times;
        // the output changes are offered only to the last piece.
        EXPECT_EQ(block.inputChanges, piece == 0);
        EXPECT_EQ(block.outputChanges, piece == 2);
        // Each piece carries its own position: 100, 1100 and 2100.
        EXPECT_EQ(block.projectTime, 100 + 1000 * piece);
    }
    EXPECT_EQ(processBlock(-1), kInvalidArgument);
}

TEST(CheckedVst3Component, HandsOutNoneOfTheFrameworksOwnInterfaces)
{
    FakeComponent other;
    FakeComponent inner;
    inner.otherObject = static_cast<IComponent*>(&other);
    const auto checked = CheckedVst3Component::wrap(static_cast<IComponent*>(&inner), rules());

    void* object = nullptr;
    for (const auto* iid : {FUnknown_iid, IComponent_iid, IAudioProcessor_iid})
    {
        ASSERT_EQ(checked->queryInterface(iid, &object), kResultOk);
        // A pointer to the inner component would let the host call it directly, past the checks on
        // states and block sizes.
        EXPECT_NE(object, static_cast<void*>(static_cast<IComponent*>(&inner)));
        // Gives back the reference that queryInterface added; the same holds for the other object
        // below.
        static_cast<FUnknown*>(object)->release();
    }
    // The framework's component answering for an interface of its own is not passed on; another
    // object is.
    EXPECT_EQ(checked->queryInterface(IPlugView_iid, &object), kNoInterface);
    // A failed query must also clear the pointer, which still holds the address from the loop
    // above.
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(checked->queryInterface(IPlugFrame_iid, &object), kResultOk);
    EXPECT_EQ(object, static_cast<void*>(static_cast<IComponent*>(&other)));
    static_cast<FUnknown*>(object)->release();
    // The layer has no connection point because the framework's component has none.
    EXPECT_EQ(checked->queryInterface(IConnectionPoint_iid, &object), kNoInterface);
}

} // namespace
