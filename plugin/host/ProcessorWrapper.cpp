/*
 * Presents an engine processor to the host as a JUCE plug-in, with its audio, parameters,
 * programs, state, editor and settings. A host block is cut into pieces of at most the prepared
 * size, copied into signals, processed and written back, by way of a queue when the processor has
 * latency of its own. Loads, restores and untold gestures request a refresh, and refreshHost later
 * sends the host what differs from what it knows. restoreGeneration, odd while a state restore
 * runs, keeps that refresh and a restore from mixing old and new values.
 */
#include "plugin/host/ProcessorWrapper.h"

#include "editor/ProcessorUI.h"
#include "engine/dsp/ScopedDenormalFlush.h"
#include "engine/processors/BaseCustomData.h"
#include "plugin/host/BusLayoutRules.h"
#include "plugin/host/HostCallScope.h"
#include "plugin/host/ParameterWrapper.h"
#include "plugin/host/ProcessorEditorWrapper.h"
#include "plugin/language/InterfaceLanguageSetup.h"
#include "plugin/presets/ProcessorSettingsManager.h"
#include "plugin/state/HostStateChunk.h"
#include "plugin/state/SnapshotRecords.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace velk
{

namespace
{

/** a + b limited to 0..int max. */
int32_t latencySum(int32_t a, int32_t b)
{
    // Added in 64 bits because two int32 values can overflow: 2147483647 + 1 is held at
    // 2147483647, and -5 + 3 becomes 0.
    const int64_t sum = static_cast<int64_t>(a) + static_cast<int64_t>(b);
    return static_cast<int32_t>(std::clamp<int64_t>(sum, 0, std::numeric_limits<int32_t>::max()));
}

/** Copies the channels of one bus of the host buffer into a new signal. */
audio::Signal copyBus(const juce::AudioBuffer<float>& buffer, int firstChannel, int channels)
{
    // Checks no range itself: the callers first make sure that firstChannel + channels lies within
    // the buffer. The copy also lets the result be written over the host's buffer later.
    const int samples = buffer.getNumSamples();
    audio::Signal signal(channels, samples);
    for (int channel = 0; channel < channels; ++channel)
        std::memcpy(signal.getWritePointer(channel), buffer.getReadPointer(firstChannel + channel),
                    static_cast<size_t>(samples) * sizeof(float));
    return signal;
}

/** The parameters that are ParameterWrappers. */
std::vector<ParameterWrapper*> adaptersOf(const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    // Parameters of other types are skipped, so a position in this list is not a host parameter
    // index. The pointers are borrowed; the framework owns the parameters.
    std::vector<ParameterWrapper*> adapters;
    for (juce::AudioProcessorParameter* parameter : parameters)
        if (auto* adapter = dynamic_cast<ParameterWrapper*>(parameter))
            adapters.push_back(adapter);
    return adapters;
}

using ClosedEditors = std::vector<std::unique_ptr<audio::ProcessorUI>>;

} // namespace

ProcessorWrapper::ProcessorWrapper(std::shared_ptr<audio::BaseAudioProcessor> sharedProcessor,
                                   const juce::String& newPluginName, const juce::String& newProductName,
                                   const juce::String& newVersion,
                                   const juce::AudioProcessor::BusesProperties& buses,
                                   std::unique_ptr<SettingsFile> settingsFile)
    : juce::AudioProcessor(buses)
    , productName(newProductName)
    , pluginName(newPluginName)
    , majorVersion(HostStateChunk::majorVersionOf(newVersion))
    , version(newVersion)
    , processor(std::move(sharedProcessor))
    , millisecondClock(&juce::Time::getMillisecondCounter)
    , hostPath(juce::File::getSpecialLocation(juce::File::hostApplicationPath).getFullPathName())
{
    if (processor == nullptr)
        throw std::invalid_argument("ProcessorWrapper: no processor");

    // Needed before initialiseLanguage, which takes the settings file from here.
    settings = std::make_unique<PluginSettings>(settingsFile != nullptr ? std::move(settingsFile)
                                                                        : createSettingsFile());
    // Stored before initialiseLanguage, which reads this string back as one of the names it passes
    // on.
    processor->setString(pluginNameKey, pluginName.toStdString());
    initialiseLanguage();

    // Made before the adapters, since each of them takes a share of the link.
    hostLink = HostLink::create([this](HostChannel* channel) { refreshHost(channel); }, this);
    processor->addListener(this);
    // When a constructor throws, its destructor does not run, so the handler below closes the
    // link, whose callback holds this, and leaves the listener list before it passes the exception
    // on.
    try
    {
        for (int index = 0; index < processor->getNumParameters(); ++index)
        {
            // Engine indices may have gaps, so they can differ from the host's: with engine index
            // 1 missing, engine index 2 becomes host index 1.
            if (!processor->hasParameter(index))
                continue;
            auto parameter = std::make_unique<ParameterWrapper>(processor, index, blockCount, hostLink);
            addParameter(parameter.get());
            // The framework owns the adapter from addParameter on; keeping it here as well would
            // delete it twice.
            parameter.release();
        }
        // Loaded before hostProgram is read, so that the program the settings leave current counts
        // as known to the host. hostRefresh does not exist yet, so a refresh requested meanwhile
        // goes to the link alone.
        loadProcessorSettings();
        hostProgram.store(getCurrentProgram());
        hostProgramCount = getNumPrograms();
        hostRefresh = std::make_unique<HostRefresh>([this] { hostLink->serviceFromMessageThread(); });
    }
    catch (...)
    {
        hostLink->close();
        processor->removeListener(this);
        throw;
    }
}

ProcessorWrapper::~ProcessorWrapper()
{
    // Before the processor they show goes.
    closedEditors.reset();
    // Goes before the link closes: its destructor waits for a running refresh and lets no later
    // one start, so its callback cannot reach a closed link.
    hostRefresh.reset();
    hostLink->close();
    settings->storeOnClose(*processor, startLanguage);
    // The adapters belong to the base class and are destroyed after this class's members; each
    // holds its own share of the processor, so it can still leave the listener list then.
    processor->removeListener(this);
}

const juce::String ProcessorWrapper::getName() const
{
    return "Velk Digital " + productName;
}

void ProcessorWrapper::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    try
    {
        // Hosts may announce anything; the processor is prepared for at most maximumBlockSize and
        // larger blocks are handed to it in pieces.
        preparedBlockSize = maximumExpectedSamplesPerBlock > 0
                                ? std::min(maximumExpectedSamplesPerBlock, maximumBlockSize)
                                : maximumBlockSize;
        processor->setMaximumBlockSize(preparedBlockSize);
        // Without a main bus the framework returns an empty layout, which the channel count check
        // below catches.
        audio::ChannelFormat input = makeChannelFormat(getChannelLayoutOfBus(true, 0), sampleRate);
        audio::ChannelFormat output = makeChannelFormat(getChannelLayoutOfBus(false, 0), sampleRate);

        if (input.getNumChannels() == 0 || output.getNumChannels() == 0)
        {
            // No main audio: the processor gets one-speaker formats and nothing else happens.
            for (audio::ChannelFormat* format : {&input, &output})
            {
                format->setDefaultLayout(1);
                format->setSpeakerType(0, 1);
            }
            processor->prepare(input, output);
            processorBlockSize = preparedBlockSize;
            return;
        }

        // Also a larger block size than the processor was prepared for prepares it again: it sizes
        // its buffers then.
        if (!(processor->getInputFormat() == input) || !(processor->getOutputFormat() == output) ||
            preparedBlockSize > processorBlockSize)
        {
            processor->prepare(input, output);
            // Remembers the size of the last preparation, which may be above preparedBlockSize:
            // after 512, an announced 256 in the same formats prepares nothing, and neither does a
            // return to 512, but 1024 does.
            processorBlockSize = preparedBlockSize;
        }
        processor->reset();

        const audio::ProcessingDetails details = processor->getProcessingDetails();
        // The host is told both latencies as one sum, while the output queue follows
        // details.latency alone, which processPiece tracks in queueLatency.
        reportedLatency = latencySum(details.latency, details.furtherLatency);
        setLatencySamples(reportedLatency);
        restartOutputQueue();
    }
    catch (const std::exception& error)
    {
        blockErrors.record(error.what());
    }
    catch (...)
    {
        blockErrors.record("Preparation failed");
    }
}

