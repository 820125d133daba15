/*
 * Stands between a VST3 host and an inner component, forwarding the host's calls and checking or
 * adjusting those that carry interface requests, states and block sizes. A state from the host is
 * read up to a limit, unwrapped, tested and wrapped again before the inner component receives it.
 * setupProcessing remembers the block size the inner processor accepted, and process splits longer
 * blocks into pieces of that size. The piece buffers are members reused by each piece, so process
 * must not run twice at once on one object.
 */
#include "plugin/host/CheckedVst3Component.h"

#include "plugin/host/HostCallScope.h"
#include "plugin/host/HostHandlerGate.h"
#include "plugin/host/Vst3MemoryStream.h"
#include "plugin/host/Vst3StreamTransfer.h"
#include "plugin/state/ComponentStateEnvelope.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace velk
{

using namespace Steinberg;
using namespace Steinberg::Vst;

// Returns null when the inner object lacks one of the three required interfaces; the half-built
// wrapper is then released by its smart pointer. The unit, connection and context requirement
// interfaces are optional and may stay null.
IPtr<CheckedVst3Component> CheckedVst3Component::wrap(FUnknown* inner, Rules rules)
{
    auto checked = owned(new CheckedVst3Component(inner, std::move(rules)));
    if (checked->identity == nullptr || checked->component == nullptr || checked->processor == nullptr)
        return {};
    return checked;
}

CheckedVst3Component::CheckedVst3Component(FUnknown* inner, Rules newRules)
    : CheckedVst3UnitInfo(interfaceOf<IUnitInfo>(inner, IUnitInfo_iid))
    , rules(std::move(newRules))
    , identity(interfaceOf<FUnknown>(inner, FUnknown_iid))
    , component(interfaceOf<IComponent>(inner, IComponent_iid))
    , processor(interfaceOf<IAudioProcessor>(inner, IAudioProcessor_iid))
    , connection(interfaceOf<IConnectionPoint>(inner, IConnectionPoint_iid))
    , requirements(interfaceOf<IProcessContextRequirements>(inner, IProcessContextRequirements_iid))
{
}

// Answers with the wrapper itself for the interfaces it covers, and offers the optional ones only
// when the inner object has them, so a host does not see features that are absent.
tresult PLUGIN_API CheckedVst3Component::queryInterface(const TUID interfaceId, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;
    *object = nullptr;
    const auto is = [interfaceId](const TUID other) { return FUnknownPrivate::iidEqual(interfaceId, other); };
    // The wrapper inherits FUnknown along several paths. Going through IComponent each time gives
    // the host one stable FUnknown address, which it may compare to tell objects apart.
    if (is(FUnknown_iid) || is(IPluginBase_iid) || is(IComponent_iid))
        *object = static_cast<IComponent*>(this);
    else if (is(IAudioProcessor_iid))
        *object = static_cast<IAudioProcessor*>(this);
    else if (is(IUnitInfo_iid) && units != nullptr)
        *object = static_cast<IUnitInfo*>(this);
    else if (is(IConnectionPoint_iid) && connection != nullptr)
        *object = static_cast<IConnectionPoint*>(this);
    else if (is(IProcessContextRequirements_iid) && requirements != nullptr)
        *object = static_cast<IProcessContextRequirements*>(this);

    if (*object != nullptr)
    {
        // The pointer handed out carries a reference that the caller must release.
        addRef();
        return kResultOk;
    }

    // Other interfaces come from the framework's component (its link to the controller is another
    // object), unless the answer is the component itself: through it a host would reach the
    // unchecked calls. (The other object cannot be asked who it is: the framework asserts when it
    // is queried.)
    return queryUnwrapped(*identity, interfaceId, object,
                          {identity.get(), static_cast<IPluginBase*>(component.get()), component.get(),
                           processor.get(), units.get(), connection.get(), requirements.get()});
}

// Passes a request on to inner but refuses an answer that is one of wrappedFacets. The comparison
// is by address, and one object can have a different address for each interface, so the caller has
// to list them all.
tresult CheckedVst3Component::queryUnwrapped(FUnknown& inner, const TUID interfaceId, void** object,
                                             std::initializer_list<const void*> wrappedFacets)
{
    *object = nullptr;
    void* other = nullptr;
    if (inner.queryInterface(interfaceId, &other) != kResultOk || other == nullptr)
        return kNoInterface;
    if (std::find(wrappedFacets.begin(), wrappedFacets.end(), other) != wrappedFacets.end())
    {
        // The successful query added a reference, which must be given back when the answer is
        // withheld.
        static_cast<FUnknown*>(other)->release();
        return kNoInterface;
    }
    *object = other;
    return kResultOk;
}

uint32 PLUGIN_API CheckedVst3Component::addRef()
{
    return ++references;
}

uint32 PLUGIN_API CheckedVst3Component::release()
{
    // The count is kept in a local because the object may already be gone when the method returns.
    const uint32 remaining = --references;
    // The host may let go of the plug-in from inside a call the plug-in made to it.
    if (remaining == 0)
        HostCallScope::deferUntilOutside(HostCallScope::Stage::plugin, [this] { delete this; });
    return remaining;
}

tresult PLUGIN_API CheckedVst3Component::initialize(FUnknown* context)
{
    const HostCallScope call;
    return component->initialize(context);
}

tresult PLUGIN_API CheckedVst3Component::terminate()
{
    const HostCallScope call;
    return component->terminate();
}

tresult PLUGIN_API CheckedVst3Component::getControllerClassId(TUID classId)
{
    return component->getControllerClassId(classId);
}

tresult PLUGIN_API CheckedVst3Component::setIoMode(IoMode mode)
{
    const HostCallScope call;
    return component->setIoMode(mode);
}

int32 PLUGIN_API CheckedVst3Component::getBusCount(MediaType type, BusDirection direction)
{
    return component->getBusCount(type, direction);
}

tresult PLUGIN_API CheckedVst3Component::getBusInfo(MediaType type, BusDirection direction, int32 index,
                                                    BusInfo& bus)
{
    return component->getBusInfo(type, direction, index, bus);
}

tresult PLUGIN_API CheckedVst3Component::getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo)
{
    return component->getRoutingInfo(inInfo, outInfo);
}

