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

    history.setAB(std::make_shared<files::MemoryStream>());
    takeSnapshot(history.getAB());

    acceptedProcessorIds = {processor->getUid()};

    presets = PresetLibrary();
    presets.locateFolders(makerName, juce::String(processor->getName()));
    rebuildPresetTree(nullptr);

    currentPresetIndex = PresetLibrary::resetPresetIndex;
    currentPresetName = presets.getEntry(PresetLibrary::resetPresetIndex).name;
}

void ProcessorSettingsManager::rebuildPresetTree(juce::UndoManager* undoManager)
{
    presets.rebuild(undoManager);
    if (currentPresetIndex < 0 || currentPresetIndex >= presets.size())
        currentPresetIndex = PresetLibrary::resetPresetIndex;
}

void ProcessorSettingsManager::scanPresetFolder(juce::ValueTree& folderNode, const juce::File& folder,
                                                int& runningIndex, bool factory)
{
    presets.scanFolder(folderNode, folder, runningIndex, factory);
}

void ProcessorSettingsManager::addPresetFiles(const juce::File& folder, juce::ValueTree& node,
                                              int& runningIndex, bool factory)
{
    presets.addPresetFiles(folder, node, runningIndex, factory);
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
    return presets.size();
}

juce::String ProcessorSettingsManager::getPresetName(int index) const
{
    return presets.getEntry(index).name;
}

void ProcessorSettingsManager::setPresetName(int index, const juce::String& name)
{
    const juce::String validName = Utf8Text::makeValid(name);
    if (presets.rename(index, validName) && index == currentPresetIndex)
        currentPresetName = validName;
}

int ProcessorSettingsManager::getCurrentPresetIndex() const
{
    return currentPresetIndex;
}

juce::String ProcessorSettingsManager::getCurrentPresetName() const
{
    return currentPresetName;
}

void ProcessorSettingsManager::setCurrentPresetName(const juce::String& name)
{
    currentPresetName = Utf8Text::makeValid(name);
    notifyPresetChanged();
}

bool ProcessorSettingsManager::loadPreset(int index)
{
    if (processor == nullptr || index < 0 || index >= presets.size())
        return false;

    if (index == PresetLibrary::resetPresetIndex)
    {
        pushUndoSnapshot();
        currentPresetIndex = index;
        resetToDefaults();
        currentPresetName = presets.getEntry(index).name;
        notifyPresetChanged();
        notifyProcessorStateLoaded();
        return true;
    }

    // A refused file changes nothing: not the settings, not the undo history, not the current
    // row (the host's current program). A copy of the row: a listener may rescan the folders
    // while the file loads.
    const PresetEntry entry = presets.getEntry(index);
    std::shared_ptr<files::MemoryStream> before = snapshotOfCurrentState();
    const int previousIndex = currentPresetIndex;
    currentPresetIndex = index;
    if (!loadPresetFile(juce::File(entry.path), entry.name))
    {
        currentPresetIndex = previousIndex;
        return false;
    }
    history.pushUndo(std::move(before));
    return true;
}

void ProcessorSettingsManager::loadNextPreset()
{
    const int count = getNumPresets();
    if (count > 0)
        loadPreset((currentPresetIndex + 1) % count);
}

void ProcessorSettingsManager::loadPreviousPreset()
{
    const int count = getNumPresets();
    if (count > 0)
        loadPreset((currentPresetIndex + count - 1) % count);
}

void ProcessorSettingsManager::findPresets(const juce::String& text,
                                           std::vector<PresetSearchResult>& results) const
{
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

    resetToDefaults();
    if (readPresetXml(preset))
    {
        notifyProcessorStateLoaded();
        return true;
    }

    if (settings->presetName.isNotEmpty())
        setCurrentPresetName(settings->presetName);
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
        setCurrentPresetName(name.isNotEmpty() ? name : PresetLibrary::nameOf(file));
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool ProcessorSettingsManager::savePresetFile(const juce::File& file)
{
    const std::unique_ptr<juce::XmlElement> document = createPresetXml({});
    if (!PresetDocument::writeFile(*document, file))
        return false;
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

    stream->seek(0);
    const bool saved = processor->saveState(stream);
    if (auto* const customData = dynamic_cast<audio::BaseCustomData*>(processor))
        SnapshotRecords::writeCustomData(*stream, *customData);
    SnapshotRecords::writeName(*stream, snapshotNameTag, currentPresetName);
    return saved;
}

bool ProcessorSettingsManager::restoreSnapshot(std::shared_ptr<files::MemoryStream> stream)
{
    if (processor == nullptr || stream == nullptr || stream->getSize() < 16)
        return false;

    stream->seek(0);
    (void)processor->loadState(stream);
    if (auto* const customData = dynamic_cast<audio::BaseCustomData*>(processor))
        SnapshotRecords::readCustomData(*stream, *customData);

    if (const std::optional<juce::String> name = SnapshotRecords::readName(*stream, snapshotNameTag))
    {
        currentPresetName = *name;
        notifyPresetChanged();
    }
    return true;
}

void ProcessorSettingsManager::pushUndoSnapshot()
{
    if (processor != nullptr)
        history.pushUndo(snapshotOfCurrentState());
}

bool ProcessorSettingsManager::discardUndoSnapshotIfUnchanged()
{
    const SnapshotHistory::Snapshot& step = history.getWithdrawablePush();
    if (processor == nullptr || step == nullptr)
        return false;
    const std::shared_ptr<files::MemoryStream> current = snapshotOfCurrentState();
    if (SnapshotRecords::contentOf(step.get()) != SnapshotRecords::contentOf(current.get()))
        return false;
    return history.withdrawPush();
}

void ProcessorSettingsManager::undo()
{
    if (processor != nullptr && history.canUndo())
        restoreSnapshot(history.undo(snapshotOfCurrentState()));
}

void ProcessorSettingsManager::redo()
{
    if (processor != nullptr && history.canRedo())
        restoreSnapshot(history.redo(snapshotOfCurrentState()));
}

void ProcessorSettingsManager::swapAB()
{
    if (processor == nullptr || history.getAB() == nullptr)
        return;
    std::shared_ptr<files::MemoryStream> current = snapshotOfCurrentState();
    restoreSnapshot(history.getAB());
    history.setAB(std::move(current));
}

void ProcessorSettingsManager::storeABSnapshot()
{
    if (processor != nullptr && history.getAB() != nullptr)
        takeSnapshot(history.getAB());
}

void ProcessorSettingsManager::notifyPresetChanged()
{
    const juce::String name = currentPresetName;
    listeners.call([&name](Listener& listener) { listener.presetChanged(name); });
}

void ProcessorSettingsManager::notifyProcessorStateLoaded()
{
    processor->notifyStateLoaded();
}

std::shared_ptr<files::MemoryStream> ProcessorSettingsManager::snapshotOfCurrentState()
{
    auto stream = std::make_shared<files::MemoryStream>();
    takeSnapshot(stream);
    return stream;
}

} // namespace velk