void ProcessorWrapper::releaseResources() {}

void ProcessorWrapper::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockInternal(buffer, false);
}

void ProcessorWrapper::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockInternal(buffer, true);
}

void ProcessorWrapper::processBlockInternal(juce::AudioBuffer<float>& buffer, bool bypassed)
{
    blockCount->fetch_add(1); // the parameters' echo guards count blocks
    const audio::ScopedDenormalFlush denormalFlush;
    const int samples = buffer.getNumSamples();
    if (samples <= preparedBlockSize)
    {
        processPiece(buffer, bypassed);
        return;
    }
    // A view of up to 31 channels keeps its channel pointers in place: no allocation.
    for (int start = 0; start < samples; start += preparedBlockSize)
    {
        // The piece points into the host's memory, so output written to it lands in the host's
        // buffer. With a prepared size of 512, a block of 1200 samples is handled as 512, 512 and
        // 176.
        juce::AudioBuffer<float> piece(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                       std::min(preparedBlockSize, samples - start));
        processPiece(piece, bypassed);
    }
}

void ProcessorWrapper::processPiece(juce::AudioBuffer<float>& buffer, bool bypassed)
{
    const int samples = buffer.getNumSamples();
    if (samples <= 0)
        return;

    try
    {
        // Asked again for each piece, because the latency may change while audio runs. With a
        // latency of 100 and a further latency of 20 the host hears 120 and the queue is set up
        // for 100.
        const audio::ProcessingDetails details = processor->getProcessingDetails();
        const int32_t totalLatency = latencySum(details.latency, details.furtherLatency);
        if (totalLatency != reportedLatency)
        {
            reportedLatency = totalLatency;
            setLatencySamples(totalLatency);
        }
        const int32_t latency = std::max(0, details.latency);
        // A new latency makes the queued samples line up wrongly, so the processor starts afresh
        // and the queue is filled again with the new amount of silence.
        if (latency != queueLatency)
        {
            queueLatency = latency;
            processor->reset();
            restartOutputQueue();
        }

        // The bus count is tested first because a plug-in without an input bus has no bus 0 to ask
        // about.
        const int inputChannels = getBusCount(true) > 0 ? getChannelCountOfBus(true, 0) : 0;
        const int firstInput = getBusCount(true) > 0 ? getChannelIndexInProcessBlockBuffer(true, 0, 0) : 0;
        // The processor may have been prepared for another layout, or the host may pass too few
        // channels; the piece becomes silent instead of being read past its end.
        if (processor->getInputFormat().getNumChannels() != inputChannels ||
            firstInput + inputChannels > buffer.getNumChannels())
        {
            buffer.clear();
            return;
        }

        const audio::Signal result =
            getBusCount(true) > 1 ? runBuses(buffer, bypassed)
                                  : processor->process(copyBus(buffer, firstInput, inputChannels), bypassed);
        // Overwriting the buffer is possible here because the processor worked on copies of the
        // input.
        writeOutput(buffer, evenOut(result, samples));
    }
    catch (const std::exception& error)
    {
        blockErrors.record(error.what());
        // The buffer still holds the input or a partly written result at this point, and the host
        // would play it as output.
        buffer.clear();
    }
    catch (...)
    {
        blockErrors.record("Unknown failure while processing a block");
        buffer.clear();
    }
}

