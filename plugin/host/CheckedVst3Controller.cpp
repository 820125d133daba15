#include "plugin/host/CheckedVst3Controller.h"

#include "plugin/host/CheckedVst3Component.h"
#include "plugin/host/CheckedVst3View.h"
#include "plugin/host/HostCallScope.h"

#include <algorithm>
#include <cmath>

namespace velk
{

using namespace Steinberg;
using namespace Steinberg::Vst;

IPtr<CheckedVst3Controller> CheckedVst3Controller::wrap(FUnknown* inner)
{
    auto checked = owned(new CheckedVst3Controller(inner));
    if (checked->identity == nullptr || checked->controller == nullptr)
        return {};
    return checked;
}

CheckedVst3Controller::CheckedVst3Controller(FUnknown* inner)
    : CheckedVst3UnitInfo(CheckedVst3Component::interfaceOf<IUnitInfo>(inner, IUnitInfo_iid))
    , identity(CheckedVst3Component::interfaceOf<FUnknown>(inner, FUnknown_iid))
    , controller(CheckedVst3Component::interfaceOf<IEditController>(inner, IEditController_iid))
    , controller2(CheckedVst3Component::interfaceOf<IEditController2>(inner, IEditController2_iid))
    , connection(CheckedVst3Component::interfaceOf<IConnectionPoint>(inner, IConnectionPoint_iid))
    , midiMapping(CheckedVst3Component::interfaceOf<IMidiMapping>(inner, IMidiMapping_iid))
    , infoListener(CheckedVst3Component::interfaceOf<ChannelContext::IInfoListener>(
          inner, ChannelContext::IInfoListener_iid))
{
}

CheckedVst3Controller::~CheckedVst3Controller()
{
    if (link != nullptr)
        link->detach(*this);
}

tresult PLUGIN_API CheckedVst3Controller::queryInterface(const TUID interfaceId, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;
    *object = nullptr;
    const auto is = [interfaceId](const TUID other) { return FUnknownPrivate::iidEqual(interfaceId, other); };
    if (is(FUnknown_iid) || is(IPluginBase_iid) || is(IEditController_iid))
        *object = static_cast<IEditController*>(this);
    else if (is(IEditController2_iid) && controller2 != nullptr)
        *object = static_cast<IEditController2*>(this);
    else if (is(IConnectionPoint_iid) && connection != nullptr)
        *object = static_cast<IConnectionPoint*>(this);
    else if (is(IUnitInfo_iid) && units != nullptr)
        *object = static_cast<IUnitInfo*>(this);
    else if (is(IMidiMapping_iid) && midiMapping != nullptr)
        *object = static_cast<IMidiMapping*>(this);
    else if (is(ChannelContext::IInfoListener_iid) && infoListener != nullptr)
        *object = static_cast<ChannelContext::IInfoListener*>(this);

    if (*object != nullptr)
    {
        addRef();
        return kResultOk;
    }

    // Other interfaces come from the framework's controller (its own identity, which the
    // framework's component asks for, among them), unless the answer is one of the interfaces
    // wrapped here.
    return CheckedVst3Component::queryUnwrapped(*identity, interfaceId, object,
                                                {identity.get(), static_cast<IPluginBase*>(controller.get()),
                                                 controller.get(), controller2.get(), connection.get(),
                                                 units.get(), midiMapping.get(), infoListener.get()});
}

uint32 PLUGIN_API CheckedVst3Controller::addRef()
{
    return ++references;
}

uint32 PLUGIN_API CheckedVst3Controller::release()
{
    const uint32 remaining = --references;
    // The host may let go of the plug-in from inside a call the plug-in made to it.
    if (remaining == 0)
        HostCallScope::deferUntilOutside(HostCallScope::Stage::plugin, [this] { delete this; });
    return remaining;
}

void CheckedVst3Controller::arrive(Call call)
{
    const std::uintptr_t thread = HostLink::callingThread();
    if (handlerGate != nullptr)
    {
        handlerGate->setHostThread(thread);
        if (call == Call::other)
            handlerGate->flush();
    }
    if (HostLink* const found = findLink())
    {
        found->hostCalls(*this);
        found->service();
    }
}

void CheckedVst3Controller::settle()
{
    if (HostLink* const found = findLink())
        found->service();
}

HostLink* CheckedVst3Controller::findLink()
{
    if (link == nullptr)
    {
        // Answered through the framework's VST3 client extensions once its controller knows the
        // processor (after the connection with the component).
        void* found = nullptr;
        if (identity->queryInterface(HostLink_iid, &found) == kResultOk && found != nullptr)
            link = owned(static_cast<HostLink*>(static_cast<FUnknown*>(found)));
    }
    return link.get();
}

tresult PLUGIN_API CheckedVst3Controller::initialize(FUnknown* context)
{
    const HostCallScope call;
    const tresult result = controller->initialize(context);
    arrive();
    return result;
}

tresult PLUGIN_API CheckedVst3Controller::terminate()
{
    const HostCallScope call;
    if (link != nullptr)
        link->detach(*this);
    link = nullptr;
    parameterIds.clear();
    programId = kNoParamId;
    const tresult result = controller->terminate();
    handlerGate = nullptr;
    return result;
}

tresult CheckedVst3Controller::loadState(tresult (PLUGIN_API IEditController::*load)(IBStream*),
                                         IBStream* state)
{
    const HostCallScope call;
    // From the start: what the host's handler is told on arrival may call back into the plug-in.
    const HostHandlerGate::ScopedLoad scope;
    arrive(Call::loading);
    const std::vector<ParamValue> before = currentValues();
    // The framework asks the host to read every value again here; the gate holds that back, so the
    // host hears of the values that changed as value edits before the call returns.
    const tresult result = (controller.get()->*load)(state);
    sendChangedValues(before);
    settle();
    return result;
}

tresult PLUGIN_API CheckedVst3Controller::setComponentState(IBStream* state)
{
    return loadState(&IEditController::setComponentState, state);
}

tresult PLUGIN_API CheckedVst3Controller::setState(IBStream* state)
{
    return loadState(&IEditController::setState, state);
}

tresult PLUGIN_API CheckedVst3Controller::getState(IBStream* state)
{
    const HostCallScope call;
    arrive();
    return controller->getState(state);
}

int32 PLUGIN_API CheckedVst3Controller::getParameterCount()
{
    return controller->getParameterCount();
}

tresult PLUGIN_API CheckedVst3Controller::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
    return controller->getParameterInfo(paramIndex, info);
}

