/*
 * Moves a processor's settings between its live parameters and custom data, preset documents, and
 * in-memory snapshots. A document is checked in full before the parameters are reset and set from
 * it. Undo, redo and the A/B swap share one pattern: capture the current state without the lock,
 * change the history under stateMutex, then restore without it. The split is needed because
 * capturing and restoring lock stateMutex themselves to read or set the preset name, and that
 * mutex is not recursive.
 */
#include "plugin/presets/ProcessorSettingsManager.h"

#include "engine/processors/BaseCustomData.h"
#include "plugin/presets/PresetDocument.h"
#include "plugin/state/SnapshotRecords.h"
#include "plugin/state/Utf8Text.h"
#include "plugin/xml/UntrustedXmlReader.h"

#include <exception>
#include <optional>
#include <utility>

namespace velk
{

ProcessorSettingsManager::ProcessorSettingsManager() = default;

ProcessorSettingsManager::~ProcessorSettingsManager() = default;

void ProcessorSettingsManager::addPreferenceProperties(PropertyRepresentationList&) {}

void ProcessorSettingsManager::getSettingsKeys(SettingsKeyList&) {}

bool ProcessorSettingsManager::readPresetXml(const juce::XmlElement&)
{
    return false;
}

void ProcessorSettingsManager::initialise(audio::BaseAudioProcessor* newProcessor)
{
    processor = newProcessor;
    if (processor == nullptr)
        return;

    // Taken before the reset row's name is set, so the first A/B side holds an empty name, and
    // before the lock, which takeSnapshot needs for reading the name.
    const std::shared_ptr<files::MemoryStream> first = snapshotOfCurrentState();
    acceptedProcessorIds = {processor->getUid()};
    presets = PresetLibrary();
    presets.locateFolders(makerName, juce::String(processor->getName()));
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        history.setAB(first);
    }
    rebuildPresetTree(nullptr);

    // The scan leaves the current name alone, so the reset row's name is filled in once the list
    // exists.
    const std::lock_guard<std::mutex> lock(stateMutex);
    currentPresetIndex = PresetLibrary::resetPresetIndex;
    currentPresetName = presets.getEntry(PresetLibrary::resetPresetIndex).name;
}

void ProcessorSettingsManager::rebuildPresetTree(juce::UndoManager* undoManager)
{
    // The disk is read without the lock; the new list replaces the old one at once.
    PresetLibrary::Scan scan = presets.scan();
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        presets.takeList(scan);
        // With 5 rows in the new list, index 7 falls back to the reset row, while index 4 stays
        // and means whatever row is now there.
        if (currentPresetIndex < 0 || currentPresetIndex >= presets.size())
            currentPresetIndex = PresetLibrary::resetPresetIndex;
    }
    presets.takeTree(scan, undoManager);
}

void ProcessorSettingsManager::scanPresetFolder(juce::ValueTree& folderNode, const juce::File& folder,
                                                int& runningIndex, bool factory)
{
    const std::lock_guard<std::mutex> lock(stateMutex);
    PresetLibrary::scanFolder(folderNode, folder, runningIndex, factory, presets.getList());
}

void ProcessorSettingsManager::addPresetFiles(const juce::File& folder, juce::ValueTree& node,
                                              int& runningIndex, bool factory)
{
    const std::lock_guard<std::mutex> lock(stateMutex);
    PresetLibrary::addPresetFiles(folder, node, runningIndex, factory, presets.getList());
}

juce::ValueTree ProcessorSettingsManager::getPresetTree() const
{
    return presets.getTree();
}

juce::File ProcessorSettingsManager::getUserPresetFolder() const
{
    return presets.getUserFolder();
}

int ProcessorSettingsManager::getNumPresets() const
{
    const std::lock_guard<std::mutex> lock(stateMutex);
    return presets.size();
}

juce::String ProcessorSettingsManager::getPresetName(int index) const
{
    const std::lock_guard<std::mutex> lock(stateMutex);
    return presets.getEntry(index).name;
}

void ProcessorSettingsManager::setPresetName(int index, const juce::String& name)
{
    const juce::String validName = Utf8Text::makeValid(name);
    const std::lock_guard<std::mutex> lock(stateMutex);
    if (presets.rename(index, validName) && index == currentPresetIndex)
        currentPresetName = validName;
}