audio::Signal ProcessorWrapper::runBuses(const juce::AudioBuffer<float>& buffer, bool bypassed)
{
    std::vector<audio::Signal> inputs;
    // A bus without channels still gets its entry, so that entry i of the inputs stays input bus
    // i.
    for (int bus = 0; bus < getBusCount(true); ++bus)
    {
        const int channels = getChannelCountOfBus(true, bus);
        const int first = getChannelIndexInProcessBlockBuffer(true, bus, 0);
        // The exception ends in processPiece, which records it and silences the piece.
        if (first + channels > buffer.getNumChannels())
            throw std::out_of_range("Input bus outside the host buffer");
        inputs.push_back(copyBus(buffer, first, channels));
    }
    std::vector<audio::Signal> outputs;
    processor->processBuses(inputs, outputs, bypassed);
    // The first output is the one that reaches the host; without outputs, the empty signal becomes
    // silence in writeOutput.
    return outputs.empty() ? audio::Signal() : outputs.front();
}

audio::Signal ProcessorWrapper::evenOut(const audio::Signal& result, int samples)
{
    if (queueLatency <= 0)
        return result; // writeOutput pads a short result with silence

    // Lets a processor return uneven amounts while the host gets full blocks. With a latency of
    // 256 and blocks of 128, an empty first result leaves 256 - 128 = 128 samples; a second result
    // of 256 raises that to 384, and 256 remain after the pop. If too few are queued, nothing is
    // taken out and the block is silent.
    outputQueue.push(result);
    if (outputQueue.getAvailable() >= samples)
        return outputQueue.pop(samples); // empty while the queue has no channels
    return {};
}