tresult PLUGIN_API CheckedVst3Component::activateBus(MediaType type, BusDirection direction, int32 index,
                                                     TBool state)
{
    const HostCallScope call;
    return component->activateBus(type, direction, index, state);
}

tresult PLUGIN_API CheckedVst3Component::setActive(TBool state)
{
    const HostCallScope call;
    return component->setActive(state);
}

// Accepts a state only after it has passed the size limit, the envelope check and the chunk check,
// in that order. A refusal at any of them returns before the inner component is called, so its
// current state stays as it was.
tresult PLUGIN_API CheckedVst3Component::setState(IBStream* state)
{
    const HostCallScope call;
    // Nothing asks the host to restart while it hands over a state, not even a host call made from
    // the host's own stream.
    const HostHandlerGate::ScopedLoad load;
    if (state == nullptr)
        return kInvalidArgument;
    // Reading and unwrapping allocate memory and may throw; no exception may cross the plug-in
    // interface into the host.
    try
    {
        const std::optional<std::vector<char>> bytes =
            Vst3StreamTransfer::readAll(*state, rules.maximumStateSize);
        if (!bytes.has_value())
            return kResultFalse;
        const std::optional<ComponentStateEnvelope::Contents> contents =
            ComponentStateEnvelope::unwrap(std::string_view(bytes->data(), bytes->size()), rules.pluginCode);
        // An unset acceptsChunk refuses every state, and testing it first also avoids calling an
        // empty function.
        if (!contents.has_value() || !rules.acceptsChunk ||
            !rules.acceptsChunk(contents->chunk.data(), contents->chunk.size()))
            return kResultFalse;
        // The inner component gets a new stream built from the unwrapped contents, not the host's
        // own stream.
        return component->setState(Vst3MemoryStream::create(ComponentStateEnvelope::rewrap(*contents)));
    }
    catch (...)
    {
        return kResultFalse;
    }
}

tresult PLUGIN_API CheckedVst3Component::getState(IBStream* state)
{
    const HostCallScope call;
    if (state == nullptr)
        return kInvalidArgument;
    try
    {
        // The state is collected in a private stream first, so the host's stream receives nothing
        // when the inner component fails.
        const IPtr<Vst3MemoryStream> collected = Vst3MemoryStream::create();
        const tresult result = component->getState(collected);
        if (result != kResultOk)
            return result;
        return Vst3StreamTransfer::writeAll(*state, collected->getBytes());
    }
    catch (...)
    {
        return kInternalError;
    }
}

