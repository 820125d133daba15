/*
 * Keeps snapshots in two lists, newest at the back; undo and redo trade the caller's current
 * settings for the step they take off. A push sets the redo steps aside, and they can return until
 * undo or redo runs or another push replaces them.
 */
#include "plugin/presets/SnapshotHistory.h"

#include <utility>

namespace velk
{

void SnapshotHistory::pushUndo(Snapshot current)
{
    append(undoSteps, std::move(current));
    redoStepsBeforePush = std::move(redoSteps);
    // A moved-from list has no guaranteed content, so it is emptied explicitly.
    redoSteps.clear();
    pushWithdrawable = true;
}

const SnapshotHistory::Snapshot& SnapshotHistory::getWithdrawablePush() const
{
    // Returning a reference needs an object that outlives the call, hence the static null.
    static const Snapshot none;
    return pushWithdrawable && !undoSteps.empty() ? undoSteps.back() : none;
}

bool SnapshotHistory::withdrawPush()
{
    if (getWithdrawablePush() == nullptr)
        return false;
    undoSteps.pop_back();
    redoSteps = std::move(redoStepsBeforePush);
    redoStepsBeforePush.clear();
    pushWithdrawable = false;
    return true;
}

SnapshotHistory::Snapshot SnapshotHistory::undo(Snapshot current)
{
    pushWithdrawable = false;
    redoStepsBeforePush.clear();
    if (undoSteps.empty())
        return nullptr;
    append(redoSteps, std::move(current));
    Snapshot step = std::move(undoSteps.back());
    undoSteps.pop_back();
    return step;
}

SnapshotHistory::Snapshot SnapshotHistory::redo(Snapshot current)
{
    pushWithdrawable = false;
    redoStepsBeforePush.clear();
    if (redoSteps.empty())
        return nullptr;
    append(undoSteps, std::move(current));
    Snapshot step = std::move(redoSteps.back());
    redoSteps.pop_back();
    return step;
}

void SnapshotHistory::append(SnapshotList& list, Snapshot snapshot)
{
    list.push_back(std::move(snapshot));
    while (list.size() > maximumSteps)
        list.pop_front();
}

} // namespace velk
