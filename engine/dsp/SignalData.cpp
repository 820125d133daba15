/*
 * Manages the memory block behind a signal, from shape check to release. The constructor turns the
 * length into a padded stride, and getByteCount derives the block size from channels and stride
 * for both allocation and release. The row table is built separately, on first request.
 */
#include "engine/dsp/SignalData.h"

#include "engine/dsp/SignalKernels.h"

#include <limits>
#include <new>
#include <stdexcept>

namespace velk::audio
{

// Rounds up in 64 bits so the addition cannot overflow an int. For floats the multiple is 16:
// length 17 gives (17 + 15) / 16 * 16 = 32, and length 0 stays 0.
template <typename T>
int SignalData<T>::getStrideFor(int length)
{
    constexpr int64_t multiple = alignment / static_cast<int>(sizeof(T));
    static_assert(alignment % sizeof(T) == 0, "rows must stay aligned");
    const int64_t rounded = (static_cast<int64_t>(length) + multiple - 1) / multiple * multiple;
    if (rounded > std::numeric_limits<int>::max())
        throw std::bad_alloc();
    return static_cast<int>(rounded);
}

template <typename T>
SignalData<T>::SignalData(int channelCount, int sampleCount)
    : length(sampleCount)
    , channels(channelCount)
{
    if (channelCount < 0 || sampleCount < 0)
        throw std::invalid_argument("SignalData: negative channel count or length");
    // Must precede getByteCount, which multiplies by stride.
    stride = getStrideFor(sampleCount);
    if (getByteCount() > 0)
        samples = static_cast<T*>(kernels::allocateAligned(getByteCount()));
}

template <typename T>
SignalData<T>::~SignalData()
{
    kernels::freeAligned(samples, getByteCount());
}

template <typename T>
std::size_t SignalData<T>::getByteCount() const noexcept
{
    return static_cast<std::size_t>(channels) * static_cast<std::size_t>(stride) * sizeof(T);
}

template <typename T>
T* const* SignalData<T>::getRowTable()
{
    if (rows.empty() && channels > 0)
    {
        rows.reserve(static_cast<std::size_t>(channels));
        for (int channel = 0; channel < channels; ++channel)
            rows.push_back(getRow(channel));
    }
    return rows.empty() ? nullptr : rows.data();
}

template class SignalData<float>;
template class SignalData<double>;
template class SignalData<std::complex<float>>;

} // namespace velk::audio
