#include "engine/processors/BaseAudioProcessor.h"

#include "engine/processors/TestProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <thread>

namespace
{

using velk::audio::BaseAudioProcessor;

/** Counts its calls and every call that arrives while it is not registered. */
class GuardedListener : public BaseAudioProcessor::Listener
{
public:
    void parameterChanged(int, float, const void*) override { count(); }
    void gestureBegin(int) override { count(); }
    void gestureEnd(int) override { count(); }

    std::atomic<bool> registered{false};
    std::atomic<int> calls{0};
    std::atomic<int> callsWhileRemoved{0};

private:
    void count()
    {
        calls.fetch_add(1);
        if (!registered.load())
            callsWhileRemoved.fetch_add(1);
    }
};

// One thread automates parameters with notification (as a host does on its audio thread) while
// another adds and removes listeners (as editors opening and closing do on the message thread).
// Run under ThreadSanitizer to prove the listener list free of races; a removed listener is
// destroyed right after its removal, so a late call would also be a use after free.
TEST(ProcessorListenerThreads, NotifyingWhileListenersComeAndGo)
{
    TestProcessor processor;
    GuardedListener resident;
    resident.registered = true;
    processor.addListener(&resident);

    std::atomic<bool> finished{false};
    std::thread automation(
        [&]
        {
            float value = 1.0f;
            while (!finished.load())
            {
                processor.setParameterValue(TestProcessor::level, value, nullptr, true);
                processor.setParameterValueWithGesture(TestProcessor::voices, value);
                value = value > 5.0f ? 1.0f : value + 1.0f;
            }
        });

    while (resident.calls.load() == 0)
        std::this_thread::yield();

    constexpr int rounds = 2000;
    std::array<GuardedListener, 4> reused;
    int lateCalls = 0;
    for (int round = 0; round < rounds; ++round)
    {
        auto shortLived = std::make_unique<GuardedListener>();
        shortLived->registered = true;
        processor.addListener(shortLived.get());

        GuardedListener& listener = reused[static_cast<size_t>(round) % reused.size()];
        listener.registered = true;
        processor.addListener(&listener);
        std::this_thread::yield();
        processor.removeListener(&listener);
        listener.registered = false;

        processor.removeListener(shortLived.get());
        shortLived->registered = false;
        std::this_thread::yield();
        lateCalls += shortLived->callsWhileRemoved.load();
        shortLived.reset();
    }
    finished = true;
    automation.join();

    for (const GuardedListener& listener : reused)
        lateCalls += listener.callsWhileRemoved.load();
    EXPECT_EQ(lateCalls, 0);
    EXPECT_EQ(resident.callsWhileRemoved.load(), 0);
    processor.removeListener(&resident);
}

} // namespace