tresult PLUGIN_API CheckedVst3Component::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                            SpeakerArrangement* outputs, int32 numOuts)
{
    const HostCallScope call;
    return processor->setBusArrangements(inputs, numIns, outputs, numOuts);
}

tresult PLUGIN_API CheckedVst3Component::getBusArrangement(BusDirection direction, int32 index,
                                                           SpeakerArrangement& arrangement)
{
    return processor->getBusArrangement(direction, index, arrangement);
}

tresult PLUGIN_API CheckedVst3Component::canProcessSampleSize(int32 symbolicSampleSize)
{
    return processor->canProcessSampleSize(symbolicSampleSize);
}

uint32 PLUGIN_API CheckedVst3Component::getLatencySamples()
{
    return processor->getLatencySamples();
}

// Turns the host's announced block size into one the inner processor may be prepared with. With a
// maximum of 4096, 10000 becomes 4096 and 512 stays; zero or a negative size gives the default,
// itself capped at the maximum.
int32_t CheckedVst3Component::limitBlockSize(int32_t announced) const
{
    if (announced <= 0)
        return std::min(defaultBlockSize, rules.maximumBlockSize);
    return std::min(announced, rules.maximumBlockSize);
}

tresult PLUGIN_API CheckedVst3Component::setupProcessing(ProcessSetup& setup)
{
    const HostCallScope call;
    // Works on a copy so that the host's own structure keeps the size it announced.
    ProcessSetup limited = setup;
    limited.maxSamplesPerBlock = limitBlockSize(setup.maxSamplesPerBlock);
    const tresult result = processor->setupProcessing(limited);
    // Changes only on success, so process goes on splitting at the size the inner processor last
    // accepted.
    if (result == kResultOk)
        preparedBlockSize = limited.maxSamplesPerBlock;
    return result;
}

tresult PLUGIN_API CheckedVst3Component::setProcessing(TBool state)
{
    return processor->setProcessing(state);
}

tresult PLUGIN_API CheckedVst3Component::process(ProcessData& data)
{
    if (data.numSamples < 0)
        return kInvalidArgument;
    // The usual case passes the host's data through untouched, without copying any bus structures.
    if (data.numSamples <= preparedBlockSize)
        return processor->process(data);
    return processInPieces(data);
}

// Fills pieceBuses with copies of the host's buses whose channel pointers are moved on by start
// samples. No audio is copied: the inner processor works directly in the host's buffers. The
// pointers go into fixed arrays, so nothing is allocated during processing, and false is returned
// when the buses or channels do not fit.
bool CheckedVst3Component::pointInto(const AudioBusBuffers* buses, int32 count, int32 start,
                                     bool doublePrecision,
                                     std::array<AudioBusBuffers, maximumBuses>& pieceBuses,
                                     std::array<Sample32*, maximumChannels>& pointers32,
                                     std::array<Sample64*, maximumChannels>& pointers64)
{
    if (count < 0 || count > maximumBuses || (count > 0 && buses == nullptr))
        return false;
    int32 used = 0;
    for (int32 bus = 0; bus < count; ++bus)
    {
        const AudioBusBuffers& whole = buses[bus];
        AudioBusBuffers& piece = pieceBuses[static_cast<size_t>(bus)];
        piece = whole;
        const int32 channels = whole.numChannels;
        // Comparing with the room left avoids adding a huge channel count to used, which could
        // overflow. If the maximum were 8 and 6 were used, a bus of 3 channels would be refused.
        if (channels < 0 || channels > maximumChannels - used)
            return false;
        // The 32-bit and 64-bit pointers share one union, so this test covers both precisions. The
        // copied bus keeps its null pointer and takes up no room in the arrays.
        if (whole.channelBuffers32 == nullptr)
            continue;
        for (int32 channel = 0; channel < channels; ++channel)
        {
            const auto index = static_cast<size_t>(used + channel);
            if (doublePrecision)
            {
                Sample64* const samples = whole.channelBuffers64[channel];
                // A null channel stays null; with an offset added it would look like a valid
                // buffer.
                pointers64[index] = samples == nullptr ? nullptr : samples + start;
            }
            else
            {
                Sample32* const samples = whole.channelBuffers32[channel];
                pointers32[index] = samples == nullptr ? nullptr : samples + start;
            }
        }
        // All buses share one pointer array, each owning the stretch that begins at used: after a
        // stereo bus the next one starts at index 2.
        if (doublePrecision)
            piece.channelBuffers64 = pointers64.data() + used;
        else
            piece.channelBuffers32 = pointers32.data() + used;
        used += channels;
    }
    return true;
}

