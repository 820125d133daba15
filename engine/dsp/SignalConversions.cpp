/*
 * Converts whole signals between sample types, and magnitude and phase pairs to complex bins, into
 * new results of the source's shape. The single-source conversions pass a row kernel to
 * convertRows, which allocates, loops over channels and checks each status; polarToComplex reads
 * two sources and so has its own loop.
 */
#include "engine/dsp/SignalConversions.h"

#include "engine/dsp/SignalKernels.h"

#include <stdexcept>

namespace velk::audio
{

namespace
{
// Builds a result of the source's shape and runs the kernel row by row.
template <typename Result, typename Source, typename Kernel>
Result convertRows(const Source& source, Kernel kernel)
{
    Result result(source.getNumChannels(), source.getLength());
    if (result.isEmpty() || source.isEmpty())
        return result;
    for (int channel = 0; channel < source.getNumChannels(); ++channel)
        throwIfError(
            kernel(source.getReadPointer(channel), result.getWritePointer(channel), source.getLength()));
    return result;
}
} // namespace

ComplexSignal polarToComplex(const Signal& magnitude, const Signal& phase)
{
    // Only magnitude sets the result's shape, so phase may be larger and its surplus is ignored.
    // An empty magnitude skips the check, whatever phase holds.
    if (!magnitude.isEmpty() && magnitude.getNumChannels() > 0 &&
        (phase.isEmpty() || phase.getNumChannels() < magnitude.getNumChannels() ||
         phase.getLength() < magnitude.getLength()))
        throw std::invalid_argument("polarToComplex: phase has fewer channels or samples than magnitude");

    ComplexSignal result(magnitude.getNumChannels(), magnitude.getLength());
    if (result.isEmpty())
        return result;
    for (int channel = 0; channel < magnitude.getNumChannels(); ++channel)
        throwIfError(kernels::polarToComplex(magnitude.getReadPointer(channel), phase.getReadPointer(channel),
                                             result.getWritePointer(channel), magnitude.getLength()));
    return result;
}

Signal complexPhase(const ComplexSignal& signal)
{
    return convertRows<Signal>(signal, [](const std::complex<float>* source, float* destination, int count)
                               { return kernels::phase(source, destination, count); });
}

Signal toSignal(const DoubleSignal& signal)
{
    // Result must be named because it cannot be deduced from the arguments. The lambda's parameter
    // types select the double to float conversion, which can lose precision.
    return convertRows<Signal>(signal, [](const double* source, float* destination, int count)
                               { return kernels::convert(source, destination, count); });
}

DoubleSignal toDoubleSignal(const Signal& signal)
{
    // The same kernel name with the pointer types swapped selects the widening direction, where
    // every float value has an exact double.
    return convertRows<DoubleSignal>(signal, [](const float* source, double* destination, int count)
                                     { return kernels::convert(source, destination, count); });
}

} // namespace velk::audio