int ProcessorSettingsManager::getCurrentPresetIndex() const
{
    const std::lock_guard<std::mutex> lock(stateMutex);
    return currentPresetIndex;
}

juce::String ProcessorSettingsManager::getCurrentPresetName() const
{
    const std::lock_guard<std::mutex> lock(stateMutex);
    return currentPresetName;
}

void ProcessorSettingsManager::setCurrentPresetName(const juce::String& name)
{
    const juce::String validName = Utf8Text::makeValid(name);
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        currentPresetName = validName;
    }
    // Runs after the lock is released: the notification reads the name under the same mutex, and a
    // listener may call back into the manager.
    notifyPresetChanged();
}

bool ProcessorSettingsManager::loadPreset(int index)
{
    if (processor == nullptr)
        return false;

    // A copy of the row: another thread may rescan the folders while the file loads.
    PresetEntry entry;
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        if (index < 0 || index >= presets.size())
            return false;
        entry = presets.getEntry(index);
    }

    if (index == PresetLibrary::resetPresetIndex)
    {
        // Captured before the reset and the new name, both of which undo has to reverse.
        pushUndoSnapshot();
        {
            const std::lock_guard<std::mutex> lock(stateMutex);
            currentPresetIndex = index;
        }
        resetToDefaults();
        {
            const std::lock_guard<std::mutex> lock(stateMutex);
            currentPresetName = entry.name;
        }
        notifyPresetChanged();
        notifyProcessorStateLoaded();
        return true;
    }

    // A refused file changes nothing: not the settings, not the undo history, not the current
    // row (the host's current program).
    std::shared_ptr<files::MemoryStream> before = snapshotOfCurrentState();
    // Remembers the row in case the file is refused. The new row becomes current before the load,
    // so listeners called during it already see the new index.
    int previousIndex = 0;
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        previousIndex = currentPresetIndex;
        currentPresetIndex = index;
    }
    const bool loaded = loadPresetFile(juce::File(entry.path), entry.name);
    const std::lock_guard<std::mutex> lock(stateMutex);
    if (!loaded)
    {
        // Goes back only if no other thread picked a row meanwhile. When loading row 5 from row 2
        // fails, an index still at 5 becomes 2, but one that is now 7 stays.
        if (currentPresetIndex == index)
            currentPresetIndex = previousIndex;
        return false;
    }
    // Pushed only after success, because a push sets the redo steps aside. The snapshot was
    // captured ahead of the load and still holds the old settings.
    history.pushUndo(std::move(before));
    return true;
}

void ProcessorSettingsManager::loadNextPreset()
{
    int next = 0;
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        const int count = presets.size();
        if (count <= 0)
            return;
        next = (currentPresetIndex + 1) % count;
    }
    loadPreset(next);
}

void ProcessorSettingsManager::loadPreviousPreset()
{
    int previous = 0;
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        const int count = presets.size();
        if (count <= 0)
            return;
        // Adding count first keeps the dividend from going negative, since -1 % 5 is -1 in C++.
        // With 5 rows, row 0 gives (0 + 5 - 1) % 5 = 4.
        previous = (currentPresetIndex + count - 1) % count;
    }
    loadPreset(previous);
}

void ProcessorSettingsManager::findPresets(const juce::String& text,
                                           std::vector<PresetSearchResult>& results) const
{
    const std::lock_guard<std::mutex> lock(stateMutex);
    presets.find(text, results);
}

void ProcessorSettingsManager::addListener(Listener* listener)
{
    listeners.add(listener);
}

void ProcessorSettingsManager::removeListener(Listener* listener)
{
    listeners.remove(listener);
}

std::unique_ptr<juce::XmlElement>
ProcessorSettingsManager::createPresetXml(const juce::String& presetName) const
{
    return PresetDocument::create(processor, presetName);
}

