#include "plugin/host/HostRefresh.h"

#include <utility>

namespace velk
{

HostRefresh::HostRefresh(std::function<void()> refresh)
    : state(std::make_shared<State>())
{
    state->refresh = std::move(refresh);
}

HostRefresh::~HostRefresh()
{
    stop();
}

void HostRefresh::request()
{
    // One posted message at a time; the flag is cleared before the refresh runs, so a request made
    // during a run posts again and nothing announced meanwhile is missed.
    if (state->waiting.exchange(true))
        return;
    const std::shared_ptr<State> shared = state;
    if (!juce::MessageManager::callAsync([shared] { shared->run(); }))
        state->waiting.store(false);
}

void HostRefresh::stop()
{
    const std::lock_guard<std::mutex> lock(state->mutex);
    state->stopped = true;
}

bool HostRefresh::onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

void HostRefresh::State::run()
{
    waiting.store(false);
    const std::lock_guard<std::mutex> lock(mutex);
    if (stopped || !refresh)
        return;
    try
    {
        refresh();
    }
    catch (...)
    {
        // The host keeps what it showed; the next request tries again.
    }
}

} // namespace velk
