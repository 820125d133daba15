#pragma once

#include "editor/properties/PropertyRepresentationList.h"
#include "engine/files/MemoryStream.h"
#include "engine/processors/BaseAudioProcessor.h"
#include "engine/processors/ConcurrentListenerList.h"
#include "engine/processors/ProcessorId.h"
#include "plugin/presets/PresetLibrary.h"
#include "plugin/presets/PresetSearchResult.h"
#include "plugin/presets/SnapshotHistory.h"
#include "plugin/settings/SettingsKeyList.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace velk
{

/** The preset manager of a processor: the current preset and its listeners, over the preset
    folders, tree and list (PresetLibrary), the preset XML and files (PresetDocument) and the
    snapshots for undo, redo and an A/B comparison (SnapshotHistory).

    A product processor derives from its processor class and from this class and calls initialise
    (this) in its constructor; other code finds the manager by a dynamic cast of the processor.

    Threads: the editor calls it on the message thread, the host's program and state calls on the
    host's thread, possibly at the same time. A lock guards the preset list, the current preset and
    the snapshot history; it is held only while they are read or changed, never while files are
    read or written, parameters change or listeners are called, so a listener may call the manager.
    Operations that change parameters from two threads at once each complete, and the parameters
    end as the later one left them where they overlap. Listeners are called synchronously on the
    thread that changed the name, one notification at a time, each with the name that is current
    when it runs, so the last name a listener hears is the current one. Listeners may be added and
    removed at any time, also from inside a notification. The preset tree belongs to the thread that
    rescans the folders (the message thread). */
class ProcessorSettingsManager
{
public:
    /** Hears of changes of the current preset name. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The current preset name is now name. Called on the thread that changed it. */
        virtual void presetChanged(const juce::String& name) = 0;
    };

    /** Undo and redo steps, oldest first. */
    using SnapshotList = SnapshotHistory::SnapshotList;

    /** The record tag in front of the preset name in a snapshot. */
    static constexpr int64_t LegacyPresetNameTag = static_cast<int64_t>(0x8704AF4A0943473Eull);

    /** The path of the reset row of the preset list. */
    static constexpr const char* resetPresetPath = PresetLibrary::resetPresetPath;

    /** The most steps the undo and the redo history each keep; older steps are forgotten. */
    static constexpr size_t maximumHistorySteps = SnapshotHistory::maximumSteps;

    /** Empty lists and tree, no processor; usable after initialise. */
    ProcessorSettingsManager();
    ProcessorSettingsManager(const ProcessorSettingsManager&) = delete;
    ProcessorSettingsManager& operator=(const ProcessorSettingsManager&) = delete;

    /** Listeners are not told. */
    virtual ~ProcessorSettingsManager();

    /** Appends rows of the preferences page; adds nothing here. */
    virtual void addPreferenceProperties(PropertyRepresentationList& list);

    /** Appends processor settings kept in the per-user settings file; adds nothing here. */
    virtual void getSettingsKeys(SettingsKeyList& keys);

    /** Lets a subclass read a checked preset document itself after the parameters were reset;
        returns true when it did. Returns false here. */
    virtual bool readPresetXml(const juce::XmlElement& preset);

    /** Binds the manager to its processor (the same object, not owned): takes the first A/B
        snapshot (the initial settings, empty name), accepts presets of the processor's identifier,
        creates the user preset folder when missing (a failure is ignored), scans both folders and
        makes the reset row current. Call once, from the product processor's constructor. */
    void initialise(audio::BaseAudioProcessor* processor);

    /** Rescans both preset folders into the preset tree and the preset list. The current preset
        name stays; the current index stays unless it lies outside the new list, where it becomes
        the reset row. undoManager (null from every caller) records the tree changes. */
    void rebuildPresetTree(juce::UndoManager* undoManager);

    /** A handle sharing the nodes of the preset tree: a "Root" node with a "PresetFolder" for the
        factory presets and one for the user presets; folders hold "PresetFolder" nodes (one level)
        and "Preset" nodes with "Name" and "Index" (the row in the preset list). */
    juce::ValueTree getPresetTree() const;

    /** The user preset folder, where import and export dialogs start. */
    juce::File getUserPresetFolder() const;

    /** Rows of the preset list: the reset row, the factory presets, then the user presets. */
    int getNumPresets() const;

    /** The row's name; empty for an index outside the list. */
    juce::String getPresetName(int index) const;

    /** Renames a row (until the next rescan) and, when it is the current row, the current preset;
        listeners are not told. Does nothing for an index outside the list. */
    void setPresetName(int index, const juce::String& name);

    /** Always a row of the list (0 before initialise). */
    int getCurrentPresetIndex() const;
    juce::String getCurrentPresetName() const;

    /** Sets the current preset name and tells every listener. */
    void setCurrentPresetName(const juce::String& name);

    /** Loads a row of the list: records an undo step, makes the row current and resets the
        parameters (reset row, name and listeners told, then the processor's listeners) or loads
        the row's file (loadPresetFile with the row's name). A file that cannot be loaded, and an
        index outside the list, change nothing: not the parameters, the name, the current row nor
        the undo history; false then. */
    bool loadPreset(int index);

    /** Loads the row after the current one, the first after the last. */
    void loadNextPreset();

    /** Loads the row before the current one, the last before the first. */
    void loadPreviousPreset();

    /** Fills results with (path, name) of every row, in row order, whose name or file name contains
        text ignoring case; every row for an empty text (PresetLibrary::find). */
    void findPresets(const juce::String& text, std::vector<PresetSearchResult>& results) const;

    /** Appends a listener (not owned; one added twice is called twice). */
    void addListener(Listener* listener);

    /** Removes every entry of the listener; it is not called again, also when a notification is
        running on this thread. */
    void removeListener(Listener* listener);

    /** The current settings as a preset document: a "Preset" root holding "ParameterSettings"
        ("processor-id", then "preset-name" unless presetName is empty; one "Parameter" with "id",
        "unit", "value" and "name" per existing parameter, in index order) and "CustomData". */
    std::unique_ptr<juce::XmlElement> createPresetXml(const juce::String& presetName) const;

    /** Applies a preset document. The first "ParameterSettings" child (name compared ignoring
        case) is read and checked completely first (PresetSettingsReader): a document without one,
        of another processor or with an unreadable identifier or value is refused with false and
        changes nothing. Otherwise the parameters are reset to their defaults, readPresetXml may
        take over; else a "preset-name" becomes the current name (listeners told), each value is
        set with a gesture, the processor's listeners hear stateLoaded, and a "CustomData" child is
        handed to readCustomData. Returns true then. Text from outside the program is parsed with
        UntrustedXmlReader first. */
    bool applyPresetXml(const juce::XmlElement& preset);

    /** Whether applyPresetXml would apply the document rather than refuse it; changes nothing. Lets a
        caller record an undo step only for a preset that will change the settings. */
    bool canApplyPresetXml(const juce::XmlElement& preset) const;

    /** Reads a preset file with UntrustedXmlReader::parseFile and applies it; on success the
        current name becomes name, or the file's name without extension when name is empty, and
        listeners are told. False (and nothing changed) for a file that cannot be read, is refused
        or is no preset of this processor. The current directory is never changed. */
    bool loadPresetFile(const juce::File& file, const juce::String& name);

    /** Writes the current settings as a preset file without "preset-name" (the framework's default
        XML text format, written through a temporary file); on success the current name becomes the
        file's name without extension without telling listeners. False when writing fails. */
    bool savePresetFile(const juce::File& file);

    /** Resets every existing parameter outside excludedParameters with a gesture, and hands an
        empty list to a processor that keeps custom data. Listeners of the manager are not told. */
    void resetToDefaults();

    /** The "CustomData" element: one child per entry of a processor that keeps custom data (named by
        the entry's key, which must be a valid XML name, with the bytes in "binaryData" as base 64);
        empty otherwise. */
    std::unique_ptr<juce::XmlElement> createCustomDataXml() const;

    /** Hands the children of a "CustomData" element to a processor that keeps custom data; false
        when the processor keeps none. */
    bool readCustomData(const juce::XmlElement& customData);

    /** Writes a snapshot of the current settings into the stream from position 0: the processor's
        state block, the custom data of a processor that keeps some (entry count and entries), then
        LegacyPresetNameTag, the byte length and the UTF-8 bytes of the current preset name. Bytes
        behind it from earlier use stay and are never read. False without a processor. */
    bool takeSnapshot(std::shared_ptr<files::MemoryStream> stream);

    /** Applies a snapshot: the state block (the processor's listeners hear stateLoaded), custom
        data, and the preset name when its record follows (listeners told). False and nothing
        changed for a stream shorter than 16 bytes. */
    bool restoreSnapshot(std::shared_ptr<files::MemoryStream> stream);

    /** Records the current settings as the newest undo step and forgets every redo step. */
    void pushUndoSnapshot();

    /** Ends an action that recorded an undo step first: when nothing has changed the history since
        that step and the settings are still the ones it holds (a click that changed nothing), the
        step is taken back and the redo steps it forgot return. True when it was taken back. */
    bool discardUndoSnapshotIfUnchanged();

    /** The number of undo steps kept. */
    std::size_t getUndoDepth() const;

    /** Goes back one step (the current settings become the newest redo step); nothing when there
        is no undo step. */
    void undo();

    /** Goes forward one step (the current settings become the newest undo step); nothing when there
        is no redo step. */
    void redo();

    /** Exchanges the current settings with the stored A/B side. */
    void swapAB();

    /** Copies the current settings into the stored A/B side. */
    void storeABSnapshot();

protected:
    /** Adds a folder's presets, then one "PresetFolder" node per direct subfolder with that
        subfolder's presets, to the folder node and the preset list; runningIndex is the next free
        list row. Reads the disk with the lock held. */
    void scanPresetFolder(juce::ValueTree& folderNode, const juce::File& folder, int& runningIndex,
                          bool factory);

    /** Adds a "Preset" node and a list row for each "*.xml" file (ignoring case) of the folder. */
    void addPresetFiles(const juce::File& folder, juce::ValueTree& node, int& runningIndex, bool factory);

    /** Parameter indices that resetting and preset loading leave alone; empty unless a subclass
        fills it. */
    std::set<int> excludedParameters;

private:
    /** Tells every listener the current preset name (read when the notification runs). */
    void notifyPresetChanged();
    void notifyProcessorStateLoaded();
    std::shared_ptr<files::MemoryStream> snapshotOfCurrentState();

    /** Guards presets' list, currentPresetIndex, currentPresetName and history; never held while
        calling out. */
    mutable std::mutex stateMutex;
    /** Lets one notification of the preset name run at a time (a listener may set the name again on
        its thread). */
    std::recursive_mutex notificationMutex;
    audio::BaseAudioProcessor* processor = nullptr;
    audio::ConcurrentListenerList<Listener> listeners;
    SnapshotHistory history;
    std::list<ProcessorId> acceptedProcessorIds;
    juce::String makerName{"Velk Digital"};
    int64_t snapshotNameTag = LegacyPresetNameTag;
    int32_t currentPresetIndex = 0;
    juce::String currentPresetName;
    PresetLibrary presets;
};

} // namespace velk
