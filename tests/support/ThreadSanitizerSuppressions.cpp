// Built into the test programs of the ThreadSanitizer build only (tests/CMakeLists.txt).
//
// JUCE 7.0.5's MessageManager::Lock, which every MessageManagerLock taken off the message thread uses,
// marks the lock as gained on the message thread and then signals the waiting thread's event; the
// waiting thread may see the mark without waiting, finish its work and destroy the lock, event
// included, while the message thread is still inside that signal. JUCE is used unpatched (a later
// JUCE orders the two), so that one report is left out.

extern "C" const char* __tsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions()
{
    return "race:juce::MessageManager::Lock::abort\n";
}
