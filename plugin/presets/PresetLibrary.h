#pragma once

#include "plugin/presets/PresetEntry.h"
#include "plugin/presets/PresetSearchResult.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace velk
{

/** The preset folders of a processor (factory and user) scanned into the preset tree and the flat
    preset list, whose row 0 is the reset row. The preset manager keeps one.

    Threads: no lock; the preset manager's callers use it on one thread at a time.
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

    /** Rescans both folders into a new list and the tree's children: a "PresetFolder" for the factory
        presets (the reset row's "Preset" first) and one for the user presets. undoManager records
        the tree changes. Allocates; reads the disk. */
    void rebuild(juce::UndoManager* undoManager);

    /** Adds a folder's presets, then one "PresetFolder" node per direct subfolder with that
        subfolder's presets, to the folder node; runningIndex is the next free list row. Names are
        translated for the factory presets. */
    void scanFolder(juce::ValueTree& folderNode, const juce::File& folder, int& runningIndex, bool factory);

    /** Adds a "Preset" node and a list row for each "*.xml" file (ignoring case) of the folder. */
    void addPresetFiles(const juce::File& folder, juce::ValueTree& node, int& runningIndex, bool factory);

    /** The direct subfolders (directories true) or regular files of a folder, hidden ones
        included, symbolic links followed, unsorted. Listed without the framework's directory
        iterator, which writes past the end of its text for a name with overlong UTF-8 forms: an
        entry whose name the framework's text cannot hold is left out. Other names that are no
        UTF-8 keep their bytes in the path. Reads the disk. */
    static juce::Array<juce::File> listFolder(const juce::File& folder, bool directories);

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
