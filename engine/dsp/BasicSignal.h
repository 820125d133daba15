#pragma once

#include "engine/dsp/SignalData.h"

#include <complex>
#include <memory>

namespace velk::audio
{

/** The value handle that Signal, DoubleSignal and ComplexSignal share: a shape (channels, length)
    and a std::shared_ptr to the SignalData holding the samples, which may be larger than the
    shape but never smaller. Copying or assigning a handle shares the samples; every writing
    operation first makes them unique (copy on write), so a block that another handle or a queue
    shares is never changed through this one. A shape without samples (0 channels or 0 length) is
    valid and holds no storage. A handle is not thread-safe; handles on different threads may
    share storage as long as none writes while another reads. */
template <typename T>
class BasicSignal
{
public:
    using SampleType = T;
    using Data = SignalData<T>;

    /** 0 channels, 0 length, no storage. */
    BasicSignal() noexcept = default;

    /** New storage of that shape, contents undefined; no storage when the shape is empty. Throws
        std::invalid_argument for a negative shape. Allocates (from the pool). */
    BasicSignal(int channels, int length);

    int getNumChannels() const noexcept { return channels; }
    int getLength() const noexcept { return length; }

    /** The storage's row stride in elements; 0 without storage. */
    int getStride() const noexcept { return data ? data->getStride() : 0; }

    /** The shared storage (may be null). */
    const std::shared_ptr<Data>& getData() const noexcept { return data; }

    /** True when there is no storage or the length is 0 (the channel count is not tested). */
    bool isEmpty() const noexcept { return !data || length == 0; }

    /** Row of a channel < getNumChannels(), for reading. The handle must not be empty. */
    const T* getReadPointer(int channel) const noexcept { return data->getRow(channel); }

    /** Row of a channel < getNumChannels(), for writing: makes the storage unique first. The
        pointer stays valid until the handle changes its storage. */
    T* getWritePointer(int channel)
    {
        if (data.use_count() > 1)
            makeUnique();
        return data->getRow(channel);
    }

    /** The start of every storage row for writing (after makeUnique), null without storage. */
    T* const* getArrayOfWritePointers();

    /** When the storage is shared, replaces it by a private copy of the same shape and stride
        (all channels x stride elements are copied); otherwise does nothing. Allocates then. */
    void makeUnique();

    /** Sets the first length samples of every channel to 0. */
    void clear();

    /** Sets the shape. Allocates new storage of exactly that shape (contents undefined, old
        contents dropped) and returns true when there is none or it has fewer channels or a
        shorter length than asked; otherwise keeps it and returns false. Throws
        std::invalid_argument for a negative shape. */
    bool setSize(int channels, int length);

    /** Sets the shape for writing every sample anew: as setSize when nobody else shares the
        storage; storage another handle shares is left to it and new storage is taken instead, so
        that the next write copies nothing. Contents undefined. Allocates (from the pool) when it
        takes new storage. */
    void setSizeForOverwrite(int channels, int length);

protected:
    int channels = 0;
    int length = 0;
    std::shared_ptr<Data> data;
};

extern template class BasicSignal<float>;
extern template class BasicSignal<double>;
extern template class BasicSignal<std::complex<float>>;

} // namespace velk::audio