bool ProcessorSettingsManager::applyPresetXml(const juce::XmlElement& preset)
{
    if (processor == nullptr)
        return false;

    // Everything is checked before anything changes: a refused preset leaves the settings alone.
    const std::optional<PresetSettingsReader::Settings> settings =
        PresetDocument::readSettings(preset, *processor, acceptedProcessorIds, excludedParameters);
    if (!settings.has_value())
        return false;

    // Parameters the document does not mention thereby end at their defaults, and custom data
    // starts empty even when the document has none. Excluded parameters are not reset.
    resetToDefaults();
    // A subclass that returns true has taken over entirely: the checked name, values and custom
    // data are not applied below.
    if (readPresetXml(preset))
    {
        notifyProcessorStateLoaded();
        return true;
    }

    if (settings->presetName.isNotEmpty())
        setCurrentPresetName(settings->presetName);
    // The reader has already dropped excluded and missing parameters and kept one value per index,
    // so the loop needs no checks of its own.
    for (const auto& [index, value] : settings->values)
        processor->setParameterValueWithGesture(index, value);
    notifyProcessorStateLoaded();

    if (const juce::XmlElement* const customData = PresetDocument::findCustomData(preset))
        readCustomData(*customData);
    return true;
}

bool ProcessorSettingsManager::canApplyPresetXml(const juce::XmlElement& preset) const
{
    return processor != nullptr &&
           PresetDocument::readSettings(preset, *processor, acceptedProcessorIds, excludedParameters)
               .has_value();
}

bool ProcessorSettingsManager::loadPresetFile(const juce::File& file, const juce::String& name)
{
    try
    {
        const std::unique_ptr<juce::XmlElement> document = UntrustedXmlReader::parseFile(file);
        if (document == nullptr || !applyPresetXml(*document))
            return false;
        // Set after applying, so it wins over the document's own name. With "preset-name" Warm in
        // a row called Warm Pad, listeners hear Warm and then Warm Pad.
        setCurrentPresetName(name.isNotEmpty() ? name : PresetLibrary::nameOf(file));
        return true;
    }
    catch (const std::exception&)
    {
        // An exception becomes the same false as a null document, so loadPreset can put the old
        // row back.
        return false;
    }
}

bool ProcessorSettingsManager::savePresetFile(const juce::File& file)
{
    const std::unique_ptr<juce::XmlElement> document = createPresetXml({});
    if (!PresetDocument::writeFile(*document, file))
        return false;
    const std::lock_guard<std::mutex> lock(stateMutex);
    // Assigned directly, because setCurrentPresetName would tell the listeners and lock the mutex
    // already held here.
    currentPresetName = PresetLibrary::nameOf(file);
    return true;
}

void ProcessorSettingsManager::resetToDefaults()
{
    if (processor == nullptr)
        return;
    for (int index = 0; index < processor->getNumParameters(); ++index)
        if (processor->hasParameter(index) && excludedParameters.count(index) == 0)
            processor->resetParameter(index);
    if (auto* const customData = dynamic_cast<audio::BaseCustomData*>(processor))
        customData->setCustomData({});
}

std::unique_ptr<juce::XmlElement> ProcessorSettingsManager::createCustomDataXml() const
{
    return PresetDocument::createCustomData(processor);
}

bool ProcessorSettingsManager::readCustomData(const juce::XmlElement& customData)
{
    return PresetDocument::readCustomData(customData, processor);
}

bool ProcessorSettingsManager::takeSnapshot(std::shared_ptr<files::MemoryStream> stream)
{
    if (processor == nullptr || stream == nullptr)
        return false;

    // The records follow one another without an index: state, custom data if the processor keeps
    // any, then the name. restoreSnapshot reads them in this order, so both methods must change
    // together.
    stream->seek(0);
    const bool saved = processor->saveState(stream);
    if (auto* const customData = dynamic_cast<audio::BaseCustomData*>(processor))
        SnapshotRecords::writeCustomData(*stream, *customData);
    // Locks stateMutex to read the name, so no caller may hold that lock.
    SnapshotRecords::writeName(*stream, snapshotNameTag, getCurrentPresetName());
    return saved;
}

bool ProcessorSettingsManager::restoreSnapshot(std::shared_ptr<files::MemoryStream> stream)
{
    if (processor == nullptr || stream == nullptr || stream->getSize() < 16)
        return false;

    stream->seek(0);
    (void)processor->loadState(stream);
    // Uses the same cast as takeSnapshot, so this record is read only for a processor that writes
    // one; otherwise the name would be looked for in the wrong place.
    if (auto* const customData = dynamic_cast<audio::BaseCustomData*>(processor))
        SnapshotRecords::readCustomData(*stream, *customData);

    if (const std::optional<juce::String> name = SnapshotRecords::readName(*stream, snapshotNameTag))
        setCurrentPresetName(*name);
    return true;
}

