#pragma once

#include "engine/core/TranslationFunction.h"
#include "engine/dsp/ScopedDenormalFlush.h"
#include "engine/dsp/Signal.h"
#include "plugin/host/ProcessorWrapper.h"
#include "plugin/settings/ApplicationSettings.h"
#include "plugin/settings/PlatformFolders.h"
#include "support/MessageDispatch.h"
#include "support/PresetTestProduct.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

/** What a plug-in test needs around a wrapper besides the framework: a fresh temporary folder made
    the platform's per-user root ("user") and installed data ("installed"), and an English locale
    environment. Afterwards the process-wide translation, mappings and language are reset. For a
    test in which the plug-in's own objects keep the framework running, as in a host.
    @see WrapperEnvironment */
class WrapperFolders
{
public:
    WrapperFolders()
        : root(makeTemporaryFolder("choralis-wrapper-test"))
    {
        velk::PlatformFolders::setRootsForTesting(userRoot(), installedFolder());
    }

    ~WrapperFolders()
    {
        setTranslationFunction(nullptr);
        juce::LocalisedStrings::setCurrentMappings(nullptr);
        velk::getApplicationSettings()->setUILanguage(velk::interfaceLanguageKey,
                                                      velk::editing::UILanguage::English);
        velk::PlatformFolders::clearRootsForTesting();
        removeTemporaryFolder(root);
    }

    WrapperFolders(const WrapperFolders&) = delete;
    WrapperFolders& operator=(const WrapperFolders&) = delete;

    juce::File userRoot() const { return root.getChildFile("user"); }
    juce::File installedFolder() const { return root.getChildFile("installed"); }

    /** The settings file of an application name ("Choralis"). */
    juce::File settingsFile(const juce::String& applicationName) const
    {
        return userRoot().getChildFile("Velk Digital").getChildFile(applicationName + ".prop");
    }

    /** Copies the product's factory presets into the installed data. */
    void installFactoryPresets() const
    {
        juce::File(CHORALIS_SOURCE_DIR).getChildFile("resources/presets").copyDirectoryTo(presetFolder());
    }

    juce::File presetFolder() const { return installedFolder().getChildFile("Presets"); }

    /** Writes a file (and its folders) below the temporary folder. */
    static juce::File write(const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText(text, false, false, nullptr);
        return file;
    }

    const ScopedEnvironment lcAll{"LC_ALL", nullptr};
    const ScopedEnvironment lcMessages{"LC_MESSAGES", nullptr};
    const ScopedEnvironment lang{"LANG", "C"};
    const juce::File root;
};

/** The framework's GUI, started before the folders of a WrapperEnvironment and shut down after them. */
struct ScopedWrapperFramework
{
    const juce::ScopedJuceInitialiser_GUI juce;
};

/** What a plug-in test needs around a wrapper: the message manager, and the folders and locale of
    WrapperFolders. */
class WrapperEnvironment : private ScopedWrapperFramework, public WrapperFolders
{
};

/** A layout of one input and one output bus. */
inline juce::AudioProcessor::BusesLayout busesLayout(const juce::AudioChannelSet& input,
                                                     const juce::AudioChannelSet& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(input);
    layout.outputBuses.add(output);
    return layout;
}

/** The preset test processor with controls for the block routine's tests: latency, a result that
    is shorter or has fewer rows than the input, a failure on demand, and counts of the calls. Its
    result is its input (bypassed or not), so delays and padding show directly. */
class BlockTestProcessor : public PresetTestProcessor
{
public:
    using BaseAudioProcessor::maximumBlockSize;

    bool prepare(const velk::audio::ChannelFormat& input, const velk::audio::ChannelFormat& output) override
    {
        ++prepareCalls;
        return BaseAudioProcessor::prepare(input, output);
    }

    void reset() override { ++resetCalls; }

    velk::audio::ProcessingDetails getProcessingDetails() const override
    {
        velk::audio::ProcessingDetails details;
        details.latency = latency;
        details.furtherLatency = furtherLatency;
        return details;
    }

    velk::audio::Signal process(const velk::audio::Signal& input, bool bypassed) override
    {
        ++processCalls;
        longestBlock = std::max(longestBlock, input.getLength());
        lastBypassed = bypassed;
        flushWasActive = velk::audio::ScopedDenormalFlush::isActive();
        if (!failure.empty())
            throw std::runtime_error(failure);

        const int channels = std::max(0, input.getNumChannels() - missingRows);
        const int length = std::max(0, input.getLength() - missingSamples);
        velk::audio::Signal result(channels, length, 0.0);
        for (int channel = 0; channel < channels && length > 0; ++channel)
            std::copy_n(input.getReadPointer(channel), length, result.getWritePointer(channel));
        return result;
    }

    int latency = 0;
    int furtherLatency = 0;
    int missingRows = 0;
    int missingSamples = 0;
    std::string failure;

    int prepareCalls = 0;
    int resetCalls = 0;
    int processCalls = 0;
    int longestBlock = 0;
    bool lastBypassed = false;
    bool flushWasActive = false;
};

/** A processor wrapper with the test product's names, version "1.3.1" (or another) and a stereo
    input and output bus (or no output bus). */
class TestWrapper : public velk::ProcessorWrapper
{
public:
    explicit TestWrapper(std::shared_ptr<velk::audio::BaseAudioProcessor> wrappedProcessor,
                         const juce::String& name = "Test:Product", const juce::String& versionText = "1.3.1",
                         bool withOutputBus = true)
        : velk::ProcessorWrapper(std::move(wrappedProcessor), name, name, versionText, buses(withOutputBus))
    {
    }

private:
    static BusesProperties buses(bool withOutputBus)
    {
        const BusesProperties input =
            BusesProperties().withInput("Input", juce::AudioChannelSet::stereo(), true);
        return withOutputBus ? input.withOutput("Output", juce::AudioChannelSet::stereo(), true) : input;
    }
};

inline std::unique_ptr<TestWrapper>
makeTestWrapper(std::shared_ptr<velk::audio::BaseAudioProcessor> processor,
                const juce::String& name = "Test:Product")
{
    return std::make_unique<TestWrapper>(std::move(processor), name);
}

/** Records what the host hears of a wrapper's parameters: "begin i", "value i x", "end i", and
    "program" for a program change; the last value heard per host index; whether anything came off
    the message thread (where the framework's VST3 wrapper would keep values for the next block). */
class HostRecorder : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        note("value " + std::to_string(index) + " " + juce::String(value, 4).toStdString());
        values[index] = value;
    }

    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged)
            note("program");
    }

    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        note("begin " + std::to_string(index));
    }

    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        note("end " + std::to_string(index));
    }

    std::vector<std::string> events;
    std::map<int, float> values;
    bool heardOffMessageThread = false;

private:
    void note(std::string event)
    {
        heardOffMessageThread |= !juce::MessageManager::existsAndIsCurrentThread();
        events.push_back(std::move(event));
    }
};
