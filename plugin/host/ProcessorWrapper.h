#pragma once

#include "engine/core/UILanguage.h"
#include "engine/dsp/SignalFifo.h"
#include "engine/processors/BaseAudioProcessor.h"
#include "plugin/host/BlockErrorLog.h"
#include "plugin/host/HostLink.h"
#include "plugin/host/HostRefresh.h"
#include "plugin/host/SharedEditorTheme.h"
#include "plugin/settings/PluginSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velk
{

class ProcessorSettingsManager;

namespace audio
{
class ProcessorUI;
}

/** Adapts a host-independent processor to the framework's audio processor, which the framework's
    plug-in wrappers drive: preparation and block processing with latency reporting, bus layouts,
    one ParameterWrapper per engine parameter, the host state chunk and the preset list as host
    programs. At construction it opens the per-user settings (PluginSettings) and installs the
    interface language (InterfaceLanguageSetup); at destruction it stores what changed.

    No exception leaves a host call: a failed block is silent and reported on the standard error
    stream at most once per second (BlockErrorLog), failed state, program and preparation calls
    leave the instance as it was.

    The host's controls follow loads that it did not make value by value (programs chosen by the
    host, presets, undo, redo, A/B): after each, a refresh sends every value the host has not heard
    of (ParameterWrapper::tellHostIfChanged) and, when a load in the plug-in or a state the host
    restores leaves another program current than the host's (a program the host chose too soon
    after a restore, and which was ignored, for one), tells the host of the program change. The
    refresh talks to the host only on the host's thread: through the link (HostLink) with the layer
    over the framework's VST3 edit controller (CheckedVst3Controller), which runs it at the host's
    calls and, while the host shows the editor, on the framework's message thread (HostRefresh);
    without that layer it runs on the message thread through the framework's listeners. A program
    the host chose reaches it without gestures (ParameterWrapper::ScopedHostLoad) and, through the
    layer, before the host's program change call returns. A restored state is left to the host,
    which reads its values from the edit controller; values sent to the host before a restore that
    it may still hand back are held back and the restored ones sent after it
    (ParameterWrapper::takeRestoredValue). No refresh sends anything while a restore runs, and one
    runs after each.

    The framework's edit controller finds the link by asking the wrapper for HostLink_iid
    (queryIEditController).

    Threads: construction, destruction, state, program and preparation calls on the host's message
    (or preparation) thread, or on the host's own thread that the framework does not take for its
    message thread; processBlock on the audio thread; the framework keeps preparation and processing
    apart.
    @see ParameterWrapper, HostLink, HostRefresh, HostStateChunk, BusLayoutRules, PluginSettings */
class ProcessorWrapper : public juce::AudioProcessor,
                         public audio::BaseAudioProcessor::Listener,
                         public juce::VSTCallbackHandler,
                         public juce::VST3ClientExtensions
{
public:
    /** Processor property keys the wrapper writes. */
    static constexpr int pluginNameKey = 6;
    static constexpr int trackNameKey = 8;
    static constexpr int trackColourKey = 9;

    /** Host program changes this soon after a state restore are ignored. */
    static constexpr uint32_t programChangeBlockMilliseconds = 200;

    /** The largest block the processor is prepared for; larger blocks are processed in pieces. */
    static constexpr int maximumBlockSize = 8192;

    /** The most channels a main bus may have in hosts without a rule of their own. */
    static constexpr int defaultChannelLimit = 14;

    /** Counts milliseconds like juce::Time::getMillisecondCounter. */
    using MillisecondClock = std::function<uint32_t()>;

    /** settingsFile is the plug-in's settings file when the caller has opened it already
        (createSettingsFile), so that an instance reads it once; null opens it. */
    ProcessorWrapper(std::shared_ptr<audio::BaseAudioProcessor> processor, const juce::String& pluginName,
                     const juce::String& productName, const juce::String& version,
                     const juce::AudioProcessor::BusesProperties& buses,
                     std::unique_ptr<SettingsFile> settingsFile = nullptr);

    /** Stops the host refresh, stores a changed interface language and the processor settings, then
        lets go of the processor. */
    ~ProcessorWrapper() override;

    ProcessorWrapper(const ProcessorWrapper&) = delete;
    ProcessorWrapper& operator=(const ProcessorWrapper&) = delete;

    /** "Velk Digital " + the product name. */
    const juce::String getName() const override;

    /** Prepares the processor for the main buses' layouts when they changed, resets it, reports
        its latency and primes the output queue; without main audio the processor only gets
        one-speaker formats. The processor is prepared for blocks of the announced size, but at
        most maximumBlockSize (an announced size of 0 or less counts as maximumBlockSize), and again
        when that size grows beyond the one it was prepared for. */
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    /** Runs the main input bus through the processor (bypassed or not) into the main output bus,
        delayed through the output queue when the processor has latency; rows or samples the result
        lacks are silent, and a block whose input does not match the prepared format is silent
        without calling the processor. A block larger than the prepared block size goes through in
        pieces of that size. Flushes denormals for the call and counts the block. Audio thread:
        takes no lock of its own and prints nothing; signal memory comes from the engine's pool. */
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    void reset() override;

    /** Makes the shared editor theme the default look-and-feel, asks the processor for its editor
        (a ProcessorUI), restores the stored editor settings into it and wraps it in a
        ProcessorEditorWrapper. Null when the processor makes no ProcessorUI or that fails. */
    juce::AudioProcessorEditor* createEditor() override;

    /** Whether the processor makes an editor. */
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;

    void getStateInformation(juce::MemoryBlock& destination) override;
    void getCurrentProgramStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int size) override;
    void setCurrentProgramStateInformation(const void* data, int size) override;

    void updateTrackProperties(const juce::AudioProcessor::TrackProperties& properties) override;

    bool isBusesLayoutSupported(const juce::AudioProcessor::BusesLayout& layouts) const override;

    /** A load changed the parameters: asks for a host refresh. */
    void stateLoaded() override;

    /** A gesture off the message thread (a load on the host's thread) ended: asks for a host
        refresh, which sends the values its changes did not send. */
    void gestureEnd(int index) override;

    juce::pointer_sized_int handleVstPluginCanDo(juce::int32 index, juce::pointer_sized_int value, void* ptr,
                                                 float opt) override;
    juce::pointer_sized_int handleVstManufacturerSpecific(juce::int32 index, juce::pointer_sized_int value,
                                                          void* ptr, float opt) override;
    void handleVstHostCallbackAvailable(std::function<VstHostCallbackType>&& callback) override;

    /** Answers HostLink_iid with the link (a reference for the caller); nothing else. */
    int32_t queryIEditController(const Steinberg::TUID interfaceId, void** object) override;

    /** The product name. */
    virtual juce::String getProductName() const;

    /** Applies the state block and the preset name record at the stream's position, after checking
        both completely; false and nothing changed when they do not check. A subclass may read
        further records behind them. */
    virtual bool restoreState(std::shared_ptr<files::BinaryInputStream> stream, int32_t version);

    /** The shared processor. */
    std::shared_ptr<audio::BaseAudioProcessor> getProcessor() const { return processor; }

    /** Writes the host state chunk to out. False (and nothing written) when the processor cannot
        save its state. */
    bool writeState(juce::MemoryOutputStream& out);

    /** Reads a host state chunk: false for another product's chunk or one that does not check. */
    bool readState(juce::InputStream& in);

    /** The version number of the version text (major * 65536 + minor * 256 + patch). */
    int32_t getVersionNumber() const;

    /** The major version: the version text's leading number. */
    int32_t getMajorVersion() const { return majorVersion; }

    /** Stamps the time of a state restore. */
    void markStateRestored();

    /** Applies the stored editor settings to editor when it is a ProcessorUI. */
    void loadEditorSettings(juce::Component* editor);

    /** Stores the settings of editor when it is a ProcessorUI. */
    void saveEditorSettings(juce::Component* editor);

    /** Stores the interface language the user has just chosen in the editor. Message thread. */
    void storeInterfaceLanguage();

    /** Keeps an editor whose window closed inside a call between host and plug-in (HostCallScope):
        the editor's own event handling, the framework's included, goes on once the host returns.
        Deletes it once the calling thread has left its outermost such call, or with the wrapper.
        Message thread. */
    void deleteEditorLater(std::unique_ptr<audio::ProcessorUI> editor);

    /** The host program's name that the host rules look at (BusLayoutRules::hostNameOf). */
    juce::String getHostName() const;

    /** A new settings file object for this plug-in (PluginSettings::createFile). */
    std::unique_ptr<SettingsFile> createSettingsFile() const;

    /** The key of the processor settings in the settings file. */
    juce::String getProcessorSettingsKey() const;

    /** Stores the settings that the preset manager lists (when the processor is one and lists
        any). */
    void saveProcessorSettings();

    /** Applies the stored processor settings (when the processor is a preset manager). */
    void loadProcessorSettings();

    /** Chooses the interface language and installs it (InterfaceLanguageSetup::install with the
        processor's name and the plug-in name). */
    void initialiseLanguage();

    /** The localisation file chosen by the last initialiseLanguage (a default juce::File when none
        was found). */
    juce::File getLocalisationFile() const { return localisationFile; }

    /** The settings file object. */
    SettingsFile& getSettingsFile() { return settings->getFile(); }

    /** Replaces the millisecond counter that times program changes after a state restore. */
    void setMillisecondClock(MillisecondClock clock);

    /** Replaces the host program's path that the host rules look at (the running program's path by
        default). */
    void setHostPath(const juce::String& path);

    /** The error log of the block routine. */
    BlockErrorLog& getBlockErrorLog() { return blockErrors; }

    /** The latency reported to the host and the latency the output queue delays by. */
    int getReportedLatency() const { return reportedLatency; }
    int getQueueLatency() const { return queueLatency; }

private:
    /** The routine of processBlock and processBlockBypassed: the block in pieces of at most the
        prepared block size. */
    void processBlockInternal(juce::AudioBuffer<float>& buffer, bool bypassed);
    void processPiece(juce::AudioBuffer<float>& buffer, bool bypassed);
    /** Every input bus through the processor's processBuses; the first output. */
    audio::Signal runBuses(const juce::AudioBuffer<float>& buffer, bool bypassed);
    audio::Signal evenOut(const audio::Signal& result, int samples);
    void writeOutput(juce::AudioBuffer<float>& buffer, const audio::Signal& result) const;
    void restartOutputQueue();
    ProcessorSettingsManager* getSettingsManager() const;
    /** On the host's thread: sends the host the values and the program it has not heard of, through
        channel (without one, through the framework's listeners on its message thread). */
    void refreshHost(HostChannel* channel);
    /** Asks for a host refresh; does nothing without one. Not on the audio thread. */
    void requestHostRefresh();

    // First, so that a constructor that throws releases its count again.
    SharedEditorTheme::Reference themeReference;
    std::unique_ptr<PluginSettings> settings;
    juce::String productName;
    int32_t pluginCode = JucePlugin_PluginCode; // 'CHRS', as the build configures it
    juce::String pluginName;
    int32_t majorVersion = 0;
    juce::String version;
    int32_t channelLimit = defaultChannelLimit;
    uint32_t lastStateRestoreTime = 0;
    int32_t queueLatency = 0;
    int32_t reportedLatency = 0;
    int preparedBlockSize = maximumBlockSize;
    /** The block size of the processor's last preparation (0 before the first). */
    int processorBlockSize = 0;
    std::shared_ptr<audio::BaseAudioProcessor> processor;
    audio::SignalFifo outputQueue;

    MillisecondClock millisecondClock;
    juce::String hostPath;
    juce::File localisationFile;
    /** The language this instance found at construction; a different one at destruction was
        chosen by the user and is stored. */
    editing::UILanguage startLanguage = editing::UILanguage::English;
    BlockErrorLog blockErrors;

    /** The program the host last chose; a load on the message thread or a state restore that
        leaves another one current sets programChangeUnheard. */
    std::atomic<int> hostProgram{0};
    /** The programs there were when the instance was made, which the host's program list holds. */
    int hostProgramCount = 0;
    /** What the host has not heard of the current program: nothing, a program the user chose in
        the editor, or one a call of the host's own made current (a restore). */
    enum class UnheardProgram
    {
        none,
        chosenByUser,
        madeByHost
    };
    std::atomic<UnheardProgram> programChangeUnheard{UnheardProgram::none};
    /** Advanced when a state restore begins and when it ends: odd while one runs. */
    std::atomic<uint32_t> restoreGeneration{0};
    /** The blocks processed, which the parameters' echo guards count; the audio thread advances
        it. */
    std::shared_ptr<std::atomic<uint32_t>> blockCount = std::make_shared<std::atomic<uint32_t>>(0u);
    /** Made before the parameters, closed in the destructor. */
    Steinberg::IPtr<HostLink> hostLink;
    /** Made last in the constructor, stopped first in the destructor. */
    std::unique_ptr<HostRefresh> hostRefresh;
    /** The editors deleteEditorLater keeps, shared with the message that deletes them. */
    std::shared_ptr<std::vector<std::unique_ptr<audio::ProcessorUI>>> closedEditors;
};

} // namespace velk
