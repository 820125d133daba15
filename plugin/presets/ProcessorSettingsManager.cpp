#include "plugin/presets/ProcessorSettingsManager.h"

#include "engine/processors/BaseCustomData.h"
#include "engine/processors/CustomDataEntry.h"
#include "plugin/presets/PresetNumberText.h"
#include "plugin/presets/PresetSettingsReader.h"
#include "plugin/settings/PlatformFolders.h"
#include "plugin/state/SnapshotRecords.h"
#include "plugin/xml/UntrustedXmlReader.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace velk
{

namespace
{

const juce::Identifier rootType("Root");
const juce::Identifier folderType("PresetFolder");
const juce::Identifier presetType("Preset");
const juce::Identifier nameProperty("Name");
const juce::Identifier indexProperty("Index");

/** The first child element whose name equals name ignoring case. */
const juce::XmlElement* firstChildNamed(const juce::XmlElement& parent, const juce::String& name)
{
    for (const juce::XmlElement* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase(name))
            return child;
    return nullptr;
}

/** Sorts by full path, comparing characters ignoring case (ties in case-sensitive order). */
void sortByPath(juce::Array<juce::File>& files)
{
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b)
              {
                  const juce::String& first = a.getFullPathName();
                  const juce::String& second = b.getFullPathName();
                  const int order = first.compareIgnoreCase(second);
                  return order != 0 ? order < 0 : first.compare(second) < 0;
              });
}

} // namespace

ProcessorSettingsManager::ProcessorSettingsManager()
    : presetTree(rootType)
{
}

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

    abSnapshot = std::make_shared<files::MemoryStream>();
    takeSnapshot(abSnapshot);

    acceptedProcessorIds = {processor->getUid()};

    const juce::String folderName = juce::String(processor->getName()).replaceCharacter(':', ' ');
    const juce::File installedData = PlatformFolders::getInstalledDataFolder();
    factoryPresetFolder =
        installedData == juce::File() ? juce::File() : installedData.getChildFile("Presets");
    userPresetFolder = PlatformFolders::getUserDataFolder(makerName, folderName).getChildFile("Presets");
    (void)userPresetFolder.createDirectory();

    presetTree = juce::ValueTree(rootType);
    rebuildPresetTree(nullptr);

    currentPresetIndex = resetPresetIndex;
    currentPresetName = presetList[resetPresetIndex].name;
}

void ProcessorSettingsManager::rebuildPresetTree(juce::UndoManager* undoManager)
{
    presetTree.removeAllChildren(undoManager);
    presetList.clearQuick();

    juce::ValueTree factoryNode(folderType);
    factoryNode.setProperty(nameProperty, juce::translate("Factory presets"), nullptr);
    presetTree.addChild(factoryNode, 0, undoManager);
    juce::ValueTree userNode(folderType);
    userNode.setProperty(nameProperty, juce::translate("User presets"), nullptr);
    presetTree.addChild(userNode, 1, undoManager);

    const juce::String resetName = juce::translate("Reset");
    juce::ValueTree resetNode(presetType);
    resetNode.setProperty(nameProperty, resetName, nullptr);
    resetNode.setProperty(indexProperty, 0, nullptr);
    factoryNode.addChild(resetNode, 0, nullptr);
    presetList.add({resetName, resetPresetPath});
    resetPresetIndex = 0;

    int runningIndex = 1;
    scanPresetFolder(factoryNode, factoryPresetFolder, runningIndex, true);
    scanPresetFolder(userNode, userPresetFolder, runningIndex, false);

    if (currentPresetIndex < 0 || currentPresetIndex >= presetList.size())
        currentPresetIndex = resetPresetIndex;
}

