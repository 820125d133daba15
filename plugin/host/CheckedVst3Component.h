#pragma once

#include "plugin/host/CheckedVst3UnitInfo.h"

#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>

namespace velk
{

/** The plug-in's VST3 component as hosts see it: a thin layer over the framework's component that
    checks what a host hands over before the framework's code sees it, and forwards every other call
    unchanged.

    - setState reads the host's stream defensively (Vst3StreamTransfer), accepts only this plug-in's
      state in one of the forms of ComponentStateEnvelope whose chunk the plug-in would apply, and
      hands the framework's component that state rewrapped in the one form it reads without looking
      for an envelope. Anything else is refused (kResultFalse) and reaches nobody, so it changes
      nothing. While the framework applies a state, no restart request reaches the host
      (HostHandlerGate::ScopedLoad). getState collects the framework's state and writes it to the
      host's stream, continuing short writes.
    - setupProcessing limits the maximum block size the framework's component prepares for to
      Rules::maximumBlockSize (a host's announced size of 0 or less counts as defaultBlockSize), and
      process hands on blocks larger than the size prepared for in pieces of at most that size (the
      parameter changes and events with the first piece, the output changes and events with the
      last, the process context advanced for each), so that no block outgrows what the framework
      has prepared.
    - The host calls other than the processing ones are marked (HostCallScope): a host that lets go
      of the plug-in from inside a call the plug-in makes to it during one of them finds the
      component there until the call returns.

    Interfaces: IComponent (with IPluginBase), IAudioProcessor, and IUnitInfo, IConnectionPoint and
    IProcessContextRequirements where the framework's component has them; a query for any other
    interface is answered by the framework's component unless the answer is one of that component's
    own interfaces (which would bypass this layer).

    Threads: as the VST3 interfaces say (state and set-up calls on the host's message thread,
    process on its audio thread). process allocates nothing and takes no lock.
    @see CheckedVst3Factory, ComponentStateEnvelope */
class CheckedVst3Component : public Steinberg::Vst::IComponent,
                             public Steinberg::Vst::IAudioProcessor,
                             public CheckedVst3UnitInfo,
                             public Steinberg::Vst::IConnectionPoint,
                             public Steinberg::Vst::IProcessContextRequirements
{
public:
    /** The largest block the framework's component is prepared for until the host sets up
        processing, and in place of an announced size of 0 or less. */
    static constexpr int32_t defaultBlockSize = 1024;
    /** The most buses and channels per direction a block handed on in pieces may have; a larger
        block of more buses or channels is refused. */
    static constexpr int32_t maximumBuses = 16;
    static constexpr int32_t maximumChannels = 128;

    /** What a state and a process set-up must keep to. */
    struct Rules
    {
        /** The plug-in code that a state's VST2 bank must carry. */
        int32_t pluginCode = 0;
        /** True for a host state chunk (without envelope and trailer) that the plug-in applies. */
        std::function<bool(const char* data, size_t size)> acceptsChunk;
        /** The largest block the framework's component is prepared for and handed. */
        int32_t maximumBlockSize = 8192;
        /** The largest state read from a host's stream. */
        size_t maximumStateSize = size_t{16} << 20;
    };

    /** A checked component over inner, which must offer IComponent and IAudioProcessor (null
        otherwise). Holds its own references to inner. */
    static Steinberg::IPtr<CheckedVst3Component> wrap(Steinberg::FUnknown* inner, Rules rules);

    /** The interface interfaceId of object, held with its own reference; null when it offers none. */
    template <typename Interface>
    static Steinberg::IPtr<Interface> interfaceOf(Steinberg::FUnknown* object,
                                                  const Steinberg::TUID interfaceId)
    {
        void* found = nullptr;
        if (object == nullptr || object->queryInterface(interfaceId, &found) != Steinberg::kResultOk ||
            found == nullptr)
            return {};
        return Steinberg::owned(static_cast<Interface*>(found));
    }

    /** Asks inner for an interface that a wrapper does not offer itself: the answer, unless it is one
        of the wrapped facets (through which a caller would bypass the wrapper), else kNoInterface. */
    static Steinberg::tresult queryUnwrapped(Steinberg::FUnknown& inner, const Steinberg::TUID interfaceId,
                                             void** object, std::initializer_list<const void*> wrappedFacets);

    CheckedVst3Component(const CheckedVst3Component&) = delete;
    CheckedVst3Component& operator=(const CheckedVst3Component&) = delete;

    /** The largest block the framework's component is prepared for now. */
    int32_t getPreparedBlockSize() const { return preparedBlockSize; }

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interfaceId, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // IPluginBase
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;

    // IComponent
    Steinberg::tresult PLUGIN_API getControllerClassId(Steinberg::TUID classId) override;
    Steinberg::tresult PLUGIN_API setIoMode(Steinberg::Vst::IoMode mode) override;
    Steinberg::int32 PLUGIN_API getBusCount(Steinberg::Vst::MediaType type,
                                            Steinberg::Vst::BusDirection direction) override;
    Steinberg::tresult PLUGIN_API getBusInfo(Steinberg::Vst::MediaType type,
                                             Steinberg::Vst::BusDirection direction, Steinberg::int32 index,
                                             Steinberg::Vst::BusInfo& bus) override;
    Steinberg::tresult PLUGIN_API getRoutingInfo(Steinberg::Vst::RoutingInfo& inInfo,
                                                 Steinberg::Vst::RoutingInfo& outInfo) override;
    Steinberg::tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type,
                                              Steinberg::Vst::BusDirection direction, Steinberg::int32 index,
                                              Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;

    // IAudioProcessor
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection direction,
                                                    Steinberg::int32 index,
                                                    Steinberg::Vst::SpeakerArrangement& arrangement) override;
    Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    Steinberg::uint32 PLUGIN_API getTailSamples() override;

