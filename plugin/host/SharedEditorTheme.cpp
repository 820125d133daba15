#include "plugin/host/SharedEditorTheme.h"

#include <mutex>

namespace velk
{

namespace
{

struct SharedState
{
    std::mutex mutex;
    int liveCount = 0;
};

SharedState& sharedState()
{
    static SharedState state;
    return state;
}

} // namespace

SharedEditorTheme::Reference::Reference()
{
    SharedState& state = sharedState();
    const std::lock_guard<std::mutex> lock(state.mutex);
    // The first reference creates the editor theme here once the theme class exists.
    ++state.liveCount;
}

SharedEditorTheme::Reference::~Reference()
{
    SharedState& state = sharedState();
    const std::lock_guard<std::mutex> lock(state.mutex);
    --state.liveCount;
    // The last reference deletes the editor theme here once the theme class exists.
}

int SharedEditorTheme::getLiveCount()
{
    SharedState& state = sharedState();
    const std::lock_guard<std::mutex> lock(state.mutex);
    return state.liveCount;
}

} // namespace velk
