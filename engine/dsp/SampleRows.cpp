/*
 * Guards the kernel layer's row copy and zero: a count of zero or less never reaches the kernel,
 * and any other call has its status checked by throwIfError.
 */
#include "engine/dsp/SampleRows.h"

#include "engine/dsp/SignalKernels.h"

namespace velk::audio
{

void copySamples(const float* source, float* destination, int count)
{
    if (count > 0)
        throwIfError(kernels::copy(source, destination, count));
}

void copySamples(const double* source, double* destination, int count)
{
    if (count > 0)
        throwIfError(kernels::copy(source, destination, count));
}

void zeroSamples(float* destination, int count)
{
    if (count > 0)
        throwIfError(kernels::zero(destination, count));
}

} // namespace velk::audio
