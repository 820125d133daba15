#pragma once

namespace velk::audio
{

/** Result of a signal kernel. Zero is success, positive values are warnings (the result is still
    defined, e.g. an IEEE infinity after a division by zero) and negative values are errors (nothing
    useful was computed). Kernels added later (transforms, filters, random numbers) add their own
    codes here, each with its text in getStatusText(). */
enum class KernelStatus : int
{
    ok = 0,

    // Warnings.
    divisionByZero = 1,
    negativeSquareRoot = 2,

    // Errors.
    nullPointer = -1,
    badCount = -2,
    badArgument = -3,
    toneMagnitude = -4,
    toneFrequency = -5,
    tonePhase = -6,
    samplingFactor = -7,
    samplingPhase = -8,

    // Real FFT errors.
    fftSize = -31,
    fftPlan = -32,

    // Errors of the IIR filter and the random number generator.
    iirOrder = -40,
    iirZeroDenominator = -41,
    randomRange = -42,
};

/** A short English description of the status; "Unknown status" for values without one. */
const char* getStatusText(KernelStatus status) noexcept;

/** Throws std::runtime_error "IPP exception: " followed by the status text. */
[[noreturn]] void throwKernelError(KernelStatus status);

/** Throws as throwKernelError when the status is an error (negative); warnings and success return. */
inline void throwIfError(KernelStatus status)
{
    if (static_cast<int>(status) < 0)
        throwKernelError(status);
}

} // namespace velk::audio
