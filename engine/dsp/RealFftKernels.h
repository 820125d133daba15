#pragma once

#include "engine/dsp/KernelStatus.h"
#include "engine/dsp/SignalKernels.h"

/** The real FFT kernels of the kernel layer (see SignalKernels.h for the conventions), over FFTW in
    single precision.

    A transform of N real samples (N a power of two, 2 <= N <= 2^30) gives the packed half
    spectrum of N/2 + 1 complex bins, bin k standing for k / N cycles per sample. Neither direction
    scales: an inverse after a forward transform returns the input times N.

    The pair kernels transform two real rows with one complex transform, which FFTW runs markedly
    faster than two real ones at the sizes the filters use.

    Plans are made once per size for the whole process, deterministically (no measuring), under one
    process-wide lock (FFTW's planner is not thread-safe), and are never destroyed. Planning
    allocates and may take a while: plan every size during preparation, never on the audio
    thread. Finding a plan and running transforms with it take no lock and allocate nothing; any
    number of threads may run transforms of one plan at the same time on different rows. */
namespace velk::audio::kernels
{

/** The transforms of one size (opaque). */
struct RealFftPlan;

/** Finds or makes the plan for size N and stores it in plan. Errors: fftSize for a size that is not
    a power of two in [2, 2^30] (plan is then null), fftPlan when FFTW gives no plan. Allocates the
    first time a size is planned; not for the audio thread. */
KernelStatus planRealFft(int size, const RealFftPlan*& plan);

/** The plan for size N when it has been made, otherwise null (also for unsupported sizes).
    Lock-free and audio-thread safe. */
const RealFftPlan* findRealFftPlan(int size) noexcept;

/** The transform size N of a plan; 0 for null. */
int getRealFftSize(const RealFftPlan* plan) noexcept;

/** N real samples to N/2 + 1 bins, unscaled. The source is not changed; source and destination
    must not overlap (badArgument). Rows of any alignment work; 64-byte aligned rows run the
    faster aligned code. */
KernelStatus forwardRealFft(const RealFftPlan* plan, const float* source, Complex* destination);

/** N/2 + 1 bins to N real samples, unscaled. The source bins are not changed; the imaginary parts
    of bin 0 and bin N/2 are ignored (taken as 0). work is scratch of N/2 + 1 bins that the call
    overwrites; the three rows must not overlap (badArgument). */
KernelStatus inverseRealFft(const RealFftPlan* plan, const Complex* source, float* destination,
                            Complex* work);

/** The same without a work row: the source bins serve as one and are overwritten (undefined
    afterwards). Source and destination must not overlap (badArgument). */
KernelStatus inverseRealFftOverwriting(const RealFftPlan* plan, Complex* source, float* destination);

/** Two rows of N real samples at once, through one complex transform of a + i b: pair holds a in
    its first N elements and b in the next N. The half spectra (N/2 + 1 bins each, as
    forwardRealFft gives them, unscaled) are written in split form: real parts to aRe and bRe,
    imaginary parts to aIm and bIm. work is scratch of 2N samples. pair and work must be 16-byte
    aligned (badArgument otherwise; pool rows are) and must not overlap each other or the
    spectra. */
KernelStatus forwardRealFftPair(const RealFftPlan* plan, const float* pair, float* aRe, float* aIm,
                                float* bRe, float* bIm, float* work);

/** The inverse of two half spectra in split form at once (unscaled, as inverseRealFft; the
    imaginary parts of bin 0 and bin N/2 are ignored): a goes to pair's first N elements and b
    to the next N. work is scratch of 2N samples. Alignment and overlaps as forwardRealFftPair. */
KernelStatus inverseRealFftPair(const RealFftPlan* plan, const float* aRe, const float* aIm, const float* bRe,
                                const float* bIm, float* pair, float* work);

} // namespace velk::audio::kernels
