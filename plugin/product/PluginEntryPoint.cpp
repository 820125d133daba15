// The VST3 module's factory entry point. The framework's own entry point is compiled under the name
// juceGetPluginFactory (see plugin/CMakeLists.txt); hosts get its factory wrapped, so that every
// component they create checks their state and their set-up before the framework's code sees them.

#include "engine/processors/BaseCustomData.h"
#include "plugin/host/CheckedVst3Factory.h"
#include "plugin/host/ProcessorWrapper.h"
#include "plugin/product/ChoralisProcessor.h"
#include "plugin/state/HostStateChunk.h"

#include <type_traits>

extern "C" Steinberg::IPluginFactory* PLUGIN_API juceGetPluginFactory();

extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    Steinberg::IPluginFactory* const framework = juceGetPluginFactory();
    if (framework == nullptr)
        return nullptr;
    try
    {
        velk::CheckedVst3Component::Rules rules;
        rules.pluginCode = JucePlugin_PluginCode;
        rules.acceptsChunk = [](const char* data, size_t size)
        {
            constexpr bool withCustomData =
                std::is_base_of_v<velk::audio::BaseCustomData, velk::audio::ChoralisProcessor>;
            return velk::HostStateChunk::isReadable(data, size, JucePlugin_PluginCode, withCustomData);
        };
        rules.maximumBlockSize = velk::ProcessorWrapper::maximumBlockSize;
        // Every caller owns the factory it gets, which holds its own reference to the framework's.
        const Steinberg::IPtr<velk::CheckedVst3Factory> checked =
            velk::CheckedVst3Factory::wrap(framework, rules);
        framework->release();
        checked->addRef();
        return checked;
    }
    catch (...)
    {
        framework->release();
        return nullptr;
    }
}
