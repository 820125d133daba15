#include "plugin/presets/SnapshotHistory.h"

#include <utility>

namespace velk
{

void SnapshotHistory::pushUndo(Snapshot current)
{
    append(undoSteps, std::move(current));
    redoSteps.clear();
}

SnapshotHistory::Snapshot SnapshotHistory::undo(Snapshot current)
{
    if (undoSteps.empty())
        return nullptr;
    append(redoSteps, std::move(current));
    Snapshot step = std::move(undoSteps.back());
    undoSteps.pop_back();
    return step;
}

SnapshotHistory::Snapshot SnapshotHistory::redo(Snapshot current)
{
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
