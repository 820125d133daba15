#pragma once

#include "engine/dsp/AlignedMemoryPool.h"

#include <cstddef>
#include <limits>
#include <new>

namespace velk::audio
{

/** A standard allocator that takes its memory from the AlignedMemoryPool, for the containers and
    shared-pointer control blocks of the audio path (std::allocate_shared, std::list nodes), so that
    they stop reaching the system allocator once the pool is warm. Stateless: all instances are
    equal. */
template <typename T>
class PoolAllocator
{
public:
    static_assert(alignof(T) <= AlignedMemoryPool::alignment, "over-aligned type");

    using value_type = T;

    PoolAllocator() noexcept = default;

    template <typename U>
    PoolAllocator(const PoolAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(AlignedMemoryPool::getInstance().allocate(count * sizeof(T)));
    }

    void deallocate(T* block, std::size_t count) noexcept
    {
        AlignedMemoryPool::getInstance().deallocate(block, count * sizeof(T));
    }

    template <typename U>
    bool operator==(const PoolAllocator<U>&) const noexcept
    {
        return true;
    }

    template <typename U>
    bool operator!=(const PoolAllocator<U>&) const noexcept
    {
        return false;
    }
};

} // namespace velk::audio
