// The chorus: the cost of a block at the usual configurations, while a filter or a voice
// parameter moves, the system allocations of steady-state processing, and preparation (its
// whole time and how long it holds up the audio thread).

#include "engine/chorus/Chorus.h"
#include "engine/chorus/ChorusParameters.h"
#include "engine/dsp/AlignedMemoryPool.h"
#include "engine/processors/ChannelFormat.h"

#include "support/SystemAllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <thread>
#include <vector>

namespace
{

using namespace velk::audio;
using Index = ChorusParameterIndex;
using Clock = std::chrono::steady_clock;

ChannelFormat makeFormat(int channels, double sampleRate)
{
    ChannelFormat format;
    format.setDefaultLayout(channels);
    format.setSampleRate(sampleRate);
    return format;
}

void set(Chorus& chorus, Index index, float value)
{
    chorus.setParameterValue(static_cast<int>(index), value, nullptr, false);
}

Signal makeNoise(int channels, int length)
{
    std::mt19937 random(1);
    std::uniform_real_distribution<float> distribution(-0.5f, 0.5f);
    Signal signal(channels, length);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < length; ++i)
            signal.getWritePointer(channel)[i] = distribution(random);
    return signal;
}

/** The smallest of the repetitions: on a shared machine the least disturbed run. */
double smallest(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

enum class Moving
{
    nothing,
    filterParameter,
    voiceParameter,
    bandWhileEqualizerOff, // a band's parameter while the equaliser is off
    bandWhileBandOff,      // a band's parameter while that band is off
};

/** Runs blocks through a prepared chorus and reports the time per block as a share of the
    block's duration, the system allocations and the pool requests per block. */
void runBlocks(benchmark::State& state, int voices, double sampleRate, int blockSize, Moving moving)
{
    constexpr int channels = 2;
    auto chorus = std::make_unique<Chorus>();
    set(*chorus, Index::voiceCount, static_cast<float>(voices));
    if (moving == Moving::filterParameter || moving == Moving::bandWhileBandOff)
    {
        set(*chorus, Index::equalizerEnabled, 1.0f);
        set(*chorus, Index::enablePeak, moving == Moving::filterParameter ? 1.0f : 0.0f);
        set(*chorus, Index::postPeakGain, 6.0f);
    }
    chorus->setMaximumBlockSize(blockSize);
    const auto format = makeFormat(channels, sampleRate);
    chorus->prepare(format, format);
    chorus->reset();

    const Signal input = makeNoise(channels, blockSize);
    int block = 0;
    const auto runBlock = [&]
    {
        ++block;
        if (moving == Moving::filterParameter || moving == Moving::bandWhileBandOff ||
            moving == Moving::bandWhileEqualizerOff)
            set(*chorus, Index::postPeakFrequency, block % 2 == 0 ? 500.0f : 700.0f);
        else if (moving == Moving::voiceParameter)
            set(*chorus, Index::frequencyModulationRate, block % 2 == 0 ? 1.0f : 1.5f);
        choralis::support::systemAllocationCounting.store(true, std::memory_order_relaxed);
        const Signal output = chorus->process(input, false);
        choralis::support::systemAllocationCounting.store(false, std::memory_order_relaxed);
        benchmark::DoNotOptimize(output.getReadPointer(0));
    };
    choralis::support::systemAllocationCounting.store(false);
    for (int i = 0; i < 64; ++i)
        runBlock(); // past the first ramps, and the pool holds every size class

    auto& pool = AlignedMemoryPool::getInstance();
    const auto poolBefore = pool.getStatistics();
    const uint64_t heapBefore = choralis::support::getSystemAllocations();
    const auto start = Clock::now();
    for (auto _ : state)
        runBlock();
    const auto elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const auto poolAfter = pool.getStatistics();
    const auto blocks = static_cast<double>(state.iterations());
    const double blockSeconds = blockSize / sampleRate;
    state.counters["cpu_percent_of_one_core"] = 100.0 * elapsed / blocks / blockSeconds;
    state.counters["system_allocations_per_block"] =
        static_cast<double>(choralis::support::getSystemAllocations() - heapBefore) / blocks;
    state.counters["pool_requests_per_block"] =
        static_cast<double>(poolAfter.requests - poolBefore.requests) / blocks;
}

// The usual host block sizes and one that is no power of two: cpu_percent_of_one_core is the cost
// of a second of audio, comparable across block sizes.
void DefaultsStereo48k(benchmark::State& state)
{
    runBlocks(state, 4, 48000.0, static_cast<int>(state.range(0)), Moving::nothing);
}
BENCHMARK(DefaultsStereo48k)
    ->Arg(32)
    ->Arg(64)
    ->Arg(100)
    ->Arg(512)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", smallest);

void SixVoicesStereo48k(benchmark::State& state)
{
    runBlocks(state, 6, 48000.0, static_cast<int>(state.range(0)), Moving::nothing);
}
BENCHMARK(SixVoicesStereo48k)
    ->Arg(64)
    ->Arg(512)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", smallest);

void SixVoicesStereo96kBlocksOf64(benchmark::State& state)
{
    runBlocks(state, 6, 96000.0, 64, Moving::nothing);
}
BENCHMARK(SixVoicesStereo96kBlocksOf64)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", smallest);

void FilterParameterMovingEveryBlock(benchmark::State& state)
{
    runBlocks(state, 4, 48000.0, static_cast<int>(state.range(0)), Moving::filterParameter);
}
BENCHMARK(FilterParameterMovingEveryBlock)
    ->Arg(64)
    ->Arg(512)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", smallest);

// Changes that cannot change the sound: a band's parameter while the equaliser or the band is off.
void EqualizerOffBandMovingEveryBlock(benchmark::State& state)
{
    runBlocks(state, 4, 48000.0, 512, Moving::bandWhileEqualizerOff);
}
BENCHMARK(EqualizerOffBandMovingEveryBlock)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", smallest);

void BandOffBandMovingEveryBlock(benchmark::State& state)
{
    runBlocks(state, 4, 48000.0, 512, Moving::bandWhileBandOff);
}
BENCHMARK(BandOffBandMovingEveryBlock)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", smallest);

void VoiceParameterMovingEveryBlock(benchmark::State& state)
{
    runBlocks(state, 4, 48000.0, 512, Moving::voiceParameter);
}
BENCHMARK(VoiceParameterMovingEveryBlock)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", smallest);

/** prepare of a new chorus (the phase spectra included) at a rate, stereo, blocks of 512. */
void PrepareNewChorus(benchmark::State& state)
{
    const double sampleRate = static_cast<double>(state.range(0));
    const auto format = makeFormat(2, sampleRate);
    for (auto _ : state)
    {
        state.PauseTiming();
        auto chorus = std::make_unique<Chorus>();
        chorus->setMaximumBlockSize(512);
        state.ResumeTiming();
        chorus->prepare(format, format);
        state.PauseTiming();
        chorus.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(PrepareNewChorus)->Arg(44100)->Arg(48000)->Arg(96000)->Unit(benchmark::kMillisecond);

/** prepare of a running chorus with a new rate while another thread processes blocks: the whole
    prepare, and how long the processing lock held the audio thread up: the longest block call
    during each prepare, less an ordinary block's time (the median over the preparations, since a
    loaded machine also pre-empts the audio thread now and then). */
void PrepareWhileProcessing(benchmark::State& state)
{
    const double sampleRate = static_cast<double>(state.range(0));
    const double otherRate = sampleRate == 48000.0 ? 44100.0 : 48000.0;
    auto chorus = std::make_unique<Chorus>();
    chorus->setMaximumBlockSize(512);
    chorus->prepare(makeFormat(2, otherRate), makeFormat(2, otherRate));
    const Signal input = makeNoise(2, 512);

    std::atomic<bool> running{true};
    std::atomic<double> longestBlock{0.0};
    std::atomic<double> lastBlock{0.0};
    std::thread audio(
        [&]
        {
            while (running.load())
            {
                const auto start = Clock::now();
                const Signal output = chorus->process(input, false);
                const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
                if (seconds > longestBlock.load())
                    longestBlock.store(seconds);
                lastBlock.store(seconds);
                benchmark::DoNotOptimize(output.getReadPointer(0));
            }
        });

    std::vector<double> stalls;
    bool toOther = false;
    for (auto _ : state)
    {
        const double rate = toOther ? otherRate : sampleRate;
        toOther = !toOther;
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double ordinary = lastBlock.load();
        longestBlock.store(0.0);
        state.ResumeTiming();
        chorus->prepare(makeFormat(2, rate), makeFormat(2, rate));
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stalls.push_back(std::max(0.0, longestBlock.load() - ordinary));
        state.ResumeTiming();
    }
    running.store(false);
    audio.join();
    std::sort(stalls.begin(), stalls.end());
    state.counters["audio_thread_held_up_us"] = stalls.empty() ? 0.0 : stalls[stalls.size() / 2] * 1.0e6;
}
BENCHMARK(PrepareWhileProcessing)
    ->Arg(44100)
    ->Arg(48000)
    ->Arg(96000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", smallest);

} // namespace
