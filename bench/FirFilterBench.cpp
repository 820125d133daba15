// The FIR filter bank at the chorus's sizes (719 taps at 48 kHz, 4 and 6 responses, stereo) beside
// a direct time-domain convolution of the same responses, and one FFTW transform pair of the
// block's size.
// Items per second are sample frames per second. "allocations" counts the calls of the system
// allocator (malloc and friends, which operator new and FFTW use) per block in the timed loop.

#include "engine/dsp/FirFilter.h"
#include "engine/dsp/Signal.h"

#include "support/SystemAllocationCounter.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <random>
#include <vector>

namespace
{

using namespace velk::audio;

constexpr int responseLength = 719;
constexpr int channels = 2;

std::vector<Signal> makeResponses(int outputs, int length)
{
    std::mt19937 random(2);
    std::uniform_real_distribution<float> values(-1.0f, 1.0f);
    std::vector<Signal> responses;
    for (int output = 0; output < outputs; ++output)
    {
        Signal response(channels, length);
        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < length; ++i)
                response.getWritePointer(channel)[i] = values(random) * 0.03f;
        responses.push_back(response);
    }
    return responses;
}

Signal makeInput(int length)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> values(-1.0f, 1.0f);
    Signal input(channels, length);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < length; ++i)
            input.getWritePointer(channel)[i] = values(random);
    return input;
}

void reportBlocks(benchmark::State& state, int blockSize, double blocksPerIteration, long allocations)
{
    const auto iterations = static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(iterations * blocksPerIteration * blockSize));
    state.counters["blocks"] =
        benchmark::Counter(blocksPerIteration, benchmark::Counter::kIsIterationInvariantRate);
    if (choralis::support::isCountingSystemAllocations)
        state.counters["allocations"] = static_cast<double>(allocations) / (iterations * blocksPerIteration);
}

/** The filter bank: outputs × stereo responses, prepared for the block sizes. */
void firBank(benchmark::State& state, int length)
{
    const int outputs = static_cast<int>(state.range(0));
    const int blockSize = static_cast<int>(state.range(1));
    FirFilter filter;
    filter.prepare(4096);
    filter.setImpulseResponses(makeResponses(outputs, length));
    const Signal input = makeInput(blockSize);
    std::vector<Signal> results;
    for (int block = 0; block < 64; ++block)
        filter.process(input, results);

    const auto before = static_cast<long>(choralis::support::getSystemAllocations());
    for (auto _ : state)
    {
        filter.process(input, results);
        benchmark::DoNotOptimize(results.front().getReadPointer(0));
    }
    reportBlocks(state, blockSize, 1.0,
                 static_cast<long>(choralis::support::getSystemAllocations()) - before);
    state.counters["headPartitionSize"] = filter.getBlockPartitionSize();
}

/** The default bank under a host that alternates between a power-of-two block size and another
    one: the block partition is parked and reused, and the partitions switch on and off. */
void firBankAlternating(benchmark::State& state)
{
    const int blockSize = static_cast<int>(state.range(0));
    const int otherSize = static_cast<int>(state.range(1));
    FirFilter filter;
    filter.prepare(4096);
    filter.setImpulseResponses(makeResponses(4, responseLength));
    const Signal input = makeInput(blockSize);
    const Signal other = makeInput(otherSize);
    std::vector<Signal> results;
    for (int block = 0; block < 64; ++block)
        filter.process(block % 2 == 0 ? input : other, results);

    const auto before = static_cast<long>(choralis::support::getSystemAllocations());
    for (auto _ : state)
    {
        filter.process(input, results);
        filter.process(other, results);
        benchmark::DoNotOptimize(results.front().getReadPointer(0));
    }
    reportBlocks(state, (blockSize + otherSize) / 2, 2.0,
                 static_cast<long>(choralis::support::getSystemAllocations()) - before);
}

void firBankChorus(benchmark::State& state)
{
    firBank(state, responseLength);
}

/** The voices' 15-tap interpolation filter: one stereo response on the upsampled blocks. */
void interpolationFilter(benchmark::State& state)
{
    firBank(state, 15);
}

/** Direct time-domain convolution of the same responses: for each tap, one scaled row added. */
void directBank(benchmark::State& state)
{
    const int outputs = static_cast<int>(state.range(0));
    const int blockSize = static_cast<int>(state.range(1));
    const auto responses = makeResponses(outputs, responseLength);
    std::vector<std::vector<float>> reversed;
    for (const auto& response : responses)
        for (int channel = 0; channel < channels; ++channel)
        {
            const float* taps = response.getReadPointer(channel);
            reversed.emplace_back(taps, taps + responseLength);
            std::reverse(reversed.back().begin(), reversed.back().end());
        }

    const Signal input = makeInput(blockSize);
    const int span = responseLength - 1 + blockSize;
    std::vector<std::vector<float>> windows(channels, std::vector<float>(static_cast<std::size_t>(span)));
    std::vector<std::vector<float>> results(reversed.size(),
                                            std::vector<float>(static_cast<std::size_t>(blockSize)));

    for (auto _ : state)
    {
        for (int channel = 0; channel < channels; ++channel)
        {
            auto& window = windows[static_cast<std::size_t>(channel)];
            std::copy(window.end() - (responseLength - 1), window.end(), window.begin());
            std::copy(input.getReadPointer(channel), input.getReadPointer(channel) + blockSize,
                      window.begin() + (responseLength - 1));
            for (int output = 0; output < outputs; ++output)
            {
                const std::size_t row = static_cast<std::size_t>(output * channels + channel);
                const float* taps = reversed[row].data();
                float* y = results[row].data();
                std::fill(y, y + blockSize, 0.0f);
                for (int k = 0; k < responseLength; ++k)
                {
                    const float tap = taps[k];
                    const float* x = window.data() + k;
                    for (int j = 0; j < blockSize; ++j)
                        y[j] += tap * x[j];
                }
            }
        }
        benchmark::DoNotOptimize(results.front().data());
    }
    reportBlocks(state, blockSize, 1.0, 0);
}

/** One FFTW forward and inverse real transform of twice the block size (2n). */
void fftwPairFloor(benchmark::State& state)
{
    const int size = 2 * static_cast<int>(state.range(1));
    float* samples = fftwf_alloc_real(static_cast<std::size_t>(size));
    fftwf_complex* bins = fftwf_alloc_complex(static_cast<std::size_t>(size / 2 + 1));
    std::fill(samples, samples + size, 0.5f);
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(size, samples, bins, FFTW_ESTIMATE);
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d(size, bins, samples, FFTW_ESTIMATE);
    for (auto _ : state)
    {
        fftwf_execute(forward);
        fftwf_execute(inverse);
        benchmark::ClobberMemory();
    }
    reportBlocks(state, size / 2, 1.0, 0);
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(samples);
    fftwf_free(bins);
}

const std::vector<std::vector<int64_t>> chorusSizes = {{4, 6}, {32, 64, 100, 512, 4096}};

BENCHMARK(firBankChorus)->ArgsProduct(chorusSizes);
BENCHMARK(firBankAlternating)->Args({512, 100})->Args({512, 1024});
BENCHMARK(directBank)->ArgsProduct(chorusSizes);
BENCHMARK(fftwPairFloor)->ArgsProduct({{1}, {64, 512, 4096}});
BENCHMARK(interpolationFilter)->ArgsProduct({{1}, {128, 1024, 8192}});

} // namespace
