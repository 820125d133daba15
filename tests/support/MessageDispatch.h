#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// The message loop's step, which the framework does not declare in a header.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

/** Runs the messages posted to the message thread (the calling thread) until none is left. */
inline void dispatchPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
}
