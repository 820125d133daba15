#pragma once

#include "plugin/presets/PresetEntry.h"
#include "plugin/presets/PresetSearchResult.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <string>
#include <vector>

namespace velk
{

/** The preset folders of a processor (factory and user) scanned into the preset tree and the flat
    preset list, whose row 0 is the reset row. The preset manager keeps one.

    A rescan reads the folders into a Scan without touching the list or the tree, so that the disk
    is read outside any lock; the scan then replaces the list (takeList) and the tree's children
    (takeTree).

    Threads: no lock of its own. The preset manager guards the list with its lock; the tree belongs
    to the thread that rescans (the message thread); scan, the folders and the static functions may
    run on any thread.
    @see ProcessorSettingsManager */
class PresetLibrary
{
public:
    /** The path of the reset row of the preset list. */
    static constexpr const char* resetPresetPath = "#RESET#";

    /** The row of the reset entry. */
    static constexpr int resetPresetIndex = 0;

    /** No folders, an empty list and a "Root" tree without children. */
    PresetLibrary();

    /** The factory folder <installed data>/Presets (none without installed data) and the user folder
        <per-user data>/<maker>/<processor name with ':' as blank>/Presets, which is created when
        missing (a failure is ignored). Rescans nothing. */
    void locateFolders(const juce::String& makerName, const juce::String& processorName);

    /** Both folders as a rescan finds them: the new list and the tree's new children. */
    struct Scan
    {
        PresetList list;
        /** A "PresetFolder" for the factory presets (the reset row's "Preset" first), then one for
            the user presets. */
        juce::Array<juce::ValueTree> folders;
    };

    /** Reads both folders; changes nothing here. Allocates; reads the disk. */
    Scan scan() const;

    /** Makes the scan's list the preset list (the scan's list is left empty). */
    void takeList(Scan& scan);

    /** Makes the scan's folders the tree's children; undoManager records the tree changes. */
    void takeTree(const Scan& scan, juce::UndoManager* undoManager);

    /** Rescans both folders into the list and the tree (scan, takeList, takeTree). */
    void rebuild(juce::UndoManager* undoManager);

    /** Adds a folder's presets, then one "PresetFolder" node per direct subfolder with that
        subfolder's presets, to the folder node and to list; runningIndex is the next free list row.
        Names are translated for the factory presets. */
    static void scanFolder(juce::ValueTree& folderNode, const juce::File& folder, int& runningIndex,
                           bool factory, PresetList& list);

    /** Adds a "Preset" node and a list row for each "*.xml" file (ignoring case) of the folder. */
    static void addPresetFiles(const juce::File& folder, juce::ValueTree& node, int& runningIndex,
                               bool factory, PresetList& list);

    /** The preset list, for callers that add rows themselves (ProcessorSettingsManager's folder
        scans). */
    PresetList& getList() { return list; }

    /** The direct subfolders (directories true) or regular files of a folder, hidden ones
        included, symbolic links followed, unsorted. Listed without the framework's directory
        iterator, which writes past the end of its text for a name with overlong UTF-8 forms: an
        entry whose name the framework's text cannot hold is left out. Other names that are no
        UTF-8 keep their bytes in the path. Reads the disk. */
    static juce::Array<juce::File> listFolder(const juce::File& folder, bool directories);

    /** The bytes of a file's name (its path's last part) as the folder listing made them: they may
        be no UTF-8, which the framework's text functions misread (and may read past). */
    static std::string fileNameBytes(const juce::File& file);

    /** The name of a preset file or folder: its file name up to its last '.' (the whole name when
        that is its first character), read from the bytes of its path as valid UTF-8
        (Utf8Text::decode), so that a file name in another encoding gives a readable name. */
    static juce::String nameOf(const juce::File& file);

    /** Whether a file's name ends with ".xml", ignoring case: the files the scan lists. Read from the
        path's bytes, which may be no UTF-8. */
    static bool isPresetFile(const juce::File& file);

    /** file, or the file of its name with ".xml" added when it is no preset file by name (the path's
        bytes kept as they are). */
    static juce::File withPresetExtension(const juce::File& file);

    /** A handle sharing the tree's nodes. */
    juce::ValueTree getTree() const { return tree; }

    juce::File getUserFolder() const { return userFolder; }

    int size() const { return list.size(); }

    /** The row; an entry with both texts empty outside the list. */
    PresetEntry getEntry(int index) const { return list[index]; }

    /** Renames a row (until the next rescan); false for an index outside the list. */
    bool rename(int index, const juce::String& name);

    /** Fills results with (path, name) of every row, in row order, whose name or file name (without
        extension) contains text ignoring case; every row for an empty text. A factory preset is so
        found by the name it is shown under in the interface language as well as by its file's
        name. Allocates. */
    void find(const juce::String& text, std::vector<PresetSearchResult>& results) const;

private:
    PresetList list;
    juce::File factoryFolder;
    juce::File userFolder;
    juce::ValueTree tree;
};

} // namespace velk
