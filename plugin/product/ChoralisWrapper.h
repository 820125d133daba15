#pragma once

#include "plugin/host/ProcessorWrapper.h"
#include "plugin/product/ChoralisProcessor.h"

#include <memory>

/** The product's plug-in: the processor wrapper over the product processor, with the stereo buses
    "Input" and "Output", the names "Choralis" and the version the build configures ("1.3.1"). */
class ChoralisWrapper : public velk::ProcessorWrapper
{
public:
    static constexpr const char* nameText = "Choralis";
    static constexpr const char* versionText = JucePlugin_VersionString;

    /** settingsFile as ProcessorWrapper takes it: the plug-in's settings file when the caller has
        opened it, null to open it. */
    explicit ChoralisWrapper(std::shared_ptr<velk::audio::ChoralisProcessor> productProcessor,
                             std::unique_ptr<velk::SettingsFile> settingsFile = nullptr);

    /** 'jcaa' for stereo in and out, 'jcab' for mono, 'jcac' for mono in and stereo out ('jyaa',
        'jyab', 'jyac' for the offline-processing variant); the framework's ID plus 3 otherwise. */
    juce::int32 getAAXPluginIDForMainBusConfig(const juce::AudioChannelSet& mainInputLayout,
                                               const juce::AudioChannelSet& mainOutputLayout,
                                               bool idForAudioSuite) const override;
};
