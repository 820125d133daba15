#pragma once

// Counts the calls of the C library's allocator (malloc and friends, which operator new, the
// standard containers and FFTW all use) in a program. Include it in exactly one
// translation unit of the program: it replaces the allocator's entry points. Sanitizers bring
// their own allocator, so nothing is counted there (isCountingSystemAllocations is false).

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace choralis::support
{

inline std::atomic<uint64_t> systemAllocationCount{0};

/** Counting can be paused (e.g. around a benchmark's own set-up work inside the timed loop). */
inline std::atomic<bool> systemAllocationCounting{true};

inline void countSystemAllocation() noexcept
{
    if (systemAllocationCounting.load(std::memory_order_relaxed))
        systemAllocationCount.fetch_add(1, std::memory_order_relaxed);
}

/** The allocations counted so far. */
inline uint64_t getSystemAllocations() noexcept
{
    return systemAllocationCount.load(std::memory_order_relaxed);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool isCountingSystemAllocations = false;
#else
inline constexpr bool isCountingSystemAllocations = true;
#endif

} // namespace choralis::support

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C"
{
    void* __libc_malloc(std::size_t size);
    void* __libc_calloc(std::size_t count, std::size_t size);
    void* __libc_realloc(void* block, std::size_t size);
    void* __libc_memalign(std::size_t alignment, std::size_t size);
    void __libc_free(void* block);

    void* malloc(std::size_t size)
    {
        choralis::support::countSystemAllocation();
        return __libc_malloc(size);
    }

    void* calloc(std::size_t count, std::size_t size)
    {
        choralis::support::countSystemAllocation();
        return __libc_calloc(count, size);
    }

    void* realloc(void* block, std::size_t size)
    {
        choralis::support::countSystemAllocation();
        return __libc_realloc(block, size);
    }

    void* memalign(std::size_t alignment, std::size_t size)
    {
        choralis::support::countSystemAllocation();
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size)
    {
        choralis::support::countSystemAllocation();
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** block, std::size_t alignment, std::size_t size)
    {
        choralis::support::countSystemAllocation();
        *block = __libc_memalign(alignment, size);
        return *block == nullptr ? 12 : 0; // ENOMEM
    }

    void free(void* block)
    {
        __libc_free(block);
    }
}
#endif
