/*
 * Keeps the copy-on-write rules of the sample handles: getArrayOfWritePointers and clear call
 * makeUnique before they touch a row, while setSize only keeps or replaces the storage. Storage
 * that setSize keeps may therefore still be shared, and the next write is what separates it.
 */
#include "engine/dsp/BasicSignal.h"

#include "engine/dsp/SignalKernels.h"

#include <stdexcept>

namespace velk::audio
{

namespace
{
template <typename T>
std::shared_ptr<SignalData<T>> makeStorage(int channels, int length)
{
    if (channels < 0 || length < 0)
        throw std::invalid_argument("Signal: negative channel count or length");
    if (channels == 0 || length == 0)
        return {};
    return std::allocate_shared<SignalData<T>>(PoolAllocator<SignalData<T>>(), channels, length);
}
} // namespace

template <typename T>
BasicSignal<T>::BasicSignal(int channelCount, int sampleCount)
    : channels(channelCount)
    , length(sampleCount)
    , data(makeStorage<T>(channelCount, sampleCount))
{
}

template <typename T>
T* const* BasicSignal<T>::getArrayOfWritePointers()
{
    if (!data)
        return nullptr;
    makeUnique();
    return data->getRowTable();
}

template <typename T>
void BasicSignal<T>::makeUnique()
{
    if (!data || data.use_count() <= 1)
        return;
    auto copy = makeStorage<T>(data->getNumChannels(), data->getLength());
    // The storage's own shape counts, not the handle's: a 1 x 100 handle on 2 x 512 storage copies
    // both full rows. The new storage replaces the old only after the copy succeeded, so a throw
    // leaves the handle as it was.
    const auto bytes = static_cast<std::size_t>(data->getNumChannels()) *
                       static_cast<std::size_t>(data->getStride()) * sizeof(T);
    throwIfError(kernels::copyBytes(data->getSamples(), copy->getSamples(), bytes));
    data = std::move(copy);
}

template <typename T>
void BasicSignal<T>::clear()
{
    if (isEmpty() || channels <= 0)
        return;
    makeUnique();
    for (int channel = 0; channel < channels; ++channel)
        throwIfError(kernels::zero(data->getRow(channel), length));
}

template <typename T>
bool BasicSignal<T>::setSize(int channelCount, int sampleCount)
{
    if (channelCount < 0 || sampleCount < 0)
        throw std::invalid_argument("Signal: negative channel count or length");
    // Each dimension is tested alone: 2 x 512 storage serves 1 x 300 as it is, but 3 x 100
    // reallocates although it holds fewer samples.
    const bool reallocate = !data || data->getNumChannels() < channelCount || data->getLength() < sampleCount;
    if (reallocate)
        data = makeStorage<T>(channelCount, sampleCount);
    channels = channelCount;
    length = sampleCount;
    return reallocate;
}

template <typename T>
void BasicSignal<T>::setSizeForOverwrite(int channelCount, int sampleCount)
{
    // Without storage use_count is 0, which setSize handles by allocating.
    if (data.use_count() > 1)
        *this = BasicSignal(channelCount, sampleCount);
    else
        setSize(channelCount, sampleCount);
}

template class BasicSignal<float>;
template class BasicSignal<double>;
template class BasicSignal<std::complex<float>>;

} // namespace velk::audio