tresult CheckedVst3Component::processInPieces(ProcessData& data)
{
    // Blocks beyond the prepared size are against the VST3 rules, but some hosts send them, and
    // the framework's buffers hold only the prepared size.
    const int32 pieceSize = std::max<int32>(1, preparedBlockSize);
    const bool doublePrecision = data.symbolicSampleSize == kSample64;
    // With a prepared size of 512, a block of 1200 samples runs as pieces starting at 0, 512 and
    // 1024, with 512, 512 and 176 samples.
    for (int32 start = 0; start < data.numSamples; start += pieceSize)
    {
        ProcessData piece = data;
        piece.numSamples = std::min(pieceSize, data.numSamples - start);
        // The checks do not depend on start, so an unusable bus layout is refused at the first
        // piece, before any audio has been processed.
        if (!pointInto(data.inputs, data.numInputs, start, doublePrecision, pieceInputs, inputs32,
                       inputs64) ||
            !pointInto(data.outputs, data.numOutputs, start, doublePrecision, pieceOutputs, outputs32,
                       outputs64))
            return kInvalidArgument;
        piece.inputs = data.numInputs > 0 ? pieceInputs.data() : data.inputs;
        piece.outputs = data.numOutputs > 0 ? pieceOutputs.data() : data.outputs;

        // Parameter changes and events go in with the first piece only; passing them again would
        // apply them once per piece.
        if (start > 0)
        {
            piece.inputParameterChanges = nullptr;
            piece.inputEvents = nullptr;
            if (data.processContext != nullptr)
            {
                // The host's context is copied, not altered, and the copy's sample positions move
                // to the start of the piece: 48000 becomes 48512 for a piece starting at 512. The
                // continuous time is moved only when its flag says it is valid.
                pieceContext = *data.processContext;
                pieceContext.projectTimeSamples += start;
                if ((pieceContext.state & ProcessContext::kContTimeValid) != 0)
                    pieceContext.continousTimeSamples += start;
                piece.processContext = &pieceContext;
            }
        }
        // Only the last piece gets the host's output lists; the earlier ones run with null, which
        // VST3 allows because these lists are optional.
        if (start + piece.numSamples < data.numSamples)
        {
            piece.outputParameterChanges = nullptr;
            piece.outputEvents = nullptr;
        }

        const tresult result = processor->process(piece);
        // An error ends the block at once: earlier pieces have already been written to the host's
        // buffers and later ones are not processed.
        if (result != kResultOk)
            return result;
    }
    return kResultOk;
}

uint32 PLUGIN_API CheckedVst3Component::getTailSamples()
{
    return processor->getTailSamples();
}

tresult PLUGIN_API CheckedVst3Component::connect(IConnectionPoint* other)
{
    const HostCallScope call;
    // The inner object may have no connection point, hence the null test here and in the two
    // methods below.
    return connection != nullptr ? connection->connect(other) : kNotImplemented;
}

tresult PLUGIN_API CheckedVst3Component::disconnect(IConnectionPoint* other)
{
    const HostCallScope call;
    return connection != nullptr ? connection->disconnect(other) : kNotImplemented;
}

tresult PLUGIN_API CheckedVst3Component::notify(IMessage* message)
{
    const HostCallScope call;
    return connection != nullptr ? connection->notify(message) : kNotImplemented;
}

uint32 PLUGIN_API CheckedVst3Component::getProcessContextRequirements()
{
    // Without the optional interface the answer is 0, meaning that no context fields are
    // requested.
    return requirements != nullptr ? requirements->getProcessContextRequirements() : 0;
}

} // namespace velk