void ProcessorSettingsManager::pushUndoSnapshot()
{
    if (processor == nullptr)
        return;
    std::shared_ptr<files::MemoryStream> current = snapshotOfCurrentState();
    const std::lock_guard<std::mutex> lock(stateMutex);
    history.pushUndo(std::move(current));
}

std::size_t ProcessorSettingsManager::getUndoDepth() const
{
    const std::lock_guard<std::mutex> lock(stateMutex);
    return history.getUndoDepth();
}

bool ProcessorSettingsManager::discardUndoSnapshotIfUnchanged()
{
    if (processor == nullptr)
        return false;
    const std::shared_ptr<files::MemoryStream> current = snapshotOfCurrentState();
    const std::lock_guard<std::mutex> lock(stateMutex);
    // A reference that may point into the history, so it is used only under this lock and before
    // withdrawPush removes the step.
    const SnapshotHistory::Snapshot& step = history.getWithdrawablePush();
    // The null test comes first: with no push left to withdraw there is nothing to compare.
    // Contents are compared because the two snapshots are separate streams, whose pointers differ
    // even when the settings match.
    if (step == nullptr ||
        SnapshotRecords::contentOf(step.get()) != SnapshotRecords::contentOf(current.get()))
        return false;
    return history.withdrawPush();
}

void ProcessorSettingsManager::undo()
{
    if (processor == nullptr)
        return;
    std::shared_ptr<files::MemoryStream> current = snapshotOfCurrentState();
    std::shared_ptr<files::MemoryStream> step;
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        if (!history.canUndo())
            return;
        // The current settings go to the redo side and the newest undo step comes out. With
        // settings C and undo steps A, B, the call returns B and leaves A to undo and C to redo.
        step = history.undo(std::move(current));
    }
    restoreSnapshot(step);
}

void ProcessorSettingsManager::redo()
{
    if (processor == nullptr)
        return;
    std::shared_ptr<files::MemoryStream> current = snapshotOfCurrentState();
    std::shared_ptr<files::MemoryStream> step;
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        if (!history.canRedo())
            return;
        step = history.redo(std::move(current));
    }
    restoreSnapshot(step);
}

void ProcessorSettingsManager::swapAB()
{
    if (processor == nullptr)
        return;
    std::shared_ptr<files::MemoryStream> current = snapshotOfCurrentState();
    std::shared_ptr<files::MemoryStream> stored;
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        if (history.getAB() == nullptr)
            return;
        // Shares ownership of the old side, so it outlives its replacement on the next line.
        // Settings X with side Y become settings Y with side X, and a second call swaps them back.
        stored = history.getAB();
        history.setAB(std::move(current));
    }
    restoreSnapshot(stored);
}

void ProcessorSettingsManager::storeABSnapshot()
{
    if (processor == nullptr)
        return;
    // A new stream: another thread may be restoring the stored one.
    std::shared_ptr<files::MemoryStream> current = snapshotOfCurrentState();
    const std::lock_guard<std::mutex> lock(stateMutex);
    if (history.getAB() != nullptr)
        history.setAB(std::move(current));
}

// The lock order is notificationMutex, then stateMutex, so no caller may hold stateMutex. The
// recursive mutex lets a listener set the name again on the same thread without blocking itself.
void ProcessorSettingsManager::notifyPresetChanged()
{
    // Read inside the serialised notification: whichever thread changed the name last, the last
    // notification carries the current name.
    const std::lock_guard<std::recursive_mutex> order(notificationMutex);
    const juce::String name = getCurrentPresetName();
    listeners.call([&name](Listener& listener) { listener.presetChanged(name); });
}

void ProcessorSettingsManager::notifyProcessorStateLoaded()
{
    // There is no null test here: loadPreset and applyPresetXml return early without a processor.
    processor->notifyStateLoaded();
}

std::shared_ptr<files::MemoryStream> ProcessorSettingsManager::snapshotOfCurrentState()
{
    // A new stream for each call, because the history keeps the pointer: writing into a shared
    // stream would alter steps already recorded.
    auto stream = std::make_shared<files::MemoryStream>();
    takeSnapshot(stream);
    return stream;
}

} // namespace velk
