#include "plugin/product/ChoralisWrapper.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The framework's factory hook (declared by the framework), called once per plug-in instance: the
// product processor in one shared allocation and a new wrapper over it, owned by the caller. A
// wrapper constructor that throws releases the processor and passes the exception on. The language
// is chosen first, so that the processor's texts are built in it even in the first instance.
juce::AudioProcessor* createPluginFilter()
{
    ChoralisWrapper::installInterfaceLanguage();
    auto processor = std::make_shared<velk::audio::ChoralisProcessor>();
    return new ChoralisWrapper(std::move(processor));
}
