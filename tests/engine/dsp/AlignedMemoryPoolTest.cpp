/*
 * Checks the pool that hands out memory in power-of-two size classes, and the allocator that lets
 * standard containers draw from it. The pool is one instance shared by the whole process, so its
 * counters carry over between tests, and the tests compare readings taken before and after an
 * operation instead of absolute numbers. The last test passes blocks between two threads to show
 * that their contents survive.
 */
#include "engine/dsp/AlignedMemoryPool.h"
#include "engine/dsp/PoolAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <thread>
#include <vector>

namespace
{

using velk::audio::AlignedMemoryPool;
using velk::audio::PoolAllocator;

TEST(AlignedMemoryPool, SizeClassesArePowersOfTwoFrom64Bytes)
{
    struct Case
    {
        std::size_t bytes;
        std::size_t block;
    };
    // Requests are rounded up to the next class, so 65 bytes take a 128-byte block. The largest
    // class is 2^30 bytes; one byte more is returned unrounded.
    const Case cases[] = {
        {0, 64},
        {1, 64},
        {64, 64},
        {65, 128},
        {4096, 4096},
        {4097, 8192},
        {std::size_t{1} << 30, std::size_t{1} << 30},
        {(std::size_t{1} << 30) + 1, (std::size_t{1} << 30) + 1}, // too large: not pooled
    };
    for (const auto& c : cases)
        EXPECT_EQ(AlignedMemoryPool::getBlockSize(c.bytes), c.block) << c.bytes;
}

TEST(AlignedMemoryPool, AFreedBlockServesTheNextRequestOfItsClass)
{
    auto& pool = AlignedMemoryPool::getInstance();
    void* first = pool.allocate(3000);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(first) % AlignedMemoryPool::alignment, 0u);
    std::memset(first, 1, 3000);
    // Freed with the size it was requested with, since the pool is given the size again to find
    // the class: 3000 bytes belong to the 4096-byte class.
    pool.deallocate(first, 3000);

    const auto before = pool.getStatistics();
    void* second = pool.allocate(4096); // same class as 3000 bytes
    const auto after = pool.getStatistics();
    // Getting the same address back, with no new system allocation, shows that the freed block was
    // reused.
    EXPECT_EQ(second, first);
    EXPECT_EQ(after.systemAllocations, before.systemAllocations);
    EXPECT_EQ(after.requests, before.requests + 1);
    std::memset(second, 2, 4096); // the whole class capacity is usable
    pool.deallocate(second, 4096);
}

TEST(AlignedMemoryPool, ControlBlocksAndListNodesComeFromThePool)
{
    auto& pool = AlignedMemoryPool::getInstance();
    // Warm the classes, then the same pattern must not reach the system again.
    const auto cycle = []
    {
        auto shared = std::allocate_shared<std::vector<int>>(PoolAllocator<std::vector<int>>(), 3, 1);
        std::list<int, PoolAllocator<int>> list{1, 2, 3};
        return shared->size() + list.size();
    };
    EXPECT_EQ(cycle(), 6u);
    const auto before = pool.getStatistics();
    EXPECT_EQ(cycle(), 6u);
    const auto after = pool.getStatistics();
    EXPECT_EQ(after.systemAllocations, before.systemAllocations);
    // One request for the shared object together with its control block and three for the list
    // nodes. The vector's own int buffer comes from the standard allocator and is not counted.
    EXPECT_EQ(after.requests - before.requests, 4u);
    EXPECT_EQ(after.releases - before.releases, 4u);
}

TEST(AlignedMemoryPool, BlocksAllocatedOnOneThreadAndFreedOnAnotherStayIntact)
{
    // A producer allocates and fills blocks, a consumer checks and frees them, as the audio and
    // message threads do; a block handed out twice or linked wrongly shows as a wrong pattern.
    auto& pool = AlignedMemoryPool::getInstance();
    constexpr int blockCount = 20000;
    constexpr std::size_t sizes[] = {64, 200, 1000, 5000};
    // One slot per block. Null means not yet delivered, so the consumer waits on a slot until the
    // producer fills it.
    std::vector<std::atomic<std::uint8_t*>> handoff(blockCount);
    for (auto& slot : handoff)
        slot.store(nullptr);
    std::atomic<int> corrupted{0};

    std::thread consumer(
        [&]
        {
            for (int i = 0; i < blockCount; ++i)
            {
                std::uint8_t* block = nullptr;
                // The acquire load pairs with the producer's release store, so the fill pattern is
                // visible before the bytes are checked.
                while ((block = handoff[static_cast<std::size_t>(i)].load(std::memory_order_acquire)) ==
                       nullptr)
                    std::this_thread::yield();
                // Both threads derive the size from the index, so it need not be passed along:
                // block 5 has 200 bytes on either side.
                const std::size_t size = sizes[i % 4];
                // The pattern is the low byte of the index: block 300 is filled with 44, since 300
                // - 256 = 44.
                for (std::size_t j = 0; j < size; ++j)
                    if (block[j] != static_cast<std::uint8_t>(i))
                    {
                        ++corrupted;
                        break;
                    }
                pool.deallocate(block, size);
            }
        });
    for (int i = 0; i < blockCount; ++i)
    {
        const std::size_t size = sizes[i % 4];
        auto* block = static_cast<std::uint8_t*>(pool.allocate(size));
        std::memset(block, static_cast<std::uint8_t>(i), size);
        handoff[static_cast<std::size_t>(i)].store(block, std::memory_order_release);
    }
    // Waits until the last block has been checked and freed, so the count read next is final.
    consumer.join();
    EXPECT_EQ(corrupted.load(), 0);
}

} // namespace
