#pragma once

#include "plugin/host/CheckedVst3UnitInfo.h"
#include "plugin/host/HostChannel.h"
#include "plugin/host/HostHandlerGate.h"
#include "plugin/host/HostLink.h"

#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstchannelcontextinfo.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <atomic>
#include <vector>

namespace velk
{

/** The plug-in's VST3 edit controller as hosts see it: a thin layer over the framework's edit
    controller that makes every call to the host on the host's thread, and forwards every host call
    unchanged.

    JUCE 7.0.5's VST3 wrapper on Linux runs its own message thread while the host shows no editor of
    the plug-in; what it tells the host there would reach the host from a thread that is not the
    host's, while the host calls the controller on its own. So:
    - The framework's controller gets a HostHandlerGate in place of the host's component handler:
      calls on the host's thread pass at once, others wait for the host's next call into the layer.
    - The host's thread is the thread of the latest host call that changes or shows something
      (state, parameter, handler, view, connection calls); the read-only queries (parameter
      infos, values and texts, units) are forwarded without looking at the thread.
    - The processor wrapper's refresh of what the host shows (HostLink) runs with this layer as its
      HostChannel at each such host call when one is due, and at once after the calls that can load
      something (setParamNormalized, as a program change does, setComponentState and setState): a
      program the host chose reaches it as value edits without gestures before the call returns.
    - Within those loading calls nothing asks the host to restart (read all values again): Ardour 7.3
      loads a program or preset holding a lock that its restartComponent takes. The restarts the
      framework asks for then wait in the gate for the host's first call after the loading call
      (HostHandlerGate::ScopedLoad); calls the host makes from inside it do not release them. After
      setComponentState and setState the host hears of every value that the call changed as a
      value edit without a gesture, before the call returns.
    - No gesture reaches the host inside any host call into the plug-in (HostCallScope::
      isInsideHostCall), also where the host changes the program from its handler while the plug-in
      calls it: a program the refresh moves the host's selector to is told by a value edit alone
      there, and wherever the host's own call made it current.
    - The host may close the view, terminate the plug-in and release its objects from inside a call
      the plug-in makes to it: the layer's host calls are marked (HostCallScope), and the layer, its
      handler gate and the view it hands out (CheckedVst3View) go once the host's thread has left
      them.

    Parameters are named by index: the framework's controller lists the processor's parameters in the
    processor's order, then its own (bypass, program).

    Interfaces: IEditController (with IPluginBase), and IEditController2, IConnectionPoint,
    IUnitInfo, IMidiMapping and ChannelContext::IInfoListener where the framework's controller has
    them; a query for any other interface is answered by the framework's controller unless the
    answer is one of that controller's own interfaces (which would bypass this layer).

    Threads: as the VST3 interfaces say (the host's UI thread). Reference counted; hold it in a
    Steinberg::IPtr.
    @see CheckedVst3Factory, HostLink, HostHandlerGate, CheckedVst3Component */
class CheckedVst3Controller : public Steinberg::Vst::IEditController,
                              public Steinberg::Vst::IEditController2,
                              public Steinberg::Vst::IConnectionPoint,
                              public CheckedVst3UnitInfo,
                              public Steinberg::Vst::IMidiMapping,
                              public Steinberg::Vst::ChannelContext::IInfoListener,
                              private HostChannel
{
public:
    /** A layer over inner, which must offer IEditController (null otherwise). Holds its own
        references to inner. */
    static Steinberg::IPtr<CheckedVst3Controller> wrap(Steinberg::FUnknown* inner);

    CheckedVst3Controller(const CheckedVst3Controller&) = delete;
    CheckedVst3Controller& operator=(const CheckedVst3Controller&) = delete;

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interfaceId, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // IPluginBase
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;

    // IEditController
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::tresult PLUGIN_API getParameterInfo(Steinberg::int32 paramIndex,
                                                   Steinberg::Vst::ParameterInfo& info) override;
    Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID id,
                                                        Steinberg::Vst::ParamValue valueNormalized,
                                                        Steinberg::Vst::String128 string) override;
    Steinberg::tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID id,
                                                        Steinberg::Vst::TChar* string,
                                                        Steinberg::Vst::ParamValue& valueNormalized) override;
    Steinberg::Vst::ParamValue PLUGIN_API
    normalizedParamToPlain(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::Vst::ParamValue PLUGIN_API
    plainParamToNormalized(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue plainValue) override;
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                     Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

    // IEditController2
    Steinberg::tresult PLUGIN_API setKnobMode(Steinberg::Vst::KnobMode mode) override;
    Steinberg::tresult PLUGIN_API openHelp(Steinberg::TBool onlyCheck) override;
    Steinberg::tresult PLUGIN_API openAboutBox(Steinberg::TBool onlyCheck) override;

    // IConnectionPoint
    Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;

    // IUnitInfo (the rest as CheckedVst3UnitInfo)
    Steinberg::tresult PLUGIN_API selectUnit(Steinberg::Vst::UnitID unitId) override;

    // IMidiMapping
    Steinberg::tresult PLUGIN_API getMidiControllerAssignment(Steinberg::int32 busIndex,
                                                              Steinberg::int16 channel,
                                                              Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                              Steinberg::Vst::ParamID& id) override;

    // ChannelContext::IInfoListener
    Steinberg::tresult PLUGIN_API setChannelContextInfos(Steinberg::Vst::IAttributeList* list) override;

private:
    explicit CheckedVst3Controller(Steinberg::FUnknown* inner);
    virtual ~CheckedVst3Controller();

    /** Whether a host call may load something, and nothing may ask the host to restart during it. */
    enum class Call
    {
        other,
        loading
    };

    /** A host call on the calling thread: it becomes the host's thread; what waits for the host
        reaches it (the handler gate's calls, but in a loading call, and a due refresh). */
    void arrive(Call call = Call::other);
    /** After a host call that may have loaded something: a due refresh runs. */
    void settle();
    /** A host call that hands the framework's controller a state through load: no restart reaches
        the host within it, and the values it changed reach the host as value edits before it
        returns. */
    Steinberg::tresult
    loadState(Steinberg::tresult (PLUGIN_API Steinberg::Vst::IEditController::*load)(Steinberg::IBStream*),
              Steinberg::IBStream* state);
    /** The processor wrapper's link, once the framework's controller knows its processor. */
    HostLink* findLink();
    /** The framework's parameter identifier of a host parameter index, and of the program
        parameter; kNoParamId when there is none. */
    Steinberg::Vst::ParamID parameterId(int parameterIndex);
    Steinberg::Vst::ParamID programParameterId();
    void readParameterIds();
    /** The framework's controller's values, in the order of parameterIds. */
    std::vector<Steinberg::Vst::ParamValue> currentValues();
    /** Tells the host, as value edits, of the values that differ from before (the program
        parameter's aside). */
    void sendChangedValues(const std::vector<Steinberg::Vst::ParamValue>& before);

    // HostChannel
    void sendValue(int parameterIndex, float value) override;
    void programChanged(int program, bool chosenByUser) override;

    Steinberg::IPtr<Steinberg::FUnknown> identity;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<Steinberg::Vst::IEditController2> controller2;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> connection;
    Steinberg::IPtr<Steinberg::Vst::IMidiMapping> midiMapping;
    Steinberg::IPtr<Steinberg::Vst::ChannelContext::IInfoListener> infoListener;
    std::atomic<Steinberg::uint32> references{1};

    // Used on the host's thread only.
    Steinberg::IPtr<HostHandlerGate> handlerGate;
    Steinberg::IPtr<HostLink> link;
    std::vector<Steinberg::Vst::ParamID> parameterIds;
    Steinberg::Vst::ParamID programId = Steinberg::Vst::kNoParamId;
    /** The program parameter's last program (its step count). */
    Steinberg::int32 lastProgram = 0;
};

} // namespace velk
