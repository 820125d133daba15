#include "plugin/presets/PresetLibrary.h"

#include "plugin/settings/PlatformFolders.h"

#include <algorithm>

namespace velk
{

namespace
{

const juce::Identifier rootType("Root");
const juce::Identifier folderType("PresetFolder");
const juce::Identifier presetType("Preset");
const juce::Identifier nameProperty("Name");
const juce::Identifier indexProperty("Index");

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

PresetLibrary::PresetLibrary()
    : tree(rootType)
{
}

void PresetLibrary::locateFolders(const juce::String& makerName, const juce::String& processorName)
{
    const juce::String folderName = processorName.replaceCharacter(':', ' ');
    const juce::File installedData = PlatformFolders::getInstalledDataFolder();
    factoryFolder = installedData == juce::File() ? juce::File() : installedData.getChildFile("Presets");
    userFolder = PlatformFolders::getUserDataFolder(makerName, folderName).getChildFile("Presets");
    (void)userFolder.createDirectory();
}

void PresetLibrary::rebuild(juce::UndoManager* undoManager)
{
    tree.removeAllChildren(undoManager);
    list.clearQuick();

    juce::ValueTree factoryNode(folderType);
    factoryNode.setProperty(nameProperty, juce::translate("Factory presets"), nullptr);
    tree.addChild(factoryNode, 0, undoManager);
    juce::ValueTree userNode(folderType);
    userNode.setProperty(nameProperty, juce::translate("User presets"), nullptr);
    tree.addChild(userNode, 1, undoManager);

    const juce::String resetName = juce::translate("Reset");
    juce::ValueTree resetNode(presetType);
    resetNode.setProperty(nameProperty, resetName, nullptr);
    resetNode.setProperty(indexProperty, resetPresetIndex, nullptr);
    factoryNode.addChild(resetNode, 0, nullptr);
    list.add({resetName, resetPresetPath});

    int runningIndex = resetPresetIndex + 1;
    scanFolder(factoryNode, factoryFolder, runningIndex, true);
    scanFolder(userNode, userFolder, runningIndex, false);
}

void PresetLibrary::scanFolder(juce::ValueTree& folderNode, const juce::File& folder, int& runningIndex,
                               bool factory)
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

void PresetLibrary::addPresetFiles(const juce::File& folder, juce::ValueTree& node, int& runningIndex,
                                   bool factory)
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
        list.add({name, file.getFullPathName()});
        ++runningIndex;
    }
}

bool PresetLibrary::rename(int index, const juce::String& name)
{
    if (index < 0 || index >= list.size())
        return false;
    list.getReference(index).name = name;
    return true;
}

void PresetLibrary::find(const juce::String& text, std::vector<PresetSearchResult>& results) const
{
    results.clear();
    for (const PresetEntry& entry : list)
        if (text.isEmpty() || entry.name.containsIgnoreCase(text))
            results.push_back({entry.path, entry.name});
}

} // namespace velk
