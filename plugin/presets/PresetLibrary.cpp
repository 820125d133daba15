/*
 * Scans the factory and user preset folders into a flat list of rows and a tree for display, and
 * answers searches and file name questions. locateFolders must run before a scan can find files.
 * scan builds a separate result through scanFolder, addPresetFiles and listFolder; takeList and
 * takeTree then put it in place, and rebuild does all three steps. Each preset node's "Index" is
 * its row in the list, which ties the two together. File names are handled as raw bytes until
 * nameOf turns them into text for display.
 */
#include "plugin/presets/PresetLibrary.h"

#include "plugin/settings/PlatformFolders.h"
#include "plugin/state/Utf8Text.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>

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
                  // Names that differ only in case would compare equal, and std::sort may leave
                  // equal items in any order. The second comparison keeps row numbers the same
                  // from scan to scan: "A.xml" comes before "a.xml".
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
    // An empty factory folder adds no rows, because listFolder opens nothing for an empty path.
    factoryFolder = installedData == juce::File() ? juce::File() : installedData.getChildFile("Presets");
    userFolder = PlatformFolders::getUserDataFolder(makerName, folderName).getChildFile("Presets");
    (void)userFolder.createDirectory();
}

PresetLibrary::Scan PresetLibrary::scan() const
{
    Scan result;
    juce::ValueTree factoryNode(folderType);
    factoryNode.setProperty(nameProperty, juce::translate("Factory presets"), nullptr);
    juce::ValueTree userNode(folderType);
    userNode.setProperty(nameProperty, juce::translate("User presets"), nullptr);

    const juce::String resetName = Utf8Text::makeValid(juce::translate("Reset"));
    juce::ValueTree resetNode(presetType);
    resetNode.setProperty(nameProperty, resetName, nullptr);
    resetNode.setProperty(indexProperty, resetPresetIndex, nullptr);
    factoryNode.addChild(resetNode, 0, nullptr);
    result.list.add({resetName, resetPresetPath});

    // One counter runs through both folders. With two factory files and one more in a factory
    // subfolder, the reset row is 0, these are 1 to 3, and the first user preset is 4.
    int runningIndex = resetPresetIndex + 1;
    scanFolder(factoryNode, factoryFolder, runningIndex, true, result.list);
    scanFolder(userNode, userFolder, runningIndex, false, result.list);
    result.folders.add(factoryNode);
    result.folders.add(userNode);
    return result;
}

void PresetLibrary::takeList(Scan& scan)
{
    // Swaps the storage instead of copying rows; the old rows end up in the scan and are destroyed
    // by the clear.
    list.swapWith(scan.list);
    scan.list.clear();
}

void PresetLibrary::takeTree(const Scan& scan, juce::UndoManager* undoManager)
{
    // The root node stays and only its children change, so handles from getTree remain valid.
    // ValueTree is a shared handle: the scan's folder nodes themselves move into the tree, and
    // later changes through the scan would show there.
    tree.removeAllChildren(undoManager);
    for (int i = 0; i < scan.folders.size(); ++i)
        tree.addChild(scan.folders.getReference(i), i, undoManager);
}

void PresetLibrary::rebuild(juce::UndoManager* undoManager)
{
    // The list is replaced before the tree, so a listener told of the tree's changes already finds
    // the new row behind every "Index".
    Scan result = scan();
    takeList(result);
    takeTree(result, undoManager);
}

void PresetLibrary::scanFolder(juce::ValueTree& folderNode, const juce::File& folder, int& runningIndex,
                               bool factory, PresetList& list)
{
    if (!folder.isDirectory())
        return;

    juce::Array<juce::File> subfolders = listFolder(folder, true);
    sortByPath(subfolders);

    // The folder's own files take their row numbers before those of its subfolders.
    addPresetFiles(folder, folderNode, runningIndex, factory, list);
    for (int j = 0; j < subfolders.size(); ++j)
    {
        // A subfolder gets a node even when it holds no presets. Folders further down are not
        // read, since addPresetFiles does not descend.
        juce::ValueTree node(folderType);
        addPresetFiles(subfolders.getReference(j), node, runningIndex, factory, list);
        const juce::String name = nameOf(subfolders.getReference(j));
        node.setProperty(nameProperty, factory ? Utf8Text::makeValid(juce::translate(name)) : name, nullptr);
        folderNode.addChild(node, j, nullptr);
    }
}

