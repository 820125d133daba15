/*
 * Serves aligned memory blocks from per-size free lists and falls back on the system allocator
 * when a list is empty or the request is too large to pool. allocate and deallocate both turn the
 * byte count into a class index, then pop or push one block under that class's lock. The list link
 * lives inside the free block itself, so caching needs no extra memory. Blocks carry no size
 * header: deallocate finds the list from the caller's byte count alone, which must therefore fall
 * in the same class as the one passed to allocate.
 */
#include "engine/dsp/AlignedMemoryPool.h"

#include <new>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VELK_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define VELK_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define VELK_POISON(address, size) ((void)(address), (void)(size))
#define VELK_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELK_SPIN_PAUSE() _mm_pause()
#else
#define VELK_SPIN_PAUSE() ((void)0)
#endif

namespace velk::audio
{

namespace
{
void* allocateFromSystem(std::size_t bytes)
{
    return ::operator new (bytes, std::align_val_t{AlignedMemoryPool::alignment});
}

void freeToSystem(void* block) noexcept
{
    ::operator delete (block, std::align_val_t{AlignedMemoryPool::alignment});
}
} // namespace

void AlignedMemoryPool::SizeClass::lock() noexcept
{
    // The acquire pairs with the release in unlock, so the new holder sees the head and links the
    // previous one wrote. Waiting on plain loads keeps the cache line shared until the lock looks
    // free; only then is the exchange retried.
    for (int spins = 0; locked.exchange(true, std::memory_order_acquire); ++spins)
    {
        while (locked.load(std::memory_order_relaxed))
        {
            if (spins++ < 64)
                VELK_SPIN_PAUSE();
            else
                std::this_thread::yield();
        }
    }
}

AlignedMemoryPool& AlignedMemoryPool::getInstance()
{
    // Deliberately never destroyed: blocks may still be returned during static destruction.
    static AlignedMemoryPool* const instance = new AlignedMemoryPool;
    return *instance;
}

int AlignedMemoryPool::getClassIndex(std::size_t bytes) noexcept
{
    if (bytes > largestPooledBlock)
        return -1;
    // Also keeps 0 and 1 away from the bit count below: bytes - 1 would wrap for 0, and
    // __builtin_clzll is undefined for the 0 that 1 gives.
    if (bytes <= smallestBlock)
        return 0;
    // ceil(log2(bytes)) - log2(64)
    const int bits = 64 - __builtin_clzll(static_cast<unsigned long long>(bytes - 1));
    // 128 bytes: 127 needs 7 bits, index 1, a 128-byte block. 129 bytes: 128 needs 8 bits, index
    // 2, a 256-byte block.
    return bits - 6;
}

std::size_t AlignedMemoryPool::getBlockSize(std::size_t bytes) noexcept
{
    const int index = getClassIndex(bytes);
    return index < 0 ? bytes : smallestBlock << index;
}

namespace
{
void increment(std::atomic<uint64_t>& counter) noexcept
{
    counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}
} // namespace

void* AlignedMemoryPool::allocate(std::size_t bytes)
{
    const int index = getClassIndex(bytes);
    if (index < 0)
    {
        // No class lock is held on this path, so the shared counters need a real atomic add.
        unpooledRequests.fetch_add(1, std::memory_order_relaxed);
        systemAllocations.fetch_add(1, std::memory_order_relaxed);
        return allocateFromSystem(bytes);
    }

    const std::size_t size = smallestBlock << index;
    SizeClass& sizeClass = classes[static_cast<std::size_t>(index)];
    sizeClass.lock();
    FreeBlock* block = sizeClass.head;
    if (block != nullptr)
        sizeClass.head = block->next;
    increment(sizeClass.requests);
    sizeClass.unlock();

    if (block != nullptr)
    {
        VELK_UNPOISON(block, size);
        return block;
    }
    systemAllocations.fetch_add(1, std::memory_order_relaxed);
    // Takes the full class size, not bytes, because the block may later serve a larger request of
    // the same class.
    return allocateFromSystem(size);
}

void AlignedMemoryPool::deallocate(void* block, std::size_t bytes) noexcept
{
    if (block == nullptr)
        return;
    const int index = getClassIndex(bytes);
    if (index < 0)
    {
        unpooledReleases.fetch_add(1, std::memory_order_relaxed);
        systemDeallocations.fetch_add(1, std::memory_order_relaxed);
        freeToSystem(block);
        return;
    }

    // The link stays readable: leak checking ignores pointers stored in poisoned memory.
    const std::size_t size = smallestBlock << index;
    auto* freeBlock = static_cast<FreeBlock*>(block);
    // Must come before the block is linked: afterwards another thread could already own it, and
    // its live memory would be poisoned.
    VELK_POISON(static_cast<char*>(block) + sizeof(FreeBlock), size - sizeof(FreeBlock));

    SizeClass& sizeClass = classes[static_cast<std::size_t>(index)];
    sizeClass.lock();
    freeBlock->next = sizeClass.head;
    sizeClass.head = freeBlock;
    increment(sizeClass.releases);
    sizeClass.unlock();
}

AlignedMemoryPool::Statistics AlignedMemoryPool::getStatistics() const noexcept
{
    Statistics statistics;
    statistics.requests = unpooledRequests.load(std::memory_order_relaxed);
    statistics.releases = unpooledReleases.load(std::memory_order_relaxed);
    for (const auto& sizeClass : classes)
    {
        statistics.requests += sizeClass.requests.load(std::memory_order_relaxed);
        statistics.releases += sizeClass.releases.load(std::memory_order_relaxed);
    }
    statistics.systemAllocations = systemAllocations.load(std::memory_order_relaxed);
    statistics.systemDeallocations = systemDeallocations.load(std::memory_order_relaxed);
    return statistics;
}

} // namespace velk::audio
