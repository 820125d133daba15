/*
 * Runs a recursive filter sample by sample, keeping its memory between calls in a delay line.
 * Loading divides the taps by a0 and sets that line; filtering then takes a plain gain, a biquad
 * loop or a general loop by order. Both recursive loops leave the line up to date, so a signal cut
 * into blocks continues where the last block ended.
 */
#include "engine/dsp/IirState.h"

#include <cstddef>

namespace velk::audio::kernels
{

IirState::IirState()
    : numerator{1.0}
    , denominator{1.0}
{
}

KernelStatus IirState::init(const double* b, const double* a, int newOrder, const double* delayLine)
{
    if (newOrder < 0)
        return KernelStatus::iirOrder;
    if (b == nullptr || a == nullptr)
        return KernelStatus::nullPointer;
    // Last check before the first write, so a refusal leaves the old filter intact.
    if (a[0] == 0.0)
        return KernelStatus::iirZeroDenominator;

    const auto taps = static_cast<std::size_t>(newOrder) + 1;
    const double a0 = a[0];
    numerator.resize(taps);
    denominator.resize(taps);
    delay.resize(taps - 1);
    for (std::size_t k = 0; k < taps; ++k)
    {
        numerator[k] = b[k] / a0;
        denominator[k] = a[k] / a0;
    }
    for (std::size_t i = 0; i + 1 < taps; ++i)
        delay[i] = delayLine != nullptr ? delayLine[i] : 0.0;
    order = newOrder;
    return KernelStatus::ok;
}

KernelStatus IirState::getDelayLine(double* destination) const
{
    if (order == 0)
        return KernelStatus::ok;
    if (destination == nullptr)
        return KernelStatus::nullPointer;
    for (std::size_t i = 0; i < delay.size(); ++i)
        destination[i] = delay[i];
    return KernelStatus::ok;
}

KernelStatus IirState::filter(const double* source, double* destination, int count)
{
    if (source == nullptr || destination == nullptr)
        return KernelStatus::nullPointer;
    if (count <= 0)
        return KernelStatus::badCount;

    const double* const nb = numerator.data();
    const double* const na = denominator.data();
    if (order == 0)
    {
        for (int n = 0; n < count; ++n)
            destination[n] = nb[0] * source[n];
        return KernelStatus::ok;
    }

    double* const d = delay.data();
    const auto last = static_cast<std::size_t>(order) - 1;
    if (order == 2)
    {
        // The biquad, with its delay line in registers.
        double d0 = d[0];
        double d1 = d[1];
        for (int n = 0; n < count; ++n)
        {
            // x is read before destination[n] is written, which lets both rows be the same.
            const double x = source[n];
            const double y = nb[0] * x + d0;
            // Needs the old d1, so it must come before the next line. With b = {1, 0, 0} and a =
            // {1, -0.5, 0}, input 1 gives y = 1 and d0 = 0.5; a following 0 gives y = 0.5.
            d0 = nb[1] * x - na[1] * y + d1;
            d1 = nb[2] * x - na[2] * y;
            destination[n] = y;
        }
        d[0] = d0;
        d[1] = d1;
        return KernelStatus::ok;
    }

    for (int n = 0; n < count; ++n)
    {
        const double x = source[n];
        const double y = nb[0] * x + d[0];
        for (std::size_t i = 0; i < last; ++i)
            d[i] = nb[i + 1] * x - na[i + 1] * y + d[i + 1];
        // The last slot has no successor to add. For order 1, last is 0, so the loop above is
        // skipped and this is the whole update.
        d[last] = nb[last + 1] * x - na[last + 1] * y;
        destination[n] = y;
    }
    return KernelStatus::ok;
}

} // namespace velk::audio::kernels
