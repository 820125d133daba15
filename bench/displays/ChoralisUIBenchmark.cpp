// What the product editor costs: opening it (construction and the first paint at 720 x 440); the
// message thread's time per second while it is open at rest with audio running through the chorus,
// and how often each region of it is painted; and the longest block the audio thread takes while the
// editor opens and closes 100 times. The last two need a display (run them under xvfb-run): the
// editor is shown in a window, painted by the framework's software renderer.

#include "displays/ChoralisUI.h"
#include "displays/LevelMeter.h"
#include "editor/DarkTheme.h"
#include "engine/dsp/Signal.h"
#include "plugin/product/ChoralisProcessor.h"
#include "plugin/settings/PlatformFolders.h"

#include "support/MessageDispatch.h"
#include "support/TemporaryFolder.h"
#include "support/WindowManagerAtoms.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

constexpr double sampleRate = 48000.0;
constexpr int blockLength = 480; // 10 ms

/** The window-manager atoms, made once for the whole run before JUCE first connects to the display.
    Their connection stays open to the end, so the display server never starts afresh (and forgets
    them) between two benchmarks while JUCE reconnects. */
void keepWindowManagerAtoms()
{
    static const WindowManagerAtoms atoms;
}

/** JUCE's GUI, the dark theme as the default look and the preset folders in a temporary folder. */
struct EditorEnvironment
{
    EditorEnvironment()
        : folder(makeTemporaryFolder("choralis-editor-bench"))
    {
        // Before JUCE's desktop, which connects to the display.
        keepWindowManagerAtoms();
        velk::PlatformFolders::setRootsForTesting(folder.getChildFile("user"),
                                                  folder.getChildFile("installed"));
        juce::LookAndFeel::setDefaultLookAndFeel(&theme);
        processor = std::make_unique<velk::audio::ChoralisProcessor>();
        velk::audio::ChannelFormat format;
        format.setDefaultLayout(2);
        format.setSampleRate(sampleRate);
        processor->prepare(format, format);
    }

    ~EditorEnvironment()
    {
        processor.reset();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        velk::PlatformFolders::clearRootsForTesting();
        removeTemporaryFolder(folder);
    }

    bool hasDisplay() const { return !juce::Desktop::getInstance().getDisplays().displays.isEmpty(); }

    const juce::ScopedJuceInitialiser_GUI gui;
    const juce::File folder;
    DarkTheme theme;
    std::unique_ptr<velk::audio::ChoralisProcessor> processor;
};

/** The audio thread: blocks of a sine through the chorus every 10 ms, each block's processing time
    recorded while recording is on. */
class AudioThread
{
public:
    explicit AudioThread(velk::audio::ChoralisProcessor& processorToRun)
        : processor(processorToRun)
        , thread([this] { run(); })
    {
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    /** Starts a fresh record of block times. */
    void startRecording()
    {
        const std::lock_guard<std::mutex> lock(timesLock);
        times.clear();
    }

    std::vector<double> takeTimes()
    {
        const std::lock_guard<std::mutex> lock(timesLock);
        return std::move(times);
    }

private:
    void run()
    {
        velk::audio::Signal block(2, blockLength);
        auto next = Clock::now();
        for (int count = 0; running; ++count)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockLength; ++i)
                    block.getWritePointer(channel)[i] =
                        0.5f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 440.0 *
                                                           (count * blockLength + i) / sampleRate));
            const auto start = Clock::now();
            benchmark::DoNotOptimize(processor.process(block, false));
            const double microseconds =
                std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            {
                const std::lock_guard<std::mutex> lock(timesLock);
                times.push_back(microseconds);
            }
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
        }
    }

    velk::audio::ChoralisProcessor& processor;
    std::atomic<bool> running{true};
    std::mutex timesLock;
    std::vector<double> times;
    std::thread thread;
};

double threadCpuSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

/** Runs the message loop for a while, sleeping while no message waits, as a host's loop does. */
void runMessages(double seconds)
{
    struct Deadline : juce::Timer
    {
        void timerCallback() override
        {
            stopTimer();
            reached = true;
        }
        bool reached = false;
    } deadline;
    deadline.startTimer(static_cast<int>(seconds * 1000.0));
    while (!deadline.reached)
        juce::dispatchNextMessageOnSystemQueue(false);
}

/** A transparent component over a region of the editor that counts how often the region is painted. */
class PaintCounter : public juce::Component
{
public:
    PaintCounter()
    {
        setInterceptsMouseClicks(false, false);
        setOpaque(false);
    }

    void paint(juce::Graphics&) override { ++paints; }

    int paints = 0;
};

/** Constructs the editor and paints it once at its first size. */
std::unique_ptr<velk::audio::ChoralisUI> openEditor(velk::audio::ChoralisProcessor& processor)
{
    auto editor = std::make_unique<velk::audio::ChoralisUI>(processor);
    editor->initialise();
    const juce::Image image = editor->createComponentSnapshot(editor->getLocalBounds());
    benchmark::DoNotOptimize(image.getPixelAt(360, 220));
    return editor;
}

