/*
 * Turns kernel result codes into fixed English texts and exceptions. Callers pass a kernel's
 * result to the inline throwIfError, which lets success and warnings through and hands negative
 * codes to throwKernelError, where the text from getStatusText becomes the message.
 */
#include "engine/dsp/KernelStatus.h"

#include <stdexcept>
#include <string>

namespace velk::audio
{

const char* getStatusText(KernelStatus status) noexcept
{
    switch (status)
    {
    case KernelStatus::ok:
        return "No error";
    case KernelStatus::divisionByZero:
        return "Division by zero";
    case KernelStatus::negativeSquareRoot:
        return "Square root of a negative value";
    case KernelStatus::nullPointer:
        return "Null pointer argument";
    case KernelStatus::badCount:
        return "Element count is zero or negative";
    case KernelStatus::badArgument:
        return "Invalid argument";
    case KernelStatus::toneMagnitude:
        return "Tone magnitude is not positive";
    case KernelStatus::toneFrequency:
        return "Tone frequency is outside [0, 0.5)";
    case KernelStatus::tonePhase:
        return "Tone phase is outside [0, 2 pi)";
    case KernelStatus::samplingFactor:
        return "Sampling factor is below 1";
    case KernelStatus::samplingPhase:
        return "Sampling phase is outside [0, factor)";

    case KernelStatus::fftSize:
        return "FFT size is not a power of two of at least 2";
    case KernelStatus::fftPlan:
        return "FFT plan could not be made";
    case KernelStatus::iirOrder:
        return "IIR filter order is negative";
    case KernelStatus::iirZeroDenominator:
        return "IIR filter coefficient a0 is zero";
    case KernelStatus::randomRange:
        return "Random range is not finite or has low above high";
    }
    // Reached by an integer cast to the enum without a matching enumerator, such as -9; the switch
    // has no default, so compilers can warn about an enumerator left out.
    return "Unknown status";
}

void throwKernelError(KernelStatus status)
{
    // The sign is not tested here: called directly with ok, this throws "IPP exception: No error".
    throw std::runtime_error(std::string("IPP exception: ") + getStatusText(status));
}

} // namespace velk::audio
