#pragma once

#include "engine/core/PropertyContainer.h"
#include "engine/dsp/Signal.h"
#include "engine/files/BinaryInputStream.h"
#include "engine/files/BinaryOutputStream.h"
#include "engine/processors/ChannelFormat.h"
#include "engine/processors/ConcurrentListenerList.h"
#include "engine/processors/ParameterDescriptor.h"
#include "engine/processors/ProcessingDetails.h"
#include "engine/processors/ProcessorId.h"
#include "engine/processors/ProcessorParameter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace juce
{
class Component;
}

namespace velk::audio
{

/** The host-independent processor interface: channel formats, preparation, processing of one
    signal or one signal per bus, a table of parameters addressed by index, listeners, a binary
    state block and an optional editor.

    Threads: prepare, reset and process are guarded by the subclass's own lock where it processes
    audio. Parameter values are atomics, so the parameter operations may run on any thread (host
    automation on the audio thread, editors on the message thread); their notifications run on the
    calling thread without locks or allocation. Listeners are added and removed on the message
    thread (see ConcurrentListenerList for what removal guarantees). The parameter table is filled
    while the subclass is built and fixed afterwards. */
class BaseAudioProcessor : public PropertyContainer
{
public:
    /** Hears of parameter changes, gestures, state loads and format changes, on the thread that
        made them (parameter changes may come from the audio thread). Every method does nothing by
        default. A listener removes itself before it is destroyed. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** A parameter was set to value (the value stored, after limiting and rounding) by source
            (the caller's tag; null for the processor's own changes). */
        virtual void parameterChanged(int /*index*/, float /*value*/, const void* /*source*/) {}

        virtual void gestureBegin(int /*index*/) {}
        virtual void gestureEnd(int /*index*/) {}

        /** loadState has applied a state block. */
        virtual void stateLoaded() {}

        /** prepare has stored new formats. */
        virtual void formatChanged(const ChannelFormat& /*input*/, const ChannelFormat& /*output*/) {}
    };

    /** Marks the custom part of a state block. */
    static constexpr uint64_t customDataIdentifier = 0x96a005eb045dd0afull;

    BaseAudioProcessor() = default;
    BaseAudioProcessor(const BaseAudioProcessor&) = delete;
    BaseAudioProcessor& operator=(const BaseAudioProcessor&) = delete;

    /** Deletes neither the parameters nor the listeners. No notification may run meanwhile. */
    ~BaseAudioProcessor() override = default;

    using PropertyContainer::addListener;
    using PropertyContainer::removeListener;

    /** Stores both formats and calls every listener's formatChanged when either differs from the
        stored one (sample rate, NaN never equal, or speaker types); otherwise changes nothing.
        Returns true. Allocates when the formats change. */
    virtual bool prepare(const ChannelFormat& input, const ChannelFormat& output);

    virtual void setMaximumBlockSize(int newMaximumBlockSize);

    /** Latency 0, further latency 0, rate ratio 1. */
    virtual ProcessingDetails getProcessingDetails() const;

    /** The most input and output buses the processor takes; one each in the base. */
    virtual int getMaxNumInputBuses() const;
    virtual int getMaxNumOutputBuses() const;
    /** Whether the output layout may differ from the input layout; not in the base. */
    virtual bool supportsDifferentInputOutputLayouts() const;

    /** The parameter's range; a null slot leaves minimum and maximum unchanged. A bad index throws
        std::out_of_range "Parameter index". */
    virtual void getParameterRange(int index, float& minimum, float& maximum) const;

    /** True when index is inside the table and its slot holds a parameter. */
    virtual bool hasParameter(int index) const;

    /** The current value; 0 for a null slot. A bad index throws std::out_of_range "Parameter
        index". Audio-thread safe. */
    virtual float getParameterValue(int index) const;

    /** Sets a parameter unless the request is within its change threshold (0.5 * 10^-decimals)
        of the current value, and then, when notify is true, calls every listener's
        parameterChanged with the value stored and the source. A NaN request, a null slot and a
        request within the threshold change nothing and notify nobody. A bad index throws
        std::out_of_range "Parameter index". Audio-thread safe (no lock, no allocation). */
    virtual void setParameterValue(int index, float value, const void* source, bool notify);

    /** Calls every listener's gestureBegin, setParameterValue (index, value, null, true), then
        every listener's gestureEnd, also when setParameterValue throws. A bad index throws
        std::out_of_range "Parameter index" before any gesture begins. */
    virtual void setParameterValueWithGesture(int index, float value);

    /** The gesture form with the parameter's default; a null slot does nothing. A bad index throws
        std::out_of_range "Parameter index". */
    virtual void resetParameter(int index);

    /** Opens a control's change gesture on a parameter: when the parameter exists and no control
        holds a gesture open on it, marks it (ProcessorParameter::gestureInProgress) and calls every
        listener's gestureBegin. Returns whether it opened one; a missing parameter or a bad index
        opens none. Message thread. */
    bool beginControlGesture(int index);