// Construction and the first paint at 720 x 440, as a host's editor request makes them; the first
// opening in the process (which also loads the typefaces and fills the glyph caches) is reported
// apart as firstOpeningMs.
void editorOpening(benchmark::State& state)
{
    EditorEnvironment environment;
    const auto start = Clock::now();
    openEditor(*environment.processor).reset();
    const double first = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    for (auto _ : state)
    {
        auto editor = openEditor(*environment.processor);
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
    state.counters["firstOpeningMs"] = first;
}
BENCHMARK(editorOpening)->Unit(benchmark::kMillisecond);

// The framework's scan of the system's font folders, which the first use of any font in a process
// makes: on a machine with many fonts, most of firstOpeningMs.
void systemFontScan(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            const juce::ScopedJuceInitialiser_GUI gui;
            state.ResumeTiming();
            benchmark::DoNotOptimize(juce::Font::findAllTypefaceNames().size());
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(systemFontScan)->Iterations(5)->Unit(benchmark::kMillisecond);

// An open editor at rest in a window, with audio running (args: 1) or not (0), and for comparison the
// message loop with no editor at all (2) and with an empty component of the editor's size in a window
// (3), which is what the framework's window costs by itself (its display-refresh timer runs whenever
// the window exists): the message thread's time per second, and how often the meter, the equaliser
// display, the knobs and the header are painted.
void editorAtRest(benchmark::State& state)
{
    EditorEnvironment environment;
    if (!environment.hasDisplay())
    {
        state.SkipWithError("needs a display (xvfb-run)");
        return;
    }
    std::unique_ptr<juce::Component> editor;
    if (state.range(0) == 3)
        editor = std::make_unique<juce::Component>();
    else
        editor = std::make_unique<velk::audio::ChoralisUI>(*environment.processor);
    editor->setSize(velk::audio::ChoralisUI::initialWidth, velk::audio::ChoralisUI::initialHeight);
    if (auto* productEditor = dynamic_cast<velk::audio::ChoralisUI*>(editor.get()))
        productEditor->initialise();
    struct Region
    {
        const char* name;
        juce::Rectangle<int> bounds;
    };
    const Region regions[] = {{"meterFramesPerSecond", {200, 64, 24, 192}},
                              {"equalizerFramesPerSecond", {264, 76, 424, 160}},
                              {"knobsFramesPerSecond", {16, 272, 700, 154}},
                              {"headerFramesPerSecond", {0, 0, 720, 48}}};
    std::vector<std::unique_ptr<PaintCounter>> counters;
    for (const Region& region : regions)
    {
        counters.push_back(std::make_unique<PaintCounter>());
        editor->addAndMakeVisible(*counters.back());
        counters.back()->setBounds(region.bounds);
    }
    editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    editor->setVisible(true);
    if (state.range(0) == 2)
        editor.reset();

    std::unique_ptr<AudioThread> audio;
    if (state.range(0) == 1)
        audio = std::make_unique<AudioThread>(*environment.processor);
    runMessages(0.5); // the first paints, the meter's first windows

    double cpu = 0.0;
    double seconds = 0.0;
    for (auto _ : state)
    {
        for (auto& counter : counters)
            counter->paints = 0;
        const double cpuStart = threadCpuSeconds();
        const auto start = Clock::now();
        runMessages(5.0);
        cpu += threadCpuSeconds() - cpuStart;
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["messageThreadCpuMsPerSecond"] = 1000.0 * cpu / seconds;
    if (state.range(0) < 2)
        for (std::size_t i = 0; i < counters.size(); ++i)
            state.counters[regions[i].name] = counters[i]->paints / 5.0;
    audio.reset();
    editor.reset();
}
BENCHMARK(editorAtRest)->Arg(1)->Arg(0)->Arg(2)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);

// The audio thread's longest block while the editor opens and closes 100 times in a window (each
// opening paints it), beside its longest block over as many blocks with no editor activity.
void blockTimeWhileOpening(benchmark::State& state)
{
    EditorEnvironment environment;
    const bool shown = environment.hasDisplay();
    AudioThread audio(*environment.processor);
    runMessages(0.5);

    std::vector<double> quiet;
    std::vector<double> busy;
    for (auto _ : state)
    {
        audio.startRecording();
        const auto start = Clock::now();
        for (int cycle = 0; cycle < 100; ++cycle)
        {
            auto editor = std::make_unique<velk::audio::ChoralisUI>(*environment.processor);
            editor->initialise();
            if (shown)
            {
                editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
                editor->setVisible(true);
            }
            dispatchPendingMessages();
            benchmark::DoNotOptimize(editor->createComponentSnapshot({0, 0, 720, 440}).getPixelAt(0, 0));
            editor.reset();
            dispatchPendingMessages();
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        busy = audio.takeTimes();
        audio.startRecording();
        runMessages(elapsed);
        quiet = audio.takeTimes();
    }
    const auto maximum = [](const std::vector<double>& times)
    { return times.empty() ? 0.0 : *std::max_element(times.begin(), times.end()); };
    const auto median = [](std::vector<double> times)
    {
        if (times.empty())
            return 0.0;
        std::nth_element(times.begin(), times.begin() + static_cast<long>(times.size() / 2), times.end());
        return times[times.size() / 2];
    };
    state.counters["blocks"] = static_cast<double>(busy.size());
    state.counters["longestBlockUsWhileOpening"] = maximum(busy);
    state.counters["longestBlockUsAtRest"] = maximum(quiet);
    state.counters["medianBlockUsWhileOpening"] = median(busy);
    state.counters["medianBlockUsAtRest"] = median(quiet);
    state.counters["shownInAWindow"] = shown ? 1.0 : 0.0;
}
BENCHMARK(blockTimeWhileOpening)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
