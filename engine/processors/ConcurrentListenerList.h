#pragma once

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velk::audio
{

/** A list of listener pointers (not owned; in registration order; duplicates allowed) that any
    thread may notify, the audio thread included, while another thread adds and removes listeners.

    Notifying takes no lock, allocates nothing and frees nothing: it counts itself in a counter of
    running notifications, reads the published list through an atomic pointer and calls each
    entry. Adding and removing (serialised by a mutex that notifications never take) build a new
    list, publish it, and wait until every notification that may still read the old list has
    ended; the editing thread then frees the old list itself, so the last use of a list is always
    followed by its release on the editing thread, never on a notifying one.

    Guarantee: once remove returns, the removed listener is neither being called nor called again
    (by any notification, on any thread), so it may be destroyed at once. A listener removed from
    inside a callback on the same thread is not called again either: each notification checks a
    listener against the current list before calling it when the list has changed meanwhile.

    Editing may wait for running notifications on other threads, so call add and remove from the
    message thread, never from the audio thread or from a callback running there. A callback may
    add or remove listeners of the same list on its own thread: the edit then waits only for the
    other threads and keeps the old list until a later edit (or the destructor) finds no
    notification running. No notification may run while the list is destroyed.

    The per-thread record of running notifications is a thread_local pointer; the first
    notification on a thread may therefore make the runtime set up that thread's storage. */
template <typename ListenerType>
class ConcurrentListenerList
{
public:
    ConcurrentListenerList() = default;
    ConcurrentListenerList(const ConcurrentListenerList&) = delete;
    ConcurrentListenerList& operator=(const ConcurrentListenerList&) = delete;

    ~ConcurrentListenerList() { delete published.load(); }

    /** Appends the listener. Allocates; may wait for notifications on other threads. */
    void add(ListenerType* listener)
    {
        const std::lock_guard<std::mutex> lock(editMutex);
        const List* current = published.load();
        auto next = current != nullptr ? std::make_unique<List>(*current) : std::make_unique<List>();
        next->push_back(listener);
        replace(std::move(next));
    }

    /** Removes every entry of the listener (nothing happens when there is none). Allocates; may
        wait for notifications on other threads. */
    void remove(ListenerType* listener)
    {
        const std::lock_guard<std::mutex> lock(editMutex);
        const List* current = published.load();
        if (current == nullptr || !contains(*current, listener))
            return;

        auto next = std::make_unique<List>();
        next->reserve(current->size());
        std::copy_if(current->begin(), current->end(), std::back_inserter(*next),
                     [listener](const ListenerType* entry) { return entry != listener; });
        replace(std::move(next));
    }

    /** Calls callback (ListenerType&) for every listener in list order, skipping those removed
        since the notification began. Lock-free, no allocation; an exception from a callback ends
        the notification and propagates. */
    template <typename Callback>
    void call(Callback&& callback) const
    {
        const NotificationScope scope(*this);
        const List* snapshot = published.load();
        if (snapshot == nullptr)
            return;

        for (ListenerType* listener : *snapshot)
            if (isStillListed(*snapshot, listener))
                callback(*listener);
    }

private:
    using List = std::vector<ListenerType*>;

    /** Counts a running notification, overall and in this thread's chain of notifications. */
    class NotificationScope
    {
    public:
        explicit NotificationScope(const ConcurrentListenerList& notifiedList)
            : list(notifiedList)
            , outer(innermost)
        {
            list.running.fetch_add(1);
            innermost = this;
        }

        ~NotificationScope()
        {
            innermost = outer;
            list.running.fetch_sub(1);
        }

        NotificationScope(const NotificationScope&) = delete;
        NotificationScope& operator=(const NotificationScope&) = delete;

        /** Notifications of list running on this thread. */
        static int countOnThisThread(const ConcurrentListenerList& list)
        {
            int count = 0;
            for (const NotificationScope* scope = innermost; scope != nullptr; scope = scope->outer)
                if (&scope->list == &list)
                    ++count;
            return count;
        }

    private:
        const ConcurrentListenerList& list;
        const NotificationScope* const outer;
        static thread_local const NotificationScope* innermost;
    };

    static bool contains(const List& list, const ListenerType* listener)
    {
        return std::find(list.begin(), list.end(), listener) != list.end();
    }

    /** True when the listener is still registered. Every list read here stays alive: lists are
        freed only while no notification runs. */
    bool isStillListed(const List& snapshot, const ListenerType* listener) const
    {
        const List* current = published.load();
        return current == &snapshot || (current != nullptr && contains(*current, listener));
    }

    /** Publishes next and releases the list it replaces once no notification can read it.
        Called with editMutex held. */
    void replace(std::unique_ptr<List> next)
    {
        retired.reserve(retired.size() + 1);
        std::unique_ptr<const List> previous(published.exchange(next.release()));

        // A notification that starts after the exchange reads the new list; wait for those that
        // may have read the old one, except the ones running below this call on this thread.
        const int ownNotifications = NotificationScope::countOnThisThread(*this);
        while (running.load() > ownNotifications)
            std::this_thread::yield();

        retired.push_back(std::move(previous));
        if (ownNotifications == 0)
            retired.clear();
    }

    std::atomic<const List*> published{nullptr};
    mutable std::atomic<int> running{0};
    std::mutex editMutex;
    /** Replaced lists that a notification below an edit on the same thread may still read. */
    std::vector<std::unique_ptr<const List>> retired;
};

template <typename ListenerType>
thread_local const typename ConcurrentListenerList<ListenerType>::NotificationScope*
    ConcurrentListenerList<ListenerType>::NotificationScope::innermost = nullptr;

} // namespace velk::audio