void ProcessorWrapper::writeOutput(juce::AudioBuffer<float>& buffer, const audio::Signal& result) const
{
    if (getBusCount(false) == 0)
        return;
    const int samples = buffer.getNumSamples();
    const int channels = getChannelCountOfBus(false, 0);
    const int first = getChannelIndexInProcessBlockBuffer(false, 0, 0);
    // A result of 100 samples for a block of 128 is copied and followed by 28 zeros; a longer
    // result is cut at the end of the block.
    const int copied = result.isEmpty() ? 0 : std::min(samples, result.getLength());

    // Rows or samples the result does not have are silent.
    for (int channel = 0; channel < channels && first + channel < buffer.getNumChannels(); ++channel)
    {
        float* destination = buffer.getWritePointer(first + channel);
        // A one-channel result on a two-channel bus fills the first channel and leaves the second
        // silent; channels are not duplicated.
        const int fromResult = channel < result.getNumChannels() ? copied : 0;
        if (fromResult > 0)
            std::memcpy(destination, result.getReadPointer(channel),
                        static_cast<size_t>(fromResult) * sizeof(float));
        std::fill(destination + fromResult, destination + samples, 0.0f);
    }
}

void ProcessorWrapper::restartOutputQueue()
{
    outputQueue.clear();
    // The silence stands in for output the processor still owes, so the first blocks can be served
    // before it delivers. At latency 0 the queue stays empty, since evenOut then passes results
    // straight through.
    if (queueLatency > 0)
        outputQueue.push(audio::Signal(getTotalNumOutputChannels(), queueLatency, 0.0));
}

double ProcessorWrapper::getTailLengthSeconds() const
{
    return 0.0;
}

bool ProcessorWrapper::acceptsMidi() const
{
    return false;
}

bool ProcessorWrapper::producesMidi() const
{
    return false;
}

void ProcessorWrapper::reset()
{
    try
    {
        processor->reset();
    }
    catch (const std::exception& error)
    {
        blockErrors.record(error.what());
    }
    catch (...)
    {
        blockErrors.record("Reset failed");
    }
}

juce::AudioProcessorEditor* ProcessorWrapper::createEditor()
{
    try
    {
        SharedEditorTheme::makeDefault();

        std::unique_ptr<juce::Component> made(processor->createEditor());
        // A component that is not a ProcessorUI stays with made, which deletes it on return, and
        // the host gets no editor.
        std::unique_ptr<audio::ProcessorUI> editor(dynamic_cast<audio::ProcessorUI*>(made.get()));
        if (editor == nullptr)
            return nullptr;
        // Until this line two owners point at the same object, so nothing that can throw or return
        // may come between the null check and here.
        made.release();
        // The stored settings go in first, because the window created next takes its size from the
        // editor.
        loadEditorSettings(editor.get());
        // The framework's caller becomes the owner of the returned window.
        return new ProcessorEditorWrapper(std::move(editor), *this);
    }
    catch (...)
    {
        return nullptr;
    }
}

bool ProcessorWrapper::hasEditor() const
{
    return processor->hasEditor();
}

void ProcessorWrapper::loadEditorSettings(juce::Component* editor)
{
    // A null pointer or a component of another type fails the cast and is ignored.
    if (auto* ui = dynamic_cast<audio::ProcessorUI*>(editor))
        settings->loadEditorSettings(*ui, *processor);
}

void ProcessorWrapper::saveEditorSettings(juce::Component* editor)
{
    if (auto* ui = dynamic_cast<audio::ProcessorUI*>(editor))
        settings->saveEditorSettings(*ui, *processor);
}

