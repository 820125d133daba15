// What the level meter costs: on the audio thread, the write of one block into the analyser queue
// (beside a bare pooled copy of the block, the least a writer that keeps the samples can do), with the
// system allocations per block; on the message thread, the analysis of one second of audio in
// true-peak and in sample-peak mode.

#include "engine/analysis/AnalyzerQueue.h"
#include "engine/analysis/LevelMeasurement.h"
#include "engine/dsp/SampleRows.h"
#include "engine/dsp/Signal.h"

#include "support/SystemAllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{

using namespace velk::audio;

constexpr double sampleRate = 48000.0;
constexpr int channels = 2;
constexpr int blocksPerIteration = 64; // the timer drains the queue between iterations

Signal sine(int length, float amplitude)
{
    Signal block(channels, length);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < length; ++i)
            block.getWritePointer(channel)[i] =
                amplitude * static_cast<float>(std::sin(0.0654 * i + 0.5 * channel));
    return block;
}

void AnalyzerQueueWrite(benchmark::State& state)
{
    const int length = static_cast<int>(state.range(0));
    const Signal block = sine(length, 0.5f);
    AnalyzerQueue queue;
    queue.prepare(sampleRate);
    std::vector<Signal> windows;
    const auto drain = [&]
    {
        if (queue.takeWindows(windows))
            queue.finishAnalysis(true);
        windows.clear();
    };
    for (int warm = 0; warm < 4 * blocksPerIteration; ++warm)
    {
        queue.write(block);
        if (warm % 8 == 7)
            drain();
    }

    uint64_t allocations = 0;
    for (auto _ : state)
    {
        const auto before = choralis::support::getSystemAllocations();
        for (int i = 0; i < blocksPerIteration; ++i)
            queue.write(block);
        allocations += choralis::support::getSystemAllocations() - before;
        state.PauseTiming();
        drain();
        state.ResumeTiming();
    }
    const auto blocks = static_cast<double>(state.iterations() * blocksPerIteration);
    state.SetItemsProcessed(state.iterations() * blocksPerIteration);
    state.counters["system allocations per block"] = static_cast<double>(allocations) / blocks;
}
BENCHMARK(AnalyzerQueueWrite)->Arg(512)->Arg(64);

void PooledCopy(benchmark::State& state)
{
    const int length = static_cast<int>(state.range(0));
    const Signal block = sine(length, 0.5f);
    std::vector<Signal> kept;
    kept.reserve(blocksPerIteration);
    for (auto _ : state)
    {
        for (int i = 0; i < blocksPerIteration; ++i)
        {
            Signal copy(channels, length);
            for (int channel = 0; channel < channels; ++channel)
                copySamples(block.getReadPointer(channel), copy.getWritePointer(channel), length);
            kept.push_back(copy);
        }
        state.PauseTiming();
        kept.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * blocksPerIteration);
}
BENCHMARK(PooledCopy)->Arg(512)->Arg(64);

// One iteration is one second of stereo audio at 48 kHz: 50 windows of 20 ms.
void MeasureOneSecond(benchmark::State& state)
{
    const int oversampling = static_cast<int>(state.range(0));
    ChannelFormat format;
    format.setDefaultLayout(channels);
    format.setSampleRate(sampleRate);
    LevelMeasurement measurement;
    measurement.setOversampling(oversampling);
    measurement.prepare(format, 960);
    std::vector<Signal> windows;
    for (int k = 0; k < 50; ++k)
        windows.push_back(sine(960, 0.5f));
    for (auto& window : windows)
        measurement.measure(window);

    for (auto _ : state)
        for (const auto& window : windows)
            benchmark::DoNotOptimize(measurement.measure(window));
    state.SetLabel(oversampling > 1 ? "true peak" : "sample peak");
}
BENCHMARK(MeasureOneSecond)->Arg(4)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
