#pragma once

// Counts the program's calls of the system allocator, for the benchmarks and the tests that show
// that steady-state processing takes no new memory. Include it in exactly one translation unit of
// the program: it replaces the allocator's entry points.
//
// Without sanitizers the C library's allocator is replaced (malloc and friends, which operator new,
// the standard containers and FFTW all use). Sanitizers bring their own malloc, so there the C++
// allocation functions (every form of operator new and delete) are replaced instead and direct
// malloc calls go uncounted (isCountingSystemAllocations is false).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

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

/** True when every call of the C library's allocator is counted, false when only operator new is. */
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
#else
namespace choralis::support
{

/** A counted block from the sanitizer's malloc; null when there is no memory. */
inline void* countedAllocation(std::size_t size, std::size_t alignment = 0) noexcept
{
    countSystemAllocation();
    if (size == 0)
        size = 1;
    if (alignment <= alignof(std::max_align_t))
        return std::malloc(size);
    void* block = nullptr;
    return posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

inline void* countedAllocationOrThrow(std::size_t size, std::size_t alignment = 0)
{
    if (void* block = countedAllocation(size, alignment))
        return block;
    throw std::bad_alloc();
}

} // namespace choralis::support

// Every form is replaced, so that each block goes back through free, the allocator it came from
// (which GCC cannot tell once it has inlined both sides).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    return choralis::support::countedAllocationOrThrow(size);
}
void* operator new[](std::size_t size)
{
    return choralis::support::countedAllocationOrThrow(size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return choralis::support::countedAllocationOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return choralis::support::countedAllocationOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return choralis::support::countedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return choralis::support::countedAllocation(size);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return choralis::support::countedAllocation(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return choralis::support::countedAllocation(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(block);
}
#pragma GCC diagnostic pop
#endif
