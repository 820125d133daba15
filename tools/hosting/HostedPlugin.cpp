#include "tools/hosting/HostedPlugin.h"

#include <ctime>

namespace velk::tools
{

namespace
{

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1.0e-9;
}

} // namespace

juce::OwnedArray<juce::PluginDescription> HostedPlugin::describe(const juce::File& bundle)
{
    juce::OwnedArray<juce::PluginDescription> descriptions;
    juce::VST3PluginFormat format;
    if (format.fileMightContainThisPluginType(bundle.getFullPathName()))
        format.findAllTypesForFile(descriptions, bundle.getFullPathName());
    return descriptions;
}

std::unique_ptr<HostedPlugin> HostedPlugin::load(const juce::File& bundle, juce::String& error)
{
    const auto descriptions = describe(bundle);
    if (descriptions.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }

    juce::VST3PluginFormat format;
    auto instance = format.createInstanceFromDescription(*descriptions[0], 48000.0, 512, error);
    if (instance == nullptr)
        return nullptr;
    return std::make_unique<HostedPlugin>(std::move(instance));
}

HostedPlugin::HostedPlugin(std::unique_ptr<juce::AudioPluginInstance> pluginInstance)
    : instance(std::move(pluginInstance))
{
}

juce::AudioChannelSet HostedPlugin::channelSetFor(int channelCount)
{
    if (channelCount == 12)
        return juce::AudioChannelSet::create7point1point4();
    if (channelCount == 14)
        return juce::AudioChannelSet::create7point1point6();
    return juce::AudioChannelSet::canonicalChannelSet(channelCount);
}

bool HostedPlugin::setChannelCount(int channelCount)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(channelSetFor(channelCount));
    layout.outputBuses.add(channelSetFor(channelCount));
    return instance->setBusesLayout(layout);
}

void HostedPlugin::prepare(double sampleRate, int blockSize)
{
    // The framework's VST3 host sets up the plug-in's processing only when the rate or block size
    // differs from the one it holds, and takes both from prepareToPlay itself.
    instance->prepareToPlay(sampleRate, blockSize);
}

juce::AudioProcessorParameter* HostedPlugin::findParameter(const juce::String& name) const
{
    for (auto* parameter : instance->getParameters())
        if (parameter->getName(1024) == name)
            return parameter;
    return nullptr;
}

bool HostedPlugin::setParameterFromText(const juce::String& name, const juce::String& text,
                                        juce::String& error)
{
    auto* parameter = findParameter(name);
    if (parameter == nullptr)
    {
        error = "unknown parameter " + name;
        return false;
    }
    parameter->setValue(parameter->getValueForText(text));
    return true;
}

double HostedPlugin::process(juce::AudioBuffer<float>& audio, int blockSize, bool bypassed)
{
    juce::MidiBuffer midi;
    double cpuSeconds = 0.0;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int length = juce::jmin(blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block(audio.getArrayOfWritePointers(), audio.getNumChannels(), start,
                                       length);

        const double before = threadCpuSeconds();
        if (bypassed)
            instance->processBlockBypassed(block, midi);
        else
            instance->processBlock(block, midi);
        cpuSeconds += threadCpuSeconds() - before;
        midi.clear();
    }
    return cpuSeconds;
}

} // namespace velk::tools