void ProcessorWrapper::storeInterfaceLanguage()
{
    settings->storeInterfaceLanguage();
}

void ProcessorWrapper::deleteEditorLater(std::unique_ptr<audio::ProcessorUI> editor)
{
    // Shared so that the deferred call can hold it weakly: when the wrapper goes first, its
    // destructor drops the list with the editors in it, and the call then finds nothing to do.
    if (closedEditors == nullptr)
        closedEditors = std::make_shared<ClosedEditors>();
    closedEditors->push_back(std::move(editor));
    HostCallScope::deferUntilOutside(HostCallScope::Stage::editor,
                                     [editors = std::weak_ptr<ClosedEditors>(closedEditors)]
                                     {
                                         // The first deferred call takes out all the editors
                                         // waiting, so a later one may find the list empty.
                                         if (const auto held = editors.lock())
                                         {
                                             // Taken out first: an editor going may reach the host.
                                             ClosedEditors closing;
                                             closing.swap(*held);
                                         }
                                     });
}

juce::String ProcessorWrapper::getHostName() const
{
    return BusLayoutRules::hostNameOf(hostPath);
}

ProcessorSettingsManager* ProcessorWrapper::getSettingsManager() const
{
    // Null is an ordinary answer, for a processor that manages no presets; the program methods
    // then report 0 or an empty name, or do nothing.
    return dynamic_cast<ProcessorSettingsManager*>(processor.get());
}

int ProcessorWrapper::getNumPrograms()
{
    const ProcessorSettingsManager* manager = getSettingsManager();
    return manager != nullptr ? manager->getNumPresets() : 0;
}

int ProcessorWrapper::getCurrentProgram()
{
    const ProcessorSettingsManager* manager = getSettingsManager();
    if (manager == nullptr)
        return 0;
    // The manager's index may lie outside its presets, for example when none is current. Without
    // presets the upper limit is max(0, -1) = 0, which keeps the bounds in the order std::clamp
    // requires.
    return std::clamp(manager->getCurrentPresetIndex(), 0, std::max(0, manager->getNumPresets() - 1));
}

void ProcessorWrapper::setCurrentProgram(int index)
{
    // The host shows this program now, whether it loads or not.
    hostProgram.store(index);
    try
    {
        // A load soon after a state restore would replace the values just restored, so it is
        // dropped within programChangeBlockMilliseconds, as is an index outside the presets.
        // hostProgram keeps the requested index either way, which lets stateLoaded notice a
        // difference.
        ProcessorSettingsManager* manager = getSettingsManager();
        if (manager == nullptr)
            return;
        // Unsigned arithmetic: a wrap of the counter does no harm.
        if (millisecondClock() - lastStateRestoreTime < programChangeBlockMilliseconds)
            return;
        if (index < 0 || index >= manager->getNumPresets())
            return;
        // The host asked for the load: it hears of the values from the refresh that follows, not
        // as gestures of a user.
        const ParameterWrapper::ScopedHostLoad hostLoad;
        // hostLoad has to be alive during this call, because the adapters are told of the new
        // values from inside it, on this thread.
        manager->loadPreset(index);
    }
    catch (...)
    {
        // The preset stays as it was.
    }
}

const juce::String ProcessorWrapper::getProgramName(int index)
{
    try
    {
        const ProcessorSettingsManager* manager = getSettingsManager();
        if (manager == nullptr || index < 0 || index >= manager->getNumPresets())
            return {};
        return manager->getPresetName(index);
    }
    catch (...)
    {
        return {};
    }
}

void ProcessorWrapper::changeProgramName(int index, const juce::String& newName)
{
    try
    {
        if (ProcessorSettingsManager* manager = getSettingsManager())
            manager->setPresetName(index, newName);
    }
    catch (...)
    {
        // The name stays.
    }
}

void ProcessorWrapper::getStateInformation(juce::MemoryBlock& destination)
{
    getCurrentProgramStateInformation(destination);
}

