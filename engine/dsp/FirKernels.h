#pragma once

#include "engine/dsp/KernelStatus.h"

/** The FIR kernels of the kernel layer (see SignalKernels.h for the conventions): the direct
    sliding dot product and the spectral products of the partitioned convolution, whose spectra
    are kept in split form (real parts in one row, imaginary parts in another). */
namespace velk::audio::kernels
{

/** destination[j] = sum over i < tapCount of source[j + i] × taps[i], for j < count: a direct FIR
    filter over a window (taps reversed) or a cross-correlation. source holds count + tapCount − 1
    elements; the destination must not overlap source or taps. Each sum runs over the taps in
    order in single precision. badCount when count or tapCount is 0 or less. */
KernelStatus slidingDotProduct(const float* source, const float* taps, int tapCount, float* destination,
                               int count);

/** (re + i im) = sum over t < terms of (aRe[t] + i aIm[t]) × (bRe[t] + i bIm[t]), element by
    element, over split rows: the products of terms row pairs, summed in term order. The rows the
    arrays point at must exist (only the arrays are checked); the destination rows must not
    overlap the sources. badCount when count or terms is 0 or less.
    Runs AVX2 with fused multiply-adds where the processor has them (chosen when the library
    loads), which rounds slightly differently. */
KernelStatus sumOfProductsSplit(const float* const* aRe, const float* const* aIm, const float* const* bRe,
                                const float* const* bIm, int terms, float* re, float* im, int count);

/** The same kernels without the instruction sets chosen at run time, so that tests reach them on
    any processor. */
namespace portable
{
KernelStatus sumOfProductsSplit(const float* const* aRe, const float* const* aIm, const float* const* bRe,
                                const float* const* bIm, int terms, float* re, float* im, int count);
} // namespace portable

} // namespace velk::audio::kernels