tresult PLUGIN_API CheckedVst3Controller::getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                                String128 string)
{
    return controller->getParamStringByValue(id, valueNormalized, string);
}

tresult PLUGIN_API CheckedVst3Controller::getParamValueByString(ParamID id, TChar* string,
                                                                ParamValue& valueNormalized)
{
    return controller->getParamValueByString(id, string, valueNormalized);
}

ParamValue PLUGIN_API CheckedVst3Controller::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
{
    return controller->normalizedParamToPlain(id, valueNormalized);
}

ParamValue PLUGIN_API CheckedVst3Controller::plainParamToNormalized(ParamID id, ParamValue plainValue)
{
    return controller->plainParamToNormalized(id, plainValue);
}

ParamValue PLUGIN_API CheckedVst3Controller::getParamNormalized(ParamID id)
{
    return controller->getParamNormalized(id);
}

tresult PLUGIN_API CheckedVst3Controller::setParamNormalized(ParamID id, ParamValue value)
{
    const HostCallScope call;
    const HostHandlerGate::ScopedLoad load;
    arrive(Call::loading);
    // A program change loads the program here; the host hears of its values before the call
    // returns.
    const tresult result = controller->setParamNormalized(id, value);
    settle();
    return result;
}

tresult PLUGIN_API CheckedVst3Controller::setComponentHandler(IComponentHandler* handler)
{
    const HostCallScope call;
    if (handler != nullptr && handlerGate != nullptr && handlerGate->wraps(handler))
        return kResultTrue;
    IPtr<HostHandlerGate> gate = handler != nullptr ? HostHandlerGate::wrap(handler) : nullptr;
    if (handler != nullptr && gate == nullptr)
        return kInvalidArgument;
    if (gate != nullptr)
        gate->setHostThread(HostLink::callingThread());
    const tresult result = controller->setComponentHandler(gate);
    handlerGate = gate;
    arrive();
    return result;
}

IPlugView* PLUGIN_API CheckedVst3Controller::createView(FIDString name)
{
    const HostCallScope call;
    arrive();
    // The host's view and frame calls are marked as the layer's are (CheckedVst3View).
    return CheckedVst3View::wrap(controller->createView(name));
}

tresult PLUGIN_API CheckedVst3Controller::setKnobMode(KnobMode mode)
{
    const HostCallScope call;
    arrive();
    return controller2->setKnobMode(mode);
}

tresult PLUGIN_API CheckedVst3Controller::openHelp(TBool onlyCheck)
{
    const HostCallScope call;
    arrive();
    return controller2->openHelp(onlyCheck);
}

tresult PLUGIN_API CheckedVst3Controller::openAboutBox(TBool onlyCheck)
{
    const HostCallScope call;
    arrive();
    return controller2->openAboutBox(onlyCheck);
}

tresult PLUGIN_API CheckedVst3Controller::connect(IConnectionPoint* other)
{
    const HostCallScope call;
    const tresult result = connection->connect(other);
    arrive();
    return result;
}