    // IConnectionPoint
    Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;

    // IProcessContextRequirements
    Steinberg::uint32 PLUGIN_API getProcessContextRequirements() override;

private:
    CheckedVst3Component(Steinberg::FUnknown* inner, Rules rules);
    virtual ~CheckedVst3Component() = default;

    /** The size the framework's component is prepared for when the host announces this one. */
    int32_t limitBlockSize(int32_t announced) const;
    Steinberg::tresult processInPieces(Steinberg::Vst::ProcessData& data);
    /** Points the piece's bus buffers start samples into the block's; false when the block has
        more buses or channels than there is room for. */
    bool pointInto(const Steinberg::Vst::AudioBusBuffers* buses, Steinberg::int32 count,
                   Steinberg::int32 start, bool doublePrecision,
                   std::array<Steinberg::Vst::AudioBusBuffers, maximumBuses>& pieceBuses,
                   std::array<Steinberg::Vst::Sample32*, maximumChannels>& pointers32,
                   std::array<Steinberg::Vst::Sample64*, maximumChannels>& pointers64);

    Rules rules;
    Steinberg::IPtr<Steinberg::FUnknown> identity;
    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> connection;
    Steinberg::IPtr<Steinberg::Vst::IProcessContextRequirements> requirements;
    std::atomic<Steinberg::uint32> references{1};
    std::atomic<int32_t> preparedBlockSize{defaultBlockSize};

    // The pieces of a block larger than the prepared size.
    std::array<Steinberg::Vst::AudioBusBuffers, maximumBuses> pieceInputs{};
    std::array<Steinberg::Vst::AudioBusBuffers, maximumBuses> pieceOutputs{};
    std::array<Steinberg::Vst::Sample32*, maximumChannels> inputs32{};
    std::array<Steinberg::Vst::Sample32*, maximumChannels> outputs32{};
    std::array<Steinberg::Vst::Sample64*, maximumChannels> inputs64{};
    std::array<Steinberg::Vst::Sample64*, maximumChannels> outputs64{};
    Steinberg::Vst::ProcessContext pieceContext{};
};

} // namespace velk
