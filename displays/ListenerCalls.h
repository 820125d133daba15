#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>

/** Calls every listener of a list from the last added to the first. The index is clamped to the list
    before each call, so that a listener may remove itself (or others) during its call: the others
    are still called, a removed one is not (though one that removes listeners before its turn may be
    called again). The displays' listener lists all notify this way. */
template <typename ListenerType, typename Callback>
void callListenersLastFirst(const juce::Array<ListenerType*>& listeners, Callback&& callback)
{
    for (int i = listeners.size(); --i >= 0;)
    {
        i = std::min(i, listeners.size() - 1);
        if (i < 0)
            return;
        callback(*listeners.getUnchecked(i));
    }
}
