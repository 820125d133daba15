#include "plugin/language/InterfaceLanguageSetup.h"
#include "plugin/product/ChoralisWrapper.h"
#include "plugin/settings/PluginSettings.h"
#include "plugin/state/HostStateChunk.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The framework's factory hook (declared by the framework), called once per plug-in instance: the
// product processor in one shared allocation and a new wrapper over it, owned by the caller. A
// wrapper constructor that throws releases the processor and passes the exception on. The language
// the wrapper will choose is installed first, so that the processor builds its texts (switch texts,
// speaker names, preset names) in it even in the first instance; the wrapper gets the settings file
// read for that, so that an instance reads it once.
juce::AudioProcessor* createPluginFilter()
{
    std::unique_ptr<velk::SettingsFile> settings = velk::PluginSettings::createFile(
        ChoralisWrapper::nameText, velk::HostStateChunk::majorVersionOf(ChoralisWrapper::versionText));
    velk::InterfaceLanguageSetup::install(*settings, {ChoralisWrapper::nameText});
    auto processor = std::make_shared<velk::audio::ChoralisProcessor>();
    return new ChoralisWrapper(std::move(processor), std::move(settings));
}