void ProcessorWrapper::getCurrentProgramStateInformation(juce::MemoryBlock& destination)
{
    try
    {
        // Built apart and swapped in at the end, so the destination does not receive a
        // half-written state.
        juce::MemoryBlock chunk;
        {
            // The inner block ends the stream before the swap, since a MemoryOutputStream trims
            // its block to the written size when it is destroyed. After a failed write the reset
            // leaves that size at 0.
            juce::MemoryOutputStream out(chunk, false);
            if (!writeState(out))
                out.reset();
        }
        destination.swapWith(chunk);
    }
    catch (...)
    {
        destination.reset();
    }
}

void ProcessorWrapper::setStateInformation(const void* data, int size)
{
    setCurrentProgramStateInformation(data, size);
}

void ProcessorWrapper::setCurrentProgramStateInformation(const void* data, int size)
{
    // While the generation is odd the host refresh sends nothing (the framework drops what it is
    // told during a restore); it runs once the restore has ended.
    restoreGeneration.fetch_add(1);
    try
    {
        if (data != nullptr && size > 0)
        {
            // Collected once, so that the adapters which note their sent value before the restore
            // are the same ones that take the restored value after it.
            const std::vector<ParameterWrapper*> adapters = adaptersOf(getParameters());
            for (ParameterWrapper* adapter : adapters)
                adapter->beginRestore();
            // The stream reads the host's memory without copying it, which is enough because the
            // data is used up within this call.
            juce::MemoryInputStream in(data, static_cast<size_t>(size), false);
            // The host reads the restored values from the edit controller (setComponentState);
            // nothing a load before the restore left unsent may be sent after it, and what was
            // sent before it is held back when the host hands it over.
            if (readState(in))
                for (ParameterWrapper* adapter : adapters)
                    adapter->takeRestoredValue();
        }
    }
    catch (...)
    {
        // A chunk that cannot be read changes nothing.
    }
    // Outside the try block so that it also runs after an unreadable or empty chunk: left odd, the
    // counter would make refreshHost return early from then on.
    restoreGeneration.fetch_add(1);
    // Marked at the end, so the time in which program changes are ignored does not shrink with a
    // slow restore.
    markStateRestored();
    requestHostRefresh();
}

bool ProcessorWrapper::writeState(juce::MemoryOutputStream& out)
{
    // Stays empty for a processor without presets, and the chunk is then written with an empty
    // name.
    juce::String presetName;
    if (const ProcessorSettingsManager* manager = getSettingsManager())
        presetName = manager->getCurrentPresetName();

    const auto stream = std::make_shared<files::MemoryStream>();
    if (!HostStateChunk::write(stream, *processor, pluginCode, getVersionNumber(), presetName))
        return false;
    const juce::MemoryBlock content = SnapshotRecords::contentOf(stream.get());
    return out.write(content.getData(), content.getSize());
}

bool ProcessorWrapper::readState(juce::InputStream& in)
{
    // Read into memory in full, because restoreState moves back and forth in the chunk.
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock(bytes);
    const std::shared_ptr<files::MemoryStream> stream =
        SnapshotRecords::streamOf(bytes.getData(), bytes.getSize());

    const std::optional<int32_t> chunkVersion = HostStateChunk::readHeader(*stream, pluginCode);
    // Nothing has been changed so far, so a chunk with a foreign header leaves the processor as it
    // was.
    if (!chunkVersion.has_value())
        return false;
    return restoreState(stream, *chunkVersion);
}

bool ProcessorWrapper::restoreState(std::shared_ptr<files::BinaryInputStream> stream, int32_t)
{
    if (stream == nullptr)
        return false;
    const bool withCustomData = dynamic_cast<audio::BaseCustomData*>(processor.get()) != nullptr;
    // Runs before loadState, so that a chunk it refuses leaves the processor's state untouched.
    // Its result also gives the positions to seek to, as checking moves the stream.
    const std::optional<HostStateChunk::Contents> contents = HostStateChunk::check(*stream, withCustomData);
    if (!contents.has_value())
        return false;

    if (!stream->seek(contents->stateStart) || !processor->loadState(stream))
        return false;
    // Set after the state has loaded, so a failed load does not rename the current preset; a chunk
    // without a name leaves the manager's name alone.
    if (contents->presetName.has_value())
        if (ProcessorSettingsManager* manager = getSettingsManager())
            manager->setCurrentPresetName(*contents->presetName);
    // Leaves the stream just behind the record, wherever loadState stopped reading.
    stream->seek(contents->recordEnd);
    return true;
}

