#pragma once

#include "engine/dsp/KernelStatus.h"

/** The direct FIR kernel of the kernel layer (see SignalKernels.h for the conventions). */
namespace velk::audio::kernels
{

/** destination[j] = sum over i < tapCount of source[j + i] × taps[i], for j < count: a direct FIR
    filter over a window (taps reversed) or a cross-correlation. source holds count + tapCount − 1
    elements; the destination must not overlap source or taps. Each sum runs over the taps in
    order in single precision. badCount when count or tapCount is 0 or less. */
KernelStatus slidingDotProduct(const float* source, const float* taps, int tapCount, float* destination,
                               int count);

} // namespace velk::audio::kernels
