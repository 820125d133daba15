#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace velk::audio
{

/** A process-wide recycler of 64-byte aligned memory blocks.

    Requests are rounded up to a size class (a power of two from 64 bytes to 1 GiB); a freed block
    goes onto its class's free list and serves the next request of that class, so a steady stream
    of blocks of recurring sizes (audio blocks, their copies, queue nodes, shared-pointer control
    blocks) reaches the system allocator only until every class has enough blocks cached. Larger
    requests bypass the pool. Cached blocks stay with the pool for the life of the process.

    Thread safety: each size class has its own free list guarded by a spin lock that is held only
    to link or unlink one block (a few instructions, no allocation, no system call inside). A
    lock-free list was not chosen because a safe one needs either a double-width compare-and-swap
    or a tagged pointer against the ABA problem, and still races on reading the link of a block
    that another thread has just taken; the spin lock is simpler, plainly correct and, for a
    critical section this short, does not make the audio thread wait measurably when the message
    thread frees a block at the same moment. A waiter spins briefly and then yields, so a holder
    that was pre-empted inside the section can finish. The counters are kept per class and
    written inside the lock, so the fast path has no further atomic read-modify-write.

    Under AddressSanitizer a cached block is poisoned (all but its link), so a use after free is
    still reported. */
class AlignedMemoryPool
{
public:
    static constexpr std::size_t alignment = 64;
    static constexpr std::size_t smallestBlock = 64;
    static constexpr std::size_t largestPooledBlock = std::size_t{1} << 30;

    /** Counters since the process started (relaxed atomics; exact when read from one thread). */
    struct Statistics
    {
        uint64_t requests = 0;            // calls of allocate
        uint64_t systemAllocations = 0;   // requests that reached the system allocator
        uint64_t releases = 0;            // calls of deallocate with a block
        uint64_t systemDeallocations = 0; // blocks returned to the system (only unpooled sizes)
    };

    /** The one pool of the process. It is never destroyed, so blocks may be freed during static
        destruction. */
    static AlignedMemoryPool& getInstance();

    /** A block of at least bytes bytes (0 counts as 1), 64-byte aligned. Throws std::bad_alloc
        when the system has no memory. Audio-thread safe once the size class holds a free block;
        otherwise it allocates from the system. */
    void* allocate(std::size_t bytes);

    /** Returns a block from allocate; bytes must be the size it was requested with. Null is
        ignored. Audio-thread safe (never calls the system for pooled sizes). */
    void deallocate(void* block, std::size_t bytes) noexcept;

    /** The capacity of the block that a request of bytes gets (its size class), or bytes itself
        when it is too large to be pooled. */
    static std::size_t getBlockSize(std::size_t bytes) noexcept;

    Statistics getStatistics() const noexcept;

    AlignedMemoryPool(const AlignedMemoryPool&) = delete;
    AlignedMemoryPool& operator=(const AlignedMemoryPool&) = delete;

private:
    AlignedMemoryPool() = default;
    ~AlignedMemoryPool() = default;

    struct FreeBlock
    {
        FreeBlock* next;
    };

    // The counters are written only by the holder of the class's lock (a plain load and store,
    // no read-modify-write) and read by anyone.
    struct alignas(64) SizeClass
    {
        std::atomic<bool> locked{false};
        FreeBlock* head = nullptr;
        std::atomic<uint64_t> requests{0};
        std::atomic<uint64_t> releases{0};

        void lock() noexcept;
        void unlock() noexcept { locked.store(false, std::memory_order_release); }
    };

    static constexpr int numClasses = 25; // 64 << 24 == 1 GiB

    static int getClassIndex(std::size_t bytes) noexcept;

    std::array<SizeClass, numClasses> classes;
    std::atomic<uint64_t> unpooledRequests{0};
    std::atomic<uint64_t> unpooledReleases{0};
    std::atomic<uint64_t> systemAllocations{0};
    std::atomic<uint64_t> systemDeallocations{0};
};

} // namespace velk::audio