void PresetLibrary::addPresetFiles(const juce::File& folder, juce::ValueTree& node, int& runningIndex,
                                   bool factory, PresetList& list)
{
    if (!folder.isDirectory())
        return;

    juce::Array<juce::File> files = listFolder(folder, false);
    // Filtered before the loop, so that every pass adds exactly one node and one row.
    files.removeIf([](const juce::File& file) { return !isPresetFile(file); });
    sortByPath(files);

    for (int i = 0; i < files.size(); ++i)
    {
        const juce::File& file = files.getReference(i);
        const juce::String fileName = nameOf(file);
        const juce::String name = factory ? Utf8Text::makeValid(juce::translate(fileName)) : fileName;
        juce::ValueTree preset(presetType);
        preset.setProperty(nameProperty, name, nullptr);
        preset.setProperty(indexProperty, runningIndex, nullptr);
        node.addChild(preset, i, nullptr);
        // The row added here must be the one just stored as "Index". That holds while runningIndex
        // equals the list's size on entry and both grow together.
        list.add({name, file.getFullPathName()});
        ++runningIndex;
    }
}

juce::Array<juce::File> PresetLibrary::listFolder(const juce::File& folder, bool directories)
{
    juce::Array<juce::File> entries;
    const std::string path = folder.getFullPathName().toStdString();
    // A folder that cannot be opened gives the same empty result as a folder without entries.
    DIR* const directory = path.empty() ? nullptr : opendir(path.c_str());
    if (directory == nullptr)
        return entries;
    while (const dirent* const entry = readdir(directory))
    {
        const char* const name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat status
        {
        };
        // stat looks at a link's target, so a link to a folder counts as a folder and a dangling
        // link is dropped. Sockets, pipes and devices fit neither kind.
        if (stat((path + "/" + name).c_str(), &status) != 0 ||
            (directories ? !S_ISDIR(status.st_mode) : !S_ISREG(status.st_mode)))
            continue;

        // The framework sizes a text by the characters it decodes and copies the bytes; an overlong
        // form decodes to fewer bytes than it has.
        const size_t length = std::strlen(name);
        // For example, the bytes C0 AF are an overlong '/': they decode to a character of one
        // byte, one is less than the length of two, and the entry is skipped.
        juce::String text;
        if (Utf8Text::isValid(name, length))
            text = juce::String::fromUTF8(name, static_cast<int>(length));
        else if (juce::CharPointer_UTF8::getBytesRequiredFor(juce::CharPointer_UTF8(name)) >= length)
            text = juce::String(juce::CharPointer_UTF8(name));
        else
            continue;
        entries.add(juce::File::createFileWithoutCheckingPath(folder.getFullPathName() + "/" + text));
    }
    // The loop leaves entries out with continue and never returns, so the handle is closed here; a
    // return added inside it would leak the handle.
    closedir(directory);
    return entries;
}

std::string PresetLibrary::fileNameBytes(const juce::File& file)
{
    const std::string path = file.getFullPathName().toStdString();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool PresetLibrary::isPresetFile(const juce::File& file)
{
    const std::string fileName = fileNameBytes(file);
    // The length check keeps the pointer from starting before the text. A file called just ".xml"
    // passes.
    return fileName.size() >= 4 && strncasecmp(fileName.c_str() + fileName.size() - 4, ".xml", 4) == 0;
}

juce::File PresetLibrary::withPresetExtension(const juce::File& file)
{
    // The extension is appended, not exchanged: "Lead.v2" becomes "Lead.v2.xml", which nameOf
    // shows as "Lead.v2" again.
    return isPresetFile(file) ? file
                              : juce::File::createFileWithoutCheckingPath(file.getFullPathName() + ".xml");
}

juce::String PresetLibrary::nameOf(const juce::File& file)
{
    const std::string fileName = fileNameBytes(file);
    const size_t dot = fileName.rfind('.');
    // Folder names are cut as well: a subfolder "Bank.1" is shown as "Bank". A leading dot is
    // kept, so ".xml" does not become an empty name.
    const std::string name = dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
    return Utf8Text::decode(name.data(), name.size());
}

bool PresetLibrary::rename(int index, const juce::String& name)
{
    if (index < 0 || index >= list.size())
        return false;
    // Changes the list row alone; the tree node's "Name" and the file on disk keep the old name.
    list.getReference(index).name = name;
    return true;
}

void PresetLibrary::find(const juce::String& text, std::vector<PresetSearchResult>& results) const
{
    results.clear();
    for (const PresetEntry& entry : list)
    {
        // The reset row names no file.
        const bool hasFile = juce::File::isAbsolutePath(entry.path);
        // The reset row can match by its shown name only, since juce::File expects an absolute
        // path and "#RESET#" is none.
        if (text.isEmpty() || entry.name.containsIgnoreCase(text) ||
            (hasFile && nameOf(juce::File(entry.path)).containsIgnoreCase(text)))
            results.push_back({entry.path, entry.name});
    }
}

} // namespace velk