int32_t ProcessorWrapper::getVersionNumber() const
{
    return HostStateChunk::versionNumberOf(version);
}

void ProcessorWrapper::markStateRestored()
{
    // setCurrentProgram subtracts this from the current time. The difference survives a wrap of
    // the 32-bit counter: from 4294967290 to 10 it is still 16 milliseconds.
    lastStateRestoreTime = millisecondClock();
}

void ProcessorWrapper::updateTrackProperties(const juce::AudioProcessor::TrackProperties& properties)
{
    try
    {
        // The name and colour are handed over in turn, the colour as one number with alpha in its
        // top byte; if either step throws, the host call still returns normally.
        processor->setString(trackNameKey, properties.name.toStdString());
        processor->setProperty(
            trackColourKey, std::make_shared<Variant::VariantImpl<unsigned int>>(properties.colour.getARGB()),
            true);
    }
    catch (...)
    {
    }
}

bool ProcessorWrapper::isBusesLayoutSupported(const juce::AudioProcessor::BusesLayout& layouts) const
{
    try
    {
        return BusLayoutRules::isSupported(layouts, *processor, BusLayoutRules::hostNameOf(hostPath),
                                           hostPath, channelLimit);
    }
    catch (...)
    {
        // A layout whose check fails with an exception is refused, so the host has to offer
        // another.
        return false;
    }
}

void ProcessorWrapper::stateLoaded()
{
    try
    {
        // The editor's loads run on the message thread; a state the host restores (on any thread)
        // may leave another program current than the host's too (one the host chose was ignored).
        const bool restoring = restoreGeneration.load() % 2 != 0;
        // If the user loads program 4 while the host shows 2, the change is noted; loading 2 again
        // notes nothing. The kind of note tells refreshHost whether to announce a choice of the
        // user's or a result of the host's own action.
        if ((HostRefresh::onMessageThread() || restoring) && getCurrentProgram() != hostProgram.load())
            programChangeUnheard.store(restoring || HostCallScope::isInsideHostCall()
                                           ? UnheardProgram::madeByHost
                                           : UnheardProgram::chosenByUser);
    }
    catch (...)
    {
        // The host keeps showing its program.
    }
    // Requested even when the program is the same, because the load may have changed parameter
    // values.
    requestHostRefresh();
}

void ProcessorWrapper::gestureEnd(int)
{
    // The adapters did not tell the host of the gesture's changes: the refresh does.
    if (!ParameterWrapper::tellsHostNow(hostLink.get()))
        requestHostRefresh();
}

void ProcessorWrapper::requestHostRefresh()
{
    try
    {
        // Both routes are asked: the link directly, and the message thread, whose callback
        // services the same link. hostRefresh is still null while the constructor loads the
        // settings, hence the checks.
        if (hostLink != nullptr)
            hostLink->requestRefresh();
        if (hostRefresh != nullptr)
            hostRefresh->request();
    }
    catch (...)
    {
        // The next request tries again.
    }
}

int32_t ProcessorWrapper::queryIEditController(const Steinberg::TUID interfaceId, void** object)
{
    if (object == nullptr)
        return Steinberg::kInvalidArgument;
    if (hostLink != nullptr && Steinberg::FUnknownPrivate::iidEqual(interfaceId, HostLink_iid))
    {
        // By the COM convention the caller receives a counted reference that it releases itself,
        // so one is added before the pointer is handed out.
        hostLink->addRef();
        *object = hostLink.get();
        return Steinberg::kResultOk;
    }
    *object = nullptr;
    return Steinberg::kNoInterface;
}

