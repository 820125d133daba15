#pragma once

#include "engine/dsp/BasicSignal.h"

#include <vector>

namespace velk::audio
{

/** A block of multi-channel float audio (see BasicSignal for sharing and copy on write), with the
    element-wise arithmetic and per-channel statistics of the engine. Operations that produce a
    new signal allocate it (from the pool) with the shape of the signal they are called on; those
    that change it make it unique first. Operands must have at least this signal's channels and
    length; smaller ones throw std::invalid_argument. Kernel errors throw std::runtime_error. */
class Signal : public BasicSignal<float>
{
public:
    using BasicSignal<float>::BasicSignal;

    /** New storage of that shape with the first length samples of every channel set to value. */
    Signal(int channels, int length, double value);

    /** Sets samples from..to-1 of every channel to value; to = -1 means the length. Nothing
        happens when to <= from; otherwise a range outside 0..length throws std::out_of_range. */
    void fill(float value, int from, int to = -1);

    /** Copies each of source's rows (its whole length) into this signal's rows from offset on,
        for this signal's channels. Throws std::out_of_range when the rows do not fit or source
        has fewer channels. Copying from this signal itself is safe (overlapping rows). */
    void copyFrom(int offset, const Signal& source);

    /** The same for source samples from..to-1 (nothing when to <= from). */
    void copyFrom(int offset, const Signal& source, int from, int to);

    /** A new signal with this channel count holding the first count samples of each channel.
        Throws std::out_of_range when count is negative or above the length. */
    Signal takeFirst(int count) const;

    /** A signal of count channels, each holding channel 0: count = 1 gives a handle sharing this
        storage that shows channel 0 alone, count > 1 a new signal of copies, count <= 0 an empty
        signal of 0 channels. A source without storage gives silence. */
    Signal toChannels(int count) const;

    Signal operator+(const Signal& other) const;
    /** This minus other. */
    Signal operator-(const Signal& other) const;
    Signal operator*(const Signal& other) const;
    /** This divided by other; zero divisors give IEEE infinities or NaN, not an exception. */
    Signal operator/(const Signal& other) const;

    /** Adds other in place; an empty signal (isEmpty) takes other's shape and shares its
        samples instead. */
    Signal& operator+=(const Signal& other);
    Signal& operator*=(const Signal& other);
    Signal& operator*=(float k);
    Signal operator*(float k) const;
    Signal operator+(float k) const;

    /** Per channel: smallest sample, largest sample, and L2 norm / sqrt(length); one entry per
        channel, 0 for channels of an empty signal. Allocate the result vector. */
    std::vector<float> getMinimum() const;
    std::vector<float> getMaximum() const;
    std::vector<float> getRms() const;

private:
    void checkOperand(const Signal& other) const;
    template <typename Kernel>
    Signal combine(const Signal& other, Kernel kernel) const;
    template <typename Kernel>
    std::vector<float> perChannel(Kernel kernel) const;
};

} // namespace velk::audio
