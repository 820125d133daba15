#pragma once

#include "plugin/host/CheckedVst3Component.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>

#include <atomic>
#include <string>

namespace velk
{

/** The plug-in's VST3 factory as hosts see it: the framework's factory, except that every instance
    of an audio module class (a component) comes wrapped in a CheckedVst3Component and every
    instance of a controller class in a CheckedVst3Controller. Everything else (the factory's and
    the classes' descriptions, the host context) is the framework's, unchanged.

    Threads: as the framework's factory. Reference-counted; hold it in a Steinberg::IPtr.
    @see CheckedVst3Component, CheckedVst3Controller */
class CheckedVst3Factory : public Steinberg::IPluginFactory3
{
public:
    /** A factory over inner that hands out components checked by these rules; null for a null
        inner. Holds its own references to inner. */
    static Steinberg::IPtr<CheckedVst3Factory> wrap(Steinberg::IPluginFactory* inner,
                                                    CheckedVst3Component::Rules rules);

    CheckedVst3Factory(const CheckedVst3Factory&) = delete;
    CheckedVst3Factory& operator=(const CheckedVst3Factory&) = delete;

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interfaceId, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // IPluginFactory, IPluginFactory2, IPluginFactory3
    Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) override;
    Steinberg::int32 PLUGIN_API countClasses() override;
    Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index, Steinberg::PClassInfo* info) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString interfaceId,
                                                 void** object) override;
    Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index,
                                                Steinberg::PClassInfo2* info) override;
    Steinberg::tresult PLUGIN_API getClassInfoUnicode(Steinberg::int32 index,
                                                      Steinberg::PClassInfoW* info) override;
    Steinberg::tresult PLUGIN_API setHostContext(Steinberg::FUnknown* context) override;

private:
    CheckedVst3Factory(Steinberg::IPluginFactory* inner, CheckedVst3Component::Rules rules);
    virtual ~CheckedVst3Factory() = default;

    /** The category under which the framework's factory lists cid; empty when it lists none. */
    std::string categoryOf(Steinberg::FIDString cid);

    Steinberg::IPtr<Steinberg::IPluginFactory> factory;
    Steinberg::IPtr<Steinberg::IPluginFactory2> factory2;
    Steinberg::IPtr<Steinberg::IPluginFactory3> factory3;
    CheckedVst3Component::Rules rules;
    std::atomic<Steinberg::uint32> references{1};
};

} // namespace velk