tresult PLUGIN_API CheckedVst3Controller::disconnect(IConnectionPoint* other)
{
    const HostCallScope call;
    arrive();
    return connection->disconnect(other);
}

tresult PLUGIN_API CheckedVst3Controller::notify(IMessage* message)
{
    const HostCallScope call;
    // The framework's component introduces itself by a message where the host connects the two
    // through proxies; the link is found afterwards.
    const tresult result = connection->notify(message);
    arrive();
    return result;
}

tresult PLUGIN_API CheckedVst3Controller::selectUnit(UnitID unitId)
{
    const HostCallScope call;
    arrive();
    return CheckedVst3UnitInfo::selectUnit(unitId);
}

tresult PLUGIN_API CheckedVst3Controller::getMidiControllerAssignment(int32 busIndex, int16 channel,
                                                                      CtrlNumber midiControllerNumber,
                                                                      ParamID& id)
{
    return midiMapping->getMidiControllerAssignment(busIndex, channel, midiControllerNumber, id);
}

tresult PLUGIN_API CheckedVst3Controller::setChannelContextInfos(IAttributeList* list)
{
    const HostCallScope call;
    arrive();
    return infoListener->setChannelContextInfos(list);
}

void CheckedVst3Controller::readParameterIds()
{
    const int32 count = controller->getParameterCount();
    if (count == static_cast<int32>(parameterIds.size()))
        return;
    parameterIds.clear();
    programId = kNoParamId;
    for (int32 index = 0; index < count; ++index)
    {
        ParameterInfo info{};
        const bool known = controller->getParameterInfo(index, info) == kResultOk;
        parameterIds.push_back(known ? info.id : kNoParamId);
        if (known && (info.flags & ParameterInfo::kIsProgramChange) != 0)
        {
            programId = info.id;
            lastProgram = info.stepCount;
        }
    }
}

std::vector<ParamValue> CheckedVst3Controller::currentValues()
{
    readParameterIds();
    std::vector<ParamValue> values;
    values.reserve(parameterIds.size());
    for (const ParamID id : parameterIds)
        values.push_back(id == kNoParamId ? 0.0 : controller->getParamNormalized(id));
    return values;
}

void CheckedVst3Controller::sendChangedValues(const std::vector<ParamValue>& before)
{
    if (handlerGate == nullptr || before.size() != parameterIds.size())
        return;
    for (size_t index = 0; index < parameterIds.size(); ++index)
    {
        const ParamID id = parameterIds[index];
        // The program parameter's value would make a host choose that program again.
        if (id == kNoParamId || id == programId)
            continue;
        const ParamValue value = controller->getParamNormalized(id);
        if (value != before[index])
            handlerGate->performEdit(id, value);
    }
}

ParamID CheckedVst3Controller::parameterId(int parameterIndex)
{
    readParameterIds();
    if (parameterIndex < 0 || parameterIndex >= static_cast<int>(parameterIds.size()) ||
        parameterIds[static_cast<size_t>(parameterIndex)] == programId)
        return kNoParamId;
    return parameterIds[static_cast<size_t>(parameterIndex)];
}

ParamID CheckedVst3Controller::programParameterId()
{
    readParameterIds();
    return programId;
}

void CheckedVst3Controller::sendValue(int parameterIndex, float value)
{
    const ParamID id = parameterId(parameterIndex);
    if (id == kNoParamId)
        return;
    controller->setParamNormalized(id, value);
    if (handlerGate != nullptr)
        handlerGate->performEdit(id, value);
}

void CheckedVst3Controller::programChanged(int program, bool chosenByUser)
{
    const ParamID id = programParameterId();
    // The program parameter holds the programs there were when it was made: a preset added since
    // is none of them, and its value would make the framework load the last one instead.
    if (id == kNoParamId || program < 0 || program > lastProgram)
        return;
    const ParamValue shown = controller->normalizedParamToPlain(id, controller->getParamNormalized(id));
    if (static_cast<int>(std::lround(shown)) == program)
        return;
    // The framework's program parameter sees the program current already and loads nothing.
    const ParamValue value = controller->plainParamToNormalized(id, program);
    controller->setParamNormalized(id, value);
    if (handlerGate == nullptr)
        return;
    // A program the host's own call made current, or one announced inside a host call (the host
    // hands over a state or a program, or its handler changes the program while the plug-in tells it
    // something), no user chose now: the host hears of it as of the other values, by a value edit
    // alone.
    if (!chosenByUser || HostCallScope::isInsideHostCall())
    {
        handlerGate->performEdit(id, value);
        return;
    }
    handlerGate->beginEdit(id);
    handlerGate->performEdit(id, value);
    handlerGate->endEdit(id);
}

} // namespace velk