    /** Closes a gesture opened by beginControlGesture: clears the mark and calls every listener's
        gestureEnd; nothing when the parameter is not marked. Message thread. */
    void endControlGesture(int index);

    /** A copy of the parameter's fields, or the default descriptor (valid false) for an index
        without a parameter. */
    virtual ParameterDescriptor getParameterDescriptor(int index) const;

    /** The parameter's value-to-text function applied to value; without one, value with exactly
        decimals digits after the point (independent of the process locale), a blank and the unit
        ("12.35 dB", "3 "). Empty for an index without a parameter. Allocates. */
    virtual std::string getParameterText(int index, float value) const;

    /** Size of the table, null slots included. */
    virtual int getNumParameters() const;

    /** Clears the processing state (histories, queues), keeping parameters and formats; the base
        keeps none. */
    virtual void reset();

    /** outputs become a copy of inputs (sharing their samples). */
    virtual void processBuses(const std::vector<Signal>& inputs, std::vector<Signal>& outputs, bool bypassed);

    /** processBuses on a one-bus vector; the first output, or an empty signal when there is none.
        Allocates the bus vectors; processors that run on the audio thread override it. */
    virtual Signal process(const Signal& input, bool bypassed);

    /** Writes the state block at the stream's position (all numbers little-endian):
        int32 N = getNumParameters (); N records of int32 index and float32 value (0 for a null
        slot); then, for a processor that is also a BaseCustomData, customDataIdentifier
        (uint64), the int32 entry count and per entry the int32 key length, the key bytes, the
        int32 data length and the data bytes. Returns false when the stream is null, takes fewer
        bytes than written to it or a length does not fit an int32; true otherwise. */
    virtual bool saveState(std::shared_ptr<files::BinaryOutputStream> stream);

    /** Reads a state block from the stream's position and applies each record of an existing
        parameter with a finite value through setParameterValue (index, value, null, false), so
        no listener hears of single values; records of other indices and non-finite values are
        skipped. A count of 0 or less reads no records. For a BaseCustomData processor a custom
        part follows when the next 8 bytes are customDataIdentifier; otherwise the stream moves
        back behind the records. Then every listener's stateLoaded is called and true returned.

        A block is refused (false, no stateLoaded) when the stream is null or ends inside the
        count, when the count needs more bytes than the stream holds after it (nothing is applied
        then), when a read delivers fewer bytes than asked (the records read before stay
        applied), when the custom part's counts or lengths exceed the remaining bytes or its data
        ends early (the records stay applied, no custom data is handed over), or when a store
        throws std::out_of_range (the records before stay applied). The stream's position after
        a refusal is unspecified. Reading never allocates more than the remaining bytes can
        justify and loops at most once per record the bytes can hold. */
    virtual bool loadState(std::shared_ptr<files::BinaryInputStream> stream);

    /** The processor's name, which names its preset folder and its settings keys; empty in the
        base. */
    virtual std::string getName() const;

    /** All 16 bytes 0. */
    virtual ProcessorId getUid() const;

    /** Whether createEditor makes an editor; not in the base. */
    virtual bool hasEditor() const;

    /** A new editor owned by the caller, or null (here). */
    virtual juce::Component* createEditor();

    /** Appends a listener (not owned; a listener added twice is called twice). Message thread;
        allocates; may wait for a notification running on another thread. */
    void addListener(Listener* listener);

    /** Removes every entry of the listener; once this returns the listener is not called any more
        and no call to it is running (unless this thread is inside that call), so it may be
        destroyed. Message thread; allocates; may wait for a notification running on another
        thread. */
    void removeListener(Listener* listener);

    /** Calls every listener's stateLoaded, for code that changed the parameters as a whole (a
        preset, a snapshot) without loadState. Lock-free, no allocation. */
    void notifyStateLoaded() const;

    /** Stores the parameter (not owned) at index, growing the table with null slots when needed
        and replacing what was there. Call it while the subclass is built. A negative index throws
        std::out_of_range "Parameter index". */
    void registerParameter(int index, ProcessorParameter* parameter);

    /** A copy of the stored output format. */
    ChannelFormat getOutputFormat() const { return outputFormat; }

    /** The stored input format, by reference: valid while no prepare runs. Allocates nothing, so
        the audio thread may read it between preparations. */
    const ChannelFormat& getInputFormat() const noexcept { return inputFormat; }

protected:
    /** The parameter at index, possibly null; a bad index throws std::out_of_range "Parameter
        index". */
    ProcessorParameter* parameterAt(int index) const;

    /** Calls callback (Listener&) for every listener in list order. Lock-free, no allocation. */
    template <typename Callback>
    void notifyListeners(Callback&& callback) const
    {
        processorListeners.call(std::forward<Callback>(callback));
    }

    ChannelFormat inputFormat;
    ChannelFormat outputFormat;
    int32_t maximumBlockSize = -1;

private:
    std::vector<ProcessorParameter*> parameters;
    ConcurrentListenerList<Listener> processorListeners;
};

} // namespace velk::audio
