/*
 * Fills the rows directly, without makeUnique, because the storage was allocated just before and
 * no other handle shares it yet.
 */
#include "engine/dsp/DoubleSignal.h"

#include "engine/dsp/SignalKernels.h"

namespace velk::audio
{

DoubleSignal::DoubleSignal(int channelCount, int sampleCount, double value)
    : BasicSignal<double>(channelCount, sampleCount)
{
    if (isEmpty())
        return;
    for (int channel = 0; channel < channels; ++channel)
        throwIfError(kernels::set(value, data->getRow(channel), length));
}

} // namespace velk::audio
