// The sample-rate converter as the level meter uses it for true peaks: four times oversampling of
// 20 ms windows, and the same with the default 64 phases and linear interpolation at 44.1 to
// 48 kHz.

#include "engine/processors/SampleRateConversion.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{

using namespace velk::audio;

ChannelFormat makeFormat(int channels, double rate)
{
    ChannelFormat format;
    format.setDefaultLayout(channels);
    format.setSampleRate(rate);
    return format;
}

// A sine of 0.05 radians per sample; each channel is shifted by one more radian, so the channels
// carry different samples.
Signal makeWindow(int channels, int length)
{
    Signal window(channels, length);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < length; ++i)
            window.getWritePointer(channel)[i] = static_cast<float>(std::sin(0.05 * i + channel));
    return window;
}

// Feeds the same window to an already configured converter over and over and adds up the lengths
// it really returns. The sum is needed because a window need not map to a whole number of output
// samples: 512 at 44.1 kHz correspond to about 557.3 at 48 kHz.
void run(benchmark::State& state, SampleRateConversion& converter, const Signal& window)
{
    int64_t produced = 0;
    for (auto _ : state)
    {
        const Signal output = converter.process(window, false);
        produced += output.getLength();
        benchmark::DoNotOptimize(output.getData().get());
    }
    // Counts input samples per channel, so an eight-channel run does not report more items for its
    // extra channels.
    state.SetItemsProcessed(state.iterations() * window.getLength());
    state.counters["outputSamples"] =
        benchmark::Counter(static_cast<double>(produced), benchmark::Counter::kIsRate);
}

void truePeakOversampling(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const double rate = static_cast<double>(state.range(1));
    SampleRateConversion converter;
    converter.prepare(makeFormat(channels, rate), makeFormat(channels, 4.0 * rate));
    converter.setParameterValue(SampleRateConversion::linearInterpolationIndex, 0.0f, nullptr, true);
    // Matches the output rate of four times the input rate given to prepare; change both together.
    converter.setParameterValue(SampleRateConversion::upSamplingFactorIndex, 4.0f, nullptr, true);
    converter.setParameterValue(SampleRateConversion::cutOffScalingIndex, 100.0f, nullptr, true);
    // A fiftieth of a second: 960 samples at 48 kHz, 1920 at 96 kHz.
    run(state, converter, makeWindow(channels, static_cast<int>(std::lround(rate / 50.0))));
}

// The ratio 48000 / 44100 reduces to 160 / 147, so output samples mostly fall between input
// samples.
void interpolatedConversion(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    SampleRateConversion converter;
    converter.setParameterValue(SampleRateConversion::linearInterpolationIndex, 1.0f, nullptr, true);
    converter.prepare(makeFormat(channels, 44100.0), makeFormat(channels, 48000.0));
    run(state, converter, makeWindow(channels, 512));
}

} // namespace

BENCHMARK(truePeakOversampling)->Args({2, 48000})->Args({2, 96000})->Args({8, 48000});
BENCHMARK(interpolatedConversion)->Arg(2);