void ProcessorSettingsManager::scanPresetFolder(juce::ValueTree& folderNode, const juce::File& folder,
                                                int& runningIndex, bool factory)
{
    if (!folder.isDirectory())
        return;

    juce::Array<juce::File> subfolders = folder.findChildFiles(juce::File::findDirectories, false, "*");
    sortByPath(subfolders);

    addPresetFiles(folder, folderNode, runningIndex, factory);
    for (int j = 0; j < subfolders.size(); ++j)
    {
        juce::ValueTree node(folderType);
        addPresetFiles(subfolders.getReference(j), node, runningIndex, factory);
        const juce::String name = subfolders.getReference(j).getFileNameWithoutExtension();
        node.setProperty(nameProperty, factory ? juce::translate(name) : name, nullptr);
        folderNode.addChild(node, j, nullptr);
    }
}

void ProcessorSettingsManager::addPresetFiles(const juce::File& folder, juce::ValueTree& node,
                                              int& runningIndex, bool factory)
{
    if (!folder.isDirectory())
        return;

    juce::Array<juce::File> files = folder.findChildFiles(juce::File::findFiles, false, "*");
    files.removeIf([](const juce::File& file) { return !file.getFileName().matchesWildcard("*.xml", true); });
    sortByPath(files);

    for (int i = 0; i < files.size(); ++i)
    {
        const juce::File& file = files.getReference(i);
        const juce::String fileName = file.getFileNameWithoutExtension();
        const juce::String name = factory ? juce::translate(fileName) : fileName;
        juce::ValueTree preset(presetType);
        preset.setProperty(nameProperty, name, nullptr);
        preset.setProperty(indexProperty, runningIndex, nullptr);
        node.addChild(preset, i, nullptr);
        presetList.add({name, file.getFullPathName()});
        ++runningIndex;
    }
}

juce::ValueTree ProcessorSettingsManager::getPresetTree() const
{
    return presetTree;
}

juce::File ProcessorSettingsManager::getUserPresetFolder() const
{
    return userPresetFolder;
}

int ProcessorSettingsManager::getNumPresets() const
{
    return presetList.size();
}

juce::String ProcessorSettingsManager::getPresetName(int index) const
{
    return presetList[index].name;
}

void ProcessorSettingsManager::setPresetName(int index, const juce::String& name)
{
    if (index < 0 || index >= presetList.size())
        return;
    presetList.getReference(index).name = name;
    if (index == currentPresetIndex)
        currentPresetName = name;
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
    currentPresetName = name;
    notifyPresetChanged();
}

void ProcessorSettingsManager::loadPreset(int index)
{
    if (processor == nullptr || index < 0 || index >= presetList.size())
        return;

    pushUndoSnapshot();
    currentPresetIndex = index;
    if (index == resetPresetIndex)
    {
        resetToDefaults();
        currentPresetName = presetList[resetPresetIndex].name;
        notifyPresetChanged();
        notifyProcessorStateLoaded();
        return;
    }

    // A copy: a listener may rescan the folders while the file loads.
    const PresetEntry entry = presetList[index];
    loadPresetFile(juce::File(entry.path), entry.name);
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
    results.clear();
    for (const PresetEntry& entry : presetList)
        if (text.isEmpty() || entry.name.containsIgnoreCase(text))
            results.push_back({entry.path, entry.name});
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
    auto root = std::make_unique<juce::XmlElement>("Preset");
    juce::XmlElement* const settings = root->createNewChildElement("ParameterSettings");
    if (processor != nullptr)
    {
        for (int index = 0; index < processor->getNumParameters(); ++index)
        {
            if (!processor->hasParameter(index))
                continue;
            const audio::ParameterDescriptor descriptor = processor->getParameterDescriptor(index);
            juce::XmlElement* const parameter = settings->createNewChildElement("Parameter");
            parameter->setAttribute("id", index);
            parameter->setAttribute("unit", juce::String(descriptor.unit));
            parameter->setAttribute("value", PresetNumberText::formatValue(
                                                 static_cast<double>(processor->getParameterValue(index))));
            parameter->setAttribute("name", juce::String(descriptor.name));
        }
        settings->setAttribute("processor-id", juce::String(processor->getUid().toString()));
    }
    if (presetName.isNotEmpty())
        settings->setAttribute("preset-name", presetName);
    root->addChildElement(createCustomDataXml().release());
    return root;
}

