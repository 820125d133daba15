#pragma once

#include "engine/files/MemoryStream.h"

#include <cstddef>
#include <list>
#include <memory>

namespace velk
{

/** The undo and redo history and the stored A/B side of a preset manager: snapshots of the
    settings, which the manager takes and restores (ProcessorSettingsManager::takeSnapshot). Each
    history keeps at most maximumSteps steps and forgets the oldest beyond that.

    Threads: no lock of its own; the preset manager guards it with its lock.
    @see ProcessorSettingsManager::undo, ProcessorSettingsManager::swapAB */
class SnapshotHistory
{
public:
    using Snapshot = std::shared_ptr<files::MemoryStream>;

    /** Steps, oldest first. */
    using SnapshotList = std::list<Snapshot>;

    static constexpr size_t maximumSteps = 100;

    /** Records current as the newest undo step and forgets every redo step (until withdrawPush).
        Allocates. */
    void pushUndo(Snapshot current);

    /** The newest undo step while it is the last change to the history (pushUndo, nothing since);
        else null. */
    const Snapshot& getWithdrawablePush() const;

    /** Takes back the last pushUndo while nothing has changed the history since: its step goes and
        the redo steps it forgot come back. False (and nothing changed) otherwise. */
    bool withdrawPush();

    bool canUndo() const { return !undoSteps.empty(); }
    bool canRedo() const { return !redoSteps.empty(); }
    std::size_t getUndoDepth() const { return undoSteps.size(); }

    /** Takes the newest undo step off (null when there is none); current becomes the newest redo
        step. Allocates. */
    Snapshot undo(Snapshot current);

    /** Takes the newest redo step off (null when there is none); current becomes the newest undo
        step. Allocates. */
    Snapshot redo(Snapshot current);

    /** The stored A/B side; null until one is set. */
    const Snapshot& getAB() const { return abSide; }
    void setAB(Snapshot snapshot) { abSide = std::move(snapshot); }

private:
    static void append(SnapshotList& list, Snapshot snapshot);

    SnapshotList undoSteps;
    SnapshotList redoSteps;
    /** The redo steps the last pushUndo forgot, while it can be withdrawn. */
    SnapshotList redoStepsBeforePush;
    bool pushWithdrawable = false;
    Snapshot abSide;
};

} // namespace velk
