#pragma once

#include "engine/dsp/KernelStatus.h"
#include "engine/dsp/SignalKernels.h"

/** The real FFT kernels of the kernel layer (see SignalKernels.h for the conventions), over FFTW in
    single precision.

    A transform of N real samples (N a power of two, 2 <= N <= 2^30) gives the packed half
    spectrum of N/2 + 1 complex bins, bin k standing for k / N cycles per sample. Neither direction
    scales: an inverse after a forward transform returns the input times N.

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

} // namespace velk::audio::kernels
