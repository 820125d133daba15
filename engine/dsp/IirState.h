#pragma once

#include "engine/dsp/KernelStatus.h"

#include <vector>

namespace velk::audio::kernels
{

/** One IIR filter of any order N in transposed direct form II, in double precision.

    The taps are normalised by a0 (b'k = bk / a0, a'k = ak / a0). Each input sample x gives
        y = b'0 x + d[0],
        d[i] = b'(i+1) x - a'(i+1) y + d[i+1]  for i = 0..N-1, where d[N] = 0.
    The delay line d[0..N-1] thus holds what the past inputs and outputs still contribute to the
    coming outputs: after the samples x[n], y[n],
        d[i] = sum over k = i+1..N of (b'k x[n+i+1-k] - a'k y[n+i+1-k]),
    so d[0] is the part of the next output that does not depend on the next input. getDelayLine
    reads these values and init takes them, in the same order; reading the delay line and
    initialising new taps with it continues the filter without a break, each past sample keeping
    the taps that were in force when it was filtered.

    A default state is the order-0 filter y = x. Copyable; filter is audio-thread safe and
    allocates nothing. */
class IirState
{
public:
    IirState();

    /** Loads the taps b0..bN and a0..aN (order + 1 each) and the delay line (order values, or
        null for zeros). Errors leave the state unchanged: iirOrder for a negative order,
        nullPointer when a tap row is missing, iirZeroDenominator when a0 is 0. Allocates only
        when the order is higher than every order this state held before. */
    KernelStatus init(const double* b, const double* a, int order, const double* delayLine);

    /** Writes the order values of the delay line; nothing for order 0 (destination may then be
        null). */
    KernelStatus getDelayLine(double* destination) const;

    /** Filters count samples; source may be the destination itself. */
    KernelStatus filter(const double* source, double* destination, int count);

    int getOrder() const noexcept { return order; }

private:
    int order = 0;
    std::vector<double> numerator;   // b'0..b'N
    std::vector<double> denominator; // a'0..a'N (a'0 = 1)
    std::vector<double> delay;       // d[0..N-1]
};

} // namespace velk::audio::kernels
