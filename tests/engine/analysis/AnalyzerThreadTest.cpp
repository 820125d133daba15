// An audio thread writes blocks while the message thread's timer takes windows, measures them and
// resets now and then, as the level meter does; run under ThreadSanitizer by scripts/test.

#include "engine/analysis/AnalyzerQueue.h"
#include "engine/analysis/LevelMeasurement.h"

#include "engine/analysis/AnalysisTestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

using namespace velk::audio;

TEST(AnalyzerThreads, TheAudioThreadWritesWhileTheTimerAnalyses)
{
    ChannelFormat format;
    format.setDefaultLayout(2);
    format.setSampleRate(48000.0);
    AnalyzerQueue queue;
    queue.prepare(format.getSampleRate());
    LevelMeasurement measurement; // true peak: the converter runs on the timer's side
    measurement.prepare(format, queue.getWindowLength());

    // Bursts of sound and of silence, so that the queue goes idle and wakes up again; now and then
    // a mono block, as from a host that changes the layout.
    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            for (int block = 0; block < 6000; ++block)
            {
                const bool loud = (block / 200) % 2 == 0;
                const int channels = block % 997 == 0 ? 1 : 2;
                queue.write(analysistest::sineBlock(channels, 256, block * 256, loud ? 0.5f : 0.0f, 0.01));
                if (block % 64 == 0)
                    std::this_thread::yield();
            }
            done.store(true);
        });

    std::vector<Signal> windows;
    int ticks = 0;
    int analysed = 0;
    for (;;)
    {
        const bool finished = done.load();
        if (queue.takeWindows(windows))
        {
            bool running = false;
            for (const auto& window : windows)
                running = measurement.measure(window);
            queue.finishAnalysis(running);
            analysed += static_cast<int>(windows.size());
        }
        else if (finished)
        {
            break;
        }
        queue.takeOverflows();
        if (++ticks % 500 == 0)
        {
            queue.reset();
            measurement.reset();
        }
        std::this_thread::yield();
    }
    audio.join();
    EXPECT_GT(analysed, 0);
}

} // namespace
