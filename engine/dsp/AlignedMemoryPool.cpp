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
    int index = 0;
    std::size_t size = smallestBlock;
    while (size < bytes)
    {
        size <<= 1;
        ++index;
    }
    return index;
}

std::size_t AlignedMemoryPool::getBlockSize(std::size_t bytes) noexcept
{
    const int index = getClassIndex(bytes == 0 ? 1 : bytes);
    return index < 0 ? bytes : smallestBlock << index;
}

void* AlignedMemoryPool::allocate(std::size_t bytes)
{
    requests.fetch_add(1, std::memory_order_relaxed);
    const std::size_t size = getBlockSize(bytes);
    const int index = getClassIndex(size);

    if (index >= 0)
    {
        SizeClass& sizeClass = classes[static_cast<std::size_t>(index)];
        sizeClass.lock();
        FreeBlock* block = sizeClass.head;
        if (block != nullptr)
            sizeClass.head = block->next;
        sizeClass.unlock();

        if (block != nullptr)
        {
            VELK_UNPOISON(block, size);
            return block;
        }
    }

    systemAllocations.fetch_add(1, std::memory_order_relaxed);
    return allocateFromSystem(size);
}

void AlignedMemoryPool::deallocate(void* block, std::size_t bytes) noexcept
{
    if (block == nullptr)
        return;
    releases.fetch_add(1, std::memory_order_relaxed);
    const std::size_t size = getBlockSize(bytes);
    const int index = getClassIndex(size);

    if (index < 0)
    {
        systemDeallocations.fetch_add(1, std::memory_order_relaxed);
        freeToSystem(block);
        return;
    }

    // The link stays readable: leak checking ignores pointers stored in poisoned memory.
    auto* freeBlock = static_cast<FreeBlock*>(block);
    VELK_POISON(static_cast<char*>(block) + sizeof(FreeBlock), size - sizeof(FreeBlock));

    SizeClass& sizeClass = classes[static_cast<std::size_t>(index)];
    sizeClass.lock();
    freeBlock->next = sizeClass.head;
    sizeClass.head = freeBlock;
    sizeClass.unlock();
}

AlignedMemoryPool::Statistics AlignedMemoryPool::getStatistics() const noexcept
{
    Statistics statistics;
    statistics.requests = requests.load(std::memory_order_relaxed);
    statistics.systemAllocations = systemAllocations.load(std::memory_order_relaxed);
    statistics.releases = releases.load(std::memory_order_relaxed);
    statistics.systemDeallocations = systemDeallocations.load(std::memory_order_relaxed);
    return statistics;
}

} // namespace velk::audio