bool ProcessorSettingsManager::applyPresetXml(const juce::XmlElement& preset)
{
    if (processor == nullptr)
        return false;
    const juce::XmlElement* const settingsElement = firstChildNamed(preset, "ParameterSettings");
    if (settingsElement == nullptr)
        return false;

    // Everything is checked before anything changes: a refused preset leaves the settings alone.
    const std::optional<PresetSettingsReader::Settings> settings =
        PresetSettingsReader::read(*settingsElement, *processor, acceptedProcessorIds, excludedParameters);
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

    if (const juce::XmlElement* const customData = firstChildNamed(preset, "CustomData"))
        readCustomData(*customData);
    return true;
}

bool ProcessorSettingsManager::loadPresetFile(const juce::File& file, const juce::String& name)
{
    try
    {
        const std::unique_ptr<juce::XmlElement> document = UntrustedXmlReader::parseFile(file);
        if (document == nullptr || !applyPresetXml(*document))
            return false;
        setCurrentPresetName(name.isNotEmpty() ? name : file.getFileNameWithoutExtension());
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
    if (!document->writeTo(file))
        return false;
    currentPresetName = file.getFileNameWithoutExtension();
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
    auto element = std::make_unique<juce::XmlElement>("CustomData");
    auto* const customData = dynamic_cast<audio::BaseCustomData*>(processor);
    if (customData == nullptr)
        return element;

    std::vector<audio::CustomDataEntry> entries;
    customData->getCustomData(entries);
    for (const audio::CustomDataEntry& entry : entries)
    {
        const juce::String key(entry.key);
        if (!juce::XmlElement::isValidXmlName(key))
            continue;
        element->createNewChildElement(key)->setAttribute(
            "binaryData", SnapshotRecords::contentOf(entry.data.get()).toBase64Encoding());
    }
    return element;
}

bool ProcessorSettingsManager::readCustomData(const juce::XmlElement& customData)
{
    auto* const target = dynamic_cast<audio::BaseCustomData*>(processor);
    if (target == nullptr)
        return false;

    std::vector<audio::CustomDataEntry> entries;
    for (const juce::XmlElement* child : customData.getChildIterator())
    {
        if (child->isTextElement())
            continue;
        juce::MemoryBlock data;
        const juce::String text = child->getStringAttribute("binaryData");
        if (text.isNotEmpty() && !data.fromBase64Encoding(text))
            data.reset();
        entries.push_back(
            {child->getTagName().toStdString(), SnapshotRecords::streamOf(data.getData(), data.getSize())});
    }
    target->setCustomData(entries);
    return true;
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
    if (processor == nullptr)
        return;
    appendBounded(undoSnapshots, snapshotOfCurrentState());
    redoSnapshots.clear();
}

void ProcessorSettingsManager::undo()
{
    if (processor == nullptr || undoSnapshots.empty())
        return;
    appendBounded(redoSnapshots, snapshotOfCurrentState());
    const std::shared_ptr<files::MemoryStream> step = undoSnapshots.back();
    undoSnapshots.pop_back();
    restoreSnapshot(step);
}

void ProcessorSettingsManager::redo()
{
    if (processor == nullptr || redoSnapshots.empty())
        return;
    appendBounded(undoSnapshots, snapshotOfCurrentState());
    const std::shared_ptr<files::MemoryStream> step = redoSnapshots.back();
    redoSnapshots.pop_back();
    restoreSnapshot(step);
}

void ProcessorSettingsManager::swapAB()
{
    if (processor == nullptr || abSnapshot == nullptr)
        return;
    std::shared_ptr<files::MemoryStream> current = snapshotOfCurrentState();
    restoreSnapshot(abSnapshot);
    abSnapshot = std::move(current);
}

void ProcessorSettingsManager::storeABSnapshot()
{
    if (processor == nullptr || abSnapshot == nullptr)
        return;
    takeSnapshot(abSnapshot);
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

void ProcessorSettingsManager::appendBounded(SnapshotList& list,
                                             std::shared_ptr<files::MemoryStream> snapshot)
{
    list.push_back(std::move(snapshot));
    while (list.size() > maximumHistorySteps)
        list.pop_front();
}

} // namespace velk
