#pragma once

#include "engine/dsp/PoolAllocator.h"

#include <complex>
#include <cstdint>
#include <vector>

namespace velk::audio
{

/** Sample storage of a signal: one row per channel in a single 64-byte aligned block from the
    recycling pool. The row stride is the length rounded up to a multiple of 16 floats, or of 8
    doubles or complex values, so that every row starts 64-byte aligned; the elements between the
    length and the stride are never read. A shape without samples (0 channels or 0 length) holds
    no block. Not copyable; signals share it through std::shared_ptr. Instantiated for float,
    double and std::complex<float>. */
template <typename T>
class SignalData
{
public:
    static constexpr int alignment = 64;

    /** Allocates channels x stride elements (contents undefined). Throws std::invalid_argument for
        a negative shape and std::bad_alloc when memory runs out. Allocates from the pool. */
    SignalData(int channels, int length);
    ~SignalData();

    SignalData(const SignalData&) = delete;
    SignalData& operator=(const SignalData&) = delete;

    /** The stride for a row of the given length. */
    static int getStrideFor(int length);

    int getLength() const noexcept { return length; }
    int getNumChannels() const noexcept { return channels; }
    int getStride() const noexcept { return stride; }
    int getAlignment() const noexcept { return alignment; }

    T* getSamples() noexcept { return samples; }
    const T* getSamples() const noexcept { return samples; }
    T* getRow(int channel) noexcept { return samples + static_cast<std::ptrdiff_t>(channel) * stride; }
    const T* getRow(int channel) const noexcept
    {
        return samples + static_cast<std::ptrdiff_t>(channel) * stride;
    }

    /** The start of every row, filled on first use (allocates then, from the pool); null when the
        storage has no channels. Not thread-safe: call it only on storage no one else shares. */
    T* const* getRowTable();

private:
    std::size_t getByteCount() const noexcept;

    int length = 0;
    int channels = 0;
    int stride = 0;
    T* samples = nullptr;
    std::vector<T*, PoolAllocator<T*>> rows;
};

extern template class SignalData<float>;
extern template class SignalData<double>;
extern template class SignalData<std::complex<float>>;

} // namespace velk::audio
