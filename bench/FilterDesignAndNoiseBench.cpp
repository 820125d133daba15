/*
 * Times three signal-processing building blocks in isolation: the magnitude curve of an equaliser,
 * a biquad filter bank and a noise generator. Buffers are allocated ahead of each timed loop, and
 * a result pointer goes to DoNotOptimize so that the compiler keeps the work.
 */
#include "engine/dsp/BandDesigners.h"
#include "engine/dsp/BiquadDesign.h"
#include "engine/dsp/IirFilterBank.h"
#include "engine/dsp/NoiseGenerator.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

using namespace velk::audio;

// The post equaliser's magnitude: five bands on 1025 bins (48 kHz, 2048-point spectrum).
void postEqualizerMagnitude(benchmark::State& state)
{
    std::vector<float> frequencies(1025);
    // Bin k lies at k * 48000 / 2048 Hz, 23.4375 Hz apart, so the last bin, 1024, falls on 24000
    // Hz.
    for (std::size_t k = 0; k < frequencies.size(); ++k)
        frequencies[k] = static_cast<float>(static_cast<double>(k) * 48000.0 / 2048.0);
    for (auto _ : state)
    {
        // Cascaded bands multiply their linear magnitudes, so the first curve is the accumulator
        // for the other four.
        Signal magnitude = designHighPassMagnitude(frequencies, 20.0f, 2.0f, 0.0f);
        magnitude *= designLowShelfMagnitude(frequencies, 3.0f, 200.0f, 2.0f, 0.0f);
        magnitude *= designPeakMagnitude(frequencies, -4.0f, 500.0f, 1.0f, 2.0f);
        magnitude *= designHighShelfMagnitude(frequencies, 2.0f, 2000.0f, 2.0f, 0.0f);
        magnitude *= designLowPassMagnitude(frequencies, 16000.0f, 2.0f, 0.0f);
        benchmark::DoNotOptimize(magnitude.getReadPointer(0));
    }
}
BENCHMARK(postEqualizerMagnitude);

// A stereo biquad over 512-sample blocks, re-designed before every block.
void biquadBlock(benchmark::State& state)
{
    IirFilterBank bank;
    bank.setCoefficients(2, designLowPassBiquad(1.0, 48000.0, 0.7071067811865));
    DoubleSignal block(2, 512, 0.25);
    for (auto _ : state)
    {
        // The coefficients equal those set before the loop: the response stays the same and only
        // the cost of designing and setting them is added.
        bank.setCoefficients(2, designLowPassBiquad(1.0, 48000.0, 0.7071067811865));
        bank.processInPlace(block);
        benchmark::DoNotOptimize(block.getReadPointer(1));
    }
    // 2 channels * 512 samples: items are single-channel samples, not frames.
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(biquadBlock);

// Stereo noise with partly correlated channels, 512-sample blocks.
void noiseBlock(benchmark::State& state)
{
    NoiseGenerator noise;
    noise.setUniform(2, 1.0f, 0.5f, 1);
    Signal block(2, 512);
    for (auto _ : state)
    {
        noise.fill(block);
        benchmark::DoNotOptimize(block.getReadPointer(1));
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(noiseBlock);

} // namespace
