/*
 * Stands between the host and an inner factory, forwarding the descriptive calls and changing what
 * createInstance hands out. A creation looks the class up by id to learn its category, has the
 * inner factory make the object, wraps it according to that category and lets the wrapper answer
 * the host's interface query. The inner factory is held under up to three interface versions; the
 * two optional pointers decide both what queryInterface offers and whether the later calls are
 * forwarded or answered with kNotImplemented.
 */
#include "plugin/host/CheckedVst3Factory.h"

#include "plugin/host/CheckedVst3Controller.h"

#include <cstring>
#include <utility>

namespace velk
{

using namespace Steinberg;

IPtr<CheckedVst3Factory> CheckedVst3Factory::wrap(IPluginFactory* inner, CheckedVst3Component::Rules rules)
{
    if (inner == nullptr)
        return {};
    // The count starts at 1, and owned takes over that first reference; a plain IPtr would add a
    // second one that nobody gives back.
    return owned(new CheckedVst3Factory(inner, std::move(rules)));
}

CheckedVst3Factory::CheckedVst3Factory(IPluginFactory* inner, CheckedVst3Component::Rules newRules)
    : factory(inner)
    , factory2(CheckedVst3Component::interfaceOf<IPluginFactory2>(inner, IPluginFactory2_iid))
    , factory3(CheckedVst3Component::interfaceOf<IPluginFactory3>(inner, IPluginFactory3_iid))
    , rules(std::move(newRules))
{
}

tresult PLUGIN_API CheckedVst3Factory::queryInterface(const TUID interfaceId, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;
    *object = nullptr;
    const auto is = [interfaceId](const TUID other) { return FUnknownPrivate::iidEqual(interfaceId, other); };
    // IPluginFactory3 derives from the two older versions, so one pointer serves all four ids.
    // Versions 2 and 3 are admitted only if the inner factory has them, so a host can fall back to
    // an older interface.
    if (is(FUnknown_iid) || is(IPluginFactory_iid) || (is(IPluginFactory2_iid) && factory2 != nullptr) ||
        (is(IPluginFactory3_iid) && factory3 != nullptr))
    {
        *object = static_cast<IPluginFactory3*>(this);
        addRef();
        return kResultOk;
    }
    return kNoInterface;
}

uint32 PLUGIN_API CheckedVst3Factory::addRef()
{
    return ++references;
}

uint32 PLUGIN_API CheckedVst3Factory::release()
{
    const uint32 remaining = --references;
    if (remaining == 0)
        delete this;
    return remaining;
}

tresult PLUGIN_API CheckedVst3Factory::getFactoryInfo(PFactoryInfo* info)
{
    return factory->getFactoryInfo(info);
}

int32 PLUGIN_API CheckedVst3Factory::countClasses()
{
    return factory->countClasses();
}

tresult PLUGIN_API CheckedVst3Factory::getClassInfo(int32 index, PClassInfo* info)
{
    return factory->getClassInfo(index, info);
}

std::string CheckedVst3Factory::categoryOf(FIDString cid)
{
    const int32 count = factory->countClasses();
    for (int32 index = 0; index < count; ++index)
    {
        PClassInfo info{};
        // Despite its type, cid is the raw bytes of a class id, not text, hence iidEqual instead
        // of a string compare. Entries whose description fails are skipped, and strnlen stops at
        // the array's end if the category fills it without a terminator.
        if (factory->getClassInfo(index, &info) == kResultOk && FUnknownPrivate::iidEqual(info.cid, cid))
            return std::string(info.category, strnlen(info.category, sizeof(info.category)));
    }
    return {};
}

tresult PLUGIN_API CheckedVst3Factory::createInstance(FIDString cid, FIDString interfaceId, void** object)
{
    if (cid == nullptr || interfaceId == nullptr || object == nullptr)
        return kInvalidArgument;
    *object = nullptr;
    // Building the category string and the wrappers can throw, and no exception may cross the
    // interface into the host.
    try
    {
        const std::string category = categoryOf(cid);
        const bool component = category == kVstAudioEffectClass;
        // An id the factory does not list has an empty category and also leaves here, so the inner
        // factory decides how to refuse it.
        if (!component && category != kVstComponentControllerClass)
            return factory->createInstance(cid, interfaceId, object);

        void* created = nullptr;
        // The inner object is requested by the interface the casts below rely on, not by the
        // host's. If a host asks for FUnknown of an audio class, the inner factory is asked for
        // IComponent and the wrapper answers the FUnknown query.
        const FIDString innerInterface = component ? reinterpret_cast<FIDString>(Vst::IComponent_iid)
                                                   : reinterpret_cast<FIDString>(Vst::IEditController_iid);
        const tresult result = factory->createInstance(cid, innerInterface, &created);
        if (result != kResultOk || created == nullptr)
            return result != kResultOk ? result : kNoInterface;
        // A void pointer must first be cast back to the interface it was made from; owned then
        // takes over the reference that createInstance returned.
        const auto inner = component
                               ? owned(static_cast<FUnknown*>(static_cast<Vst::IComponent*>(created)))
                               : owned(static_cast<FUnknown*>(static_cast<Vst::IEditController*>(created)));
        if (component)
        {
            const IPtr<CheckedVst3Component> checked = CheckedVst3Component::wrap(inner, rules);
            // The local reference ends with this block, so the wrapper lives on through the one
            // its queryInterface adds for the host, and goes away if that query fails.
            return checked != nullptr ? checked->queryInterface(interfaceId, object) : kNoInterface;
        }
        const IPtr<CheckedVst3Controller> checked = CheckedVst3Controller::wrap(inner);
        return checked != nullptr ? checked->queryInterface(interfaceId, object) : kNoInterface;
    }
    catch (...)
    {
        return kOutOfMemory;
    }
}

tresult PLUGIN_API CheckedVst3Factory::getClassInfo2(int32 index, PClassInfo2* info)
{
    // The check is needed because even a host that asked for the oldest version holds a pointer
    // through which this can be called.
    return factory2 != nullptr ? factory2->getClassInfo2(index, info) : kNotImplemented;
}

tresult PLUGIN_API CheckedVst3Factory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
    return factory3 != nullptr ? factory3->getClassInfoUnicode(index, info) : kNotImplemented;
}

tresult PLUGIN_API CheckedVst3Factory::setHostContext(FUnknown* context)
{
    return factory3 != nullptr ? factory3->setHostContext(context) : kNotImplemented;
}

} // namespace velk
