#include "plugin/language/InterfaceLanguageSetup.h"
#include "plugin/product/ChoralisWrapper.h"
#include "plugin/state/HostStateChunk.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The framework's factory hook (declared by the framework), called once per plug-in instance: the
// product processor in one shared allocation and a new wrapper over it, owned by the caller. A
// wrapper constructor that throws releases the processor and passes the exception on. The language
// the wrapper will choose is installed first, so that the processor builds its texts (switch texts,
// speaker names, preset names) in it even in the first instance.
juce::AudioProcessor* createPluginFilter()
{
    velk::InterfaceLanguageSetup::installForPlugin(
        ChoralisWrapper::nameText, velk::HostStateChunk::majorVersionOf(ChoralisWrapper::versionText));
    auto processor = std::make_shared<velk::audio::ChoralisProcessor>();
    return new ChoralisWrapper(std::move(processor));
}
