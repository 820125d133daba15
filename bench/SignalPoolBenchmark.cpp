// Sample memory with and without the recycling pool: the time of one allocation and release, and
// the system allocations that a typical block routine makes per block.

#include "engine/dsp/AlignedMemoryPool.h"
#include "engine/dsp/Generators.h"
#include "engine/dsp/Signal.h"
#include "engine/dsp/SignalFifo.h"

#include "support/SystemAllocationCounter.h"

#include <benchmark/benchmark.h>

namespace
{

using namespace velk::audio;

constexpr std::align_val_t alignment{64};

void PoolAllocateAndFree(benchmark::State& state)
{
    const auto bytes = static_cast<std::size_t>(state.range(0));
    auto& pool = AlignedMemoryPool::getInstance();
    for (auto _ : state)
    {
        void* block = pool.allocate(bytes);
        benchmark::DoNotOptimize(block);
        pool.deallocate(block, bytes);
    }
}
BENCHMARK(PoolAllocateAndFree)->Arg(64)->Arg(4096)->Arg(65536)->Arg(1 << 20);
BENCHMARK(PoolAllocateAndFree)->Arg(4096)->Threads(2)->Threads(4);

void AlignedNewAndDelete(benchmark::State& state)
{
    const auto bytes = static_cast<std::size_t>(state.range(0));
    for (auto _ : state)
    {
        void* block = ::operator new(bytes, alignment);
        benchmark::DoNotOptimize(block);
        ::operator delete(block, alignment);
    }
}
BENCHMARK(AlignedNewAndDelete)->Arg(64)->Arg(4096)->Arg(65536)->Arg(1 << 20);
BENCHMARK(AlignedNewAndDelete)->Arg(4096)->Threads(2)->Threads(4);

// Many blocks alive at once, released in allocation order (a queue draining), which defeats a
// simple last-in-first-out cache less than a single allocate/free pair does.
template <bool pooled>
void QueueOfBlocks(benchmark::State& state)
{
    constexpr int live = 64;
    const auto bytes = static_cast<std::size_t>(state.range(0));
    void* blocks[live] = {};
    auto& pool = AlignedMemoryPool::getInstance();
    for (auto _ : state)
    {
        for (auto& block : blocks)
            block = pooled ? pool.allocate(bytes) : ::operator new(bytes, alignment);
        benchmark::DoNotOptimize(blocks);
        for (auto* block : blocks)
            if (pooled)
                pool.deallocate(block, bytes);
            else
                ::operator delete(block, alignment);
    }
    state.SetItemsProcessed(state.iterations() * live);
}
BENCHMARK_TEMPLATE(QueueOfBlocks, true)->Arg(4096)->Arg(65536);
BENCHMARK_TEMPLATE(QueueOfBlocks, false)->Arg(4096)->Arg(65536);

// A block routine shaped like the chorus's: copy the host input into a signal, hand a shared
// copy to an analyser queue, delay the signal through a queue, apply a changing gain ramp and a
// constant gain (copy on write), add dry and wet, and let the analyser drain its queue. Reports
// per block the pool requests (each a system allocation without the pool) and the system
// allocations actually made, which must be 0 once the pool is warm.
void BlockRoutine(benchmark::State& state)
{
    const int blockSize = static_cast<int>(state.range(0));
    constexpr int channels = 2;
    SignalFifo delayLine;
    SignalFifo analyserQueue;
    delayLine.push(Signal(channels, 300, 0.0));
    float gain = 0.5f;

    const auto runBlock = [&]
    {
        Signal input(channels, blockSize, 0.25);
        analyserQueue.push(input);
        delayLine.push(input);
        Signal wet = delayLine.pop(blockSize);
        const Signal ramp = makeRamp(channels, blockSize, gain, gain + 0.01f);
        gain = gain > 1.0f ? 0.5f : gain + 0.01f;
        wet *= ramp;
        Signal dry = input;
        dry *= 0.7f;
        const Signal output = dry + wet;
        analyserQueue.push(output);
        if (analyserQueue.getAvailable() > 4 * blockSize)
            analyserQueue.skip(static_cast<int>(analyserQueue.getAvailable()));
        benchmark::DoNotOptimize(output.getReadPointer(0));
    };

    for (int i = 0; i < 16; ++i)
        runBlock(); // warm the pool's size classes

    auto& pool = AlignedMemoryPool::getInstance();
    const auto poolBefore = pool.getStatistics();
    const uint64_t heapBefore = choralis::support::getSystemAllocations();
    for (auto _ : state)
        runBlock();
    const auto poolAfter = pool.getStatistics();
    const auto blocks = static_cast<double>(state.iterations());
    state.counters["pool_requests_per_block"] =
        static_cast<double>(poolAfter.requests - poolBefore.requests) / blocks;
    state.counters["system_allocations_per_block"] =
        static_cast<double>(choralis::support::getSystemAllocations() - heapBefore) / blocks;
}
BENCHMARK(BlockRoutine)->Arg(64)->Arg(512)->Arg(4096);

} // namespace
