/*
 * Does arithmetic, range copies and per-channel statistics on multi-channel float rows, leaving
 * the sample loops to the kernels. Ranges and operands are checked before anything is written;
 * then a kernel runs once per channel, and throwIfError turns a failed status into an exception.
 * The operators that make a new signal from two share combine, and the statistics share
 * perChannel. Code that writes through data in an existing signal calls makeUnique first, because
 * other handles may share the storage.
 */
#include "engine/dsp/Signal.h"

#include "engine/dsp/SignalKernels.h"

#include <cmath>
#include <stdexcept>

namespace velk::audio
{

Signal::Signal(int channelCount, int sampleCount, double value)
    : BasicSignal<float>(channelCount, sampleCount)
{
    if (isEmpty())
        return;
    for (int channel = 0; channel < channels; ++channel)
        throwIfError(kernels::set(static_cast<float>(value), data->getRow(channel), length));
}

void Signal::fill(float value, int from, int to)
{
    // The sentinel is resolved before any check, so with length 64, from = 10 and to = -1 set
    // samples 10 to 63.
    if (to == -1)
        to = length;
    // This comes before the range check, so an empty or reversed range returns quietly even when
    // its ends lie outside the signal.
    if (to - from <= 0 || channels <= 0)
        return;
    if (from < 0 || to > length)
        throw std::out_of_range("Signal::fill: range outside the signal");
    for (int channel = 0; channel < channels; ++channel)
        throwIfError(kernels::set(value, getWritePointer(channel) + from, to - from));
}

void Signal::copyFrom(int offset, const Signal& source)
{
    copyFrom(offset, source, 0, source.length);
}

void Signal::copyFrom(int offset, const Signal& source, int from, int to)
{
    const int count = to - from;
    if (count <= 0 || channels <= 0)
        return;
    if (from < 0 || to > source.length || source.channels < channels || source.isEmpty())
        throw std::out_of_range("Signal::copyFrom: source range outside the source");
    // Comparing with length - count avoids overflow in offset + count. With length 100 and count
    // 30, offset 70 passes and 71 throws; a count above the length makes the limit negative, so no
    // offset passes.
    if (offset < 0 || offset > length - count)
        throw std::out_of_range("Signal::copyFrom: destination range outside the signal");

    // Detaching only after both checks means a rejected call leaves this signal and its sharing as
    // they were.
    makeUnique();
    // Read rows only now: when source is this very handle they are the unique rows, and the
    // copy kernel allows the overlap.
    for (int channel = 0; channel < channels; ++channel)
        throwIfError(
            kernels::copy(source.getReadPointer(channel) + from, data->getRow(channel) + offset, count));
}

Signal Signal::takeFirst(int count) const
{
    if (count < 0 || count > length)
        throw std::out_of_range("Signal::takeFirst: count outside the signal");
    Signal result(channels, count);
    if (result.isEmpty())
        return result;
    for (int channel = 0; channel < channels; ++channel)
        throwIfError(kernels::copy(getReadPointer(channel), result.data->getRow(channel), count));
    return result;
}

Signal Signal::toChannels(int count) const
{
    if (count <= 0)
        return Signal(0, length);
    // Tested before the count of 1, so a source without storage gives a new silent signal there
    // too, not a handle with nothing behind it.
    if (isEmpty() || channels <= 0)
        return Signal(count, length, 0.0);
    if (count == 1)
    {
        // Copies the handle, not the samples, and narrows the channel count of that copy alone;
        // this signal keeps its own channels.
        Signal firstChannel(*this);
        firstChannel.channels = 1;
        return firstChannel;
    }
    Signal result(count, length);
    for (int channel = 0; channel < count; ++channel)
        throwIfError(kernels::copy(getReadPointer(0), result.data->getRow(channel), length));
    return result;
}

// Operands may be larger than this signal, and the surplus is ignored: 2 channels of 100 samples
// accept 4 channels of 200. When this signal has no channels or samples there is nothing to read,
// so any operand passes.
void Signal::checkOperand(const Signal& other) const
{
    if (channels <= 0 || length <= 0)
        return;
    if (other.isEmpty() || other.channels < channels || other.length < length)
        throw std::invalid_argument("Signal: operand has fewer channels or samples");
}

// Runs a two-input kernel over matching rows into a new signal of this signal's shape. The operand
// is checked before the result is allocated, and neither input is written.
template <typename Kernel>
Signal Signal::combine(const Signal& other, Kernel kernel) const
{
    checkOperand(other);
    Signal result(channels, length);
    if (result.isEmpty())
        return result;
    for (int channel = 0; channel < channels; ++channel)
        throwIfError(kernel(getReadPointer(channel), other.getReadPointer(channel),
                            result.data->getRow(channel), length));
    return result;
}

Signal Signal::operator+(const Signal& other) const
{
    return combine(other,
                   [](const float* a, const float* b, float* d, int n) { return kernels::add(a, b, d, n); });
}

Signal Signal::operator-(const Signal& other) const
{
    return combine(other, [](const float* a, const float* b, float* d, int n)
                   { return kernels::subtract(a, b, d, n); });
}

Signal Signal::operator*(const Signal& other) const
{
    return combine(other, [](const float* a, const float* b, float* d, int n)
                   { return kernels::multiply(a, b, d, n); });
}

Signal Signal::operator/(const Signal& other) const
{
    return combine(other, [](const float* a, const float* b, float* d, int n)
                   { return kernels::divide(a, b, d, n); });
}

Signal& Signal::operator+=(const Signal& other)
{
    // Lets a sum start from an empty signal: the first addition only shares other's samples, and
    // the next one reaches makeUnique below, so other is not altered by the accumulation.
    if (isEmpty())
    {
        *this = other;
        return *this;
    }
    checkOperand(other);
    if (channels <= 0)
        return *this;
    // Must precede the row pointers below. If other is this same object, its rows are then the
    // unique ones too, and each sample is simply added to itself.
    makeUnique();
    for (int channel = 0; channel < channels; ++channel)
        throwIfError(kernels::add(data->getRow(channel), other.getReadPointer(channel), data->getRow(channel),
                                  length));
    return *this;
}

Signal& Signal::operator*=(const Signal& other)
{
    // Unlike addition, an empty signal stays empty here, and the operand is not even checked.
    if (isEmpty() || channels <= 0)
        return *this;
    checkOperand(other);
    makeUnique();
    for (int channel = 0; channel < channels; ++channel)
        throwIfError(kernels::multiply(data->getRow(channel), other.getReadPointer(channel),
                                       data->getRow(channel), length));
    return *this;
}

Signal& Signal::operator*=(float k)
{
    if (isEmpty() || channels <= 0)
        return *this;
    makeUnique();
    for (int channel = 0; channel < channels; ++channel)
        throwIfError(kernels::multiplyConstant(data->getRow(channel), k, data->getRow(channel), length));
    return *this;
}

Signal Signal::operator*(float k) const
{
    Signal result(channels, length);
    if (result.isEmpty())
        return result;
    for (int channel = 0; channel < channels; ++channel)
        throwIfError(
            kernels::multiplyConstant(getReadPointer(channel), k, result.data->getRow(channel), length));
    return result;
}

Signal Signal::operator+(float k) const
{
    Signal result(channels, length);
    if (result.isEmpty())
        return result;
    for (int channel = 0; channel < channels; ++channel)
        throwIfError(kernels::addConstant(getReadPointer(channel), k, result.data->getRow(channel), length));
    return result;
}

// Calls the kernel with a row, its length and a reference to that channel's entry in the result,
// which the kernel fills.
template <typename Kernel>
std::vector<float> Signal::perChannel(Kernel kernel) const
{
    // Sized and zeroed before the empty test, so an empty signal still returns one 0 per channel.
    // A negative channel count is clamped, as the cast would turn it into a huge size.
    std::vector<float> result(static_cast<std::size_t>(channels > 0 ? channels : 0), 0.0f);
    if (isEmpty())
        return result;
    for (int channel = 0; channel < channels; ++channel)
        throwIfError(kernel(getReadPointer(channel), length, result[static_cast<std::size_t>(channel)]));
    return result;
}

std::vector<float> Signal::getMinimum() const
{
    return perChannel([](const float* row, int n, float& value) { return kernels::minimum(row, n, value); });
}

std::vector<float> Signal::getMaximum() const
{
    return perChannel([](const float* row, int n, float& value) { return kernels::maximum(row, n, value); });
}

std::vector<float> Signal::getRms() const
{
    // Dividing the L2 norm by sqrt(length) equals the root of the mean square: samples 3, 4, 0, 0
    // have norm 5 and root 2, giving 2.5. The root is the same for every channel, so it is taken
    // once.
    const float root = std::sqrt(static_cast<float>(length));
    return perChannel(
        [root](const float* row, int n, float& value)
        {
            float norm = 0.0f;
            const auto status = kernels::normL2(row, n, norm);
            value = norm / root;
            return status;
        });
}

} // namespace velk::audio