void ProcessorWrapper::refreshHost(HostChannel* channel)
{
    for (ParameterWrapper* adapter : adaptersOf(getParameters()))
    {
        // A restore that runs decides what the host knows; the refresh after it sends the rest.
        const uint32_t generation = restoreGeneration.load();
        // Leaves the whole refresh, not just this parameter, and does so before the program note
        // is taken, so the refresh requested at the end of the restore still finds it.
        if (generation % 2 != 0)
            return;
        // The host knows a parameter by its place in the framework's list, which can differ from
        // the engine index.
        const int hostIndex = adapter->getParameterIndex();
        ParameterWrapper::HostSend send;
        // Without a channel send stays empty, and the adapter falls back to the framework's
        // listeners.
        if (channel != nullptr)
            send = [channel, hostIndex](float value) { channel->sendValue(hostIndex, value); };
        const std::optional<float> sent = adapter->tellHostIfChanged(send);
        // If the generation was 4 and is now 5 or 6, a restore has begun or finished since the
        // value was read, and the host may hold an outdated value.
        if (sent.has_value() && restoreGeneration.load() != generation)
        {
            // Read before a restore, and sent while or after it ran.
            adapter->sentAcrossRestore(*sent);
            requestHostRefresh();
            return;
        }
    }

    // The host's program selector moves to the current program (without the layer, the framework's
    // VST3 wrapper also asks the host to read every value again).
    if (const UnheardProgram unheard = programChangeUnheard.exchange(UnheardProgram::none);
        unheard != UnheardProgram::none)
    {
        // Read after the note was taken: a load that comes in between leaves a new note and
        // requests another refresh, so its program is not lost.
        const int program = getCurrentProgram();
        // The framework's program parameter holds the programs there were when the instance was
        // made; announcing a preset added since would make the framework load the last of them.
        if (program >= hostProgramCount)
            return;
        // Recorded before the host is told, so that a load set off by the announcement compares
        // against the new program.
        hostProgram.store(program);
        if (channel != nullptr)
            channel->programChanged(program, unheard == UnheardProgram::chosenByUser);
        else
            updateHostDisplay(juce::AudioProcessorListener::ChangeDetails().withProgramChanged(true));
    }
}

juce::pointer_sized_int ProcessorWrapper::handleVstPluginCanDo(juce::int32, juce::pointer_sized_int,
                                                               void* ptr, float)
{
    // In VST 2 a 1 means yes and a 0 makes no statement; a refusal would be -1. A null pointer
    // also gets 0.
    return ptr != nullptr && std::strcmp(static_cast<const char*>(ptr), "wantsChannelCountNotifications") == 0
               ? 1
               : 0;
}

juce::pointer_sized_int ProcessorWrapper::handleVstManufacturerSpecific(juce::int32, juce::pointer_sized_int,
                                                                        void*, float)
{
    return 0;
}

void ProcessorWrapper::handleVstHostCallbackAvailable(std::function<VstHostCallbackType>&&) {}

juce::String ProcessorWrapper::getProductName() const
{
    return productName;
}

std::unique_ptr<SettingsFile> ProcessorWrapper::createSettingsFile() const
{
    return PluginSettings::createFile(pluginName, majorVersion);
}

juce::String ProcessorWrapper::getProcessorSettingsKey() const
{
    return PluginSettings::getProcessorSettingsKey(*processor);
}

void ProcessorWrapper::saveProcessorSettings()
{
    settings->saveProcessorSettings(*processor);
}

void ProcessorWrapper::loadProcessorSettings()
{
    settings->loadProcessorSettings(*processor);
}

void ProcessorWrapper::initialiseLanguage()
{
    try
    {
        // Offers the processor's own name first and the stored plug-in name second, leaving out
        // the second when both are the same.
        juce::StringArray names{juce::String(processor->getName())};
        if (processor->holdsString(pluginNameKey))
            names.addIfNotAlreadyThere(juce::String(processor->getString(pluginNameKey)));
        const InterfaceLanguageSetup::Choice choice =
            InterfaceLanguageSetup::install(settings->getFile(), names);
        localisationFile = choice.localisationFile;
        // Kept until the destructor, which passes it to storeOnClose together with the processor.
        startLanguage = choice.language;
    }
    catch (...)
    {
        // The interface stays in the language it had.
    }
}

void ProcessorWrapper::setMillisecondClock(MillisecondClock clock)
{
    // An empty function would throw when called, also from markStateRestored, which catches
    // nothing; it selects the system's counter instead.
    millisecondClock = clock ? std::move(clock) : MillisecondClock(&juce::Time::getMillisecondCounter);
}

void ProcessorWrapper::setHostPath(const juce::String& path)
{
    // Nothing derived from the path is stored here, so getHostName and isBusesLayoutSupported use
    // the new one from their next call.
    hostPath = path;
}

} // namespace velk
