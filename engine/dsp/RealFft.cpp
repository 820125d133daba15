/*
 * Transforms signals row by row between samples and half spectra, adapting to the size of the data
 * it is given. Both directions compare that size with the current one and go through init on a
 * mismatch, before checking the destination; a rejected destination can therefore still leave the
 * object set up for the new size. The plan is shared and only borrowed, while the work row is
 * owned here and used by the inverse alone.
 */
#include "engine/dsp/RealFft.h"

#include "engine/core/MathHelpers.h"

#include <stdexcept>

namespace velk::audio
{

namespace
{
std::size_t getWorkBytes(int size)
{
    return static_cast<std::size_t>(size / 2 + 1) * sizeof(kernels::Complex);
}
} // namespace

RealFft::~RealFft()
{
    free();
}

void RealFft::init(int newSize)
{
    // Released first, so a size that is refused below leaves the object uninitialised.
    free();

    const kernels::RealFftPlan* found = kernels::findRealFftPlan(newSize);
    if (found == nullptr)
        throwIfError(kernels::planRealFft(newSize, found));

    work = static_cast<kernels::Complex*>(kernels::allocateAligned(getWorkBytes(newSize)));
    plan = found;
    size = newSize;
    order = integerLog2(size);
}

void RealFft::free() noexcept
{
    // The byte count is derived from size, so this must run before size is cleared.
    if (work != nullptr)
        kernels::freeAligned(work, getWorkBytes(size));
    plan = nullptr;
    work = nullptr;
    size = 0;
    order = 0;
}

void RealFft::forward(const Signal& input, ComplexSignal& spectrum)
{
    if (input.isEmpty() || input.getNumChannels() <= 0)
        return;
    if (plan == nullptr || size != input.getLength())
        init(input.getLength());

    const int channels = input.getNumChannels();
    if (spectrum.isEmpty() || spectrum.getNumChannels() < channels || spectrum.getLength() < size / 2 + 1)
        throw std::invalid_argument("RealFft::forward: the spectrum has too few channels or bins");

    for (int channel = 0; channel < channels; ++channel)
        throwIfError(
            kernels::forwardRealFft(plan, input.getReadPointer(channel), spectrum.getWritePointer(channel)));
}

void RealFft::inverse(const ComplexSignal& spectrum, Signal& output)
{
    if (spectrum.isEmpty() || spectrum.getNumChannels() <= 0)
        return;
    const int bins = spectrum.getLength();
    // 5 bins mean N = 8. The null test matters for a single bin: an uninitialised size of 0 also
    // yields 0 / 2 + 1 = 1 and would pass as a match.
    if (plan == nullptr || size / 2 + 1 != bins)
        init(2 * (bins - 1));

    const int channels = spectrum.getNumChannels();
    if (output.isEmpty() || output.getNumChannels() < channels || output.getLength() < size)
        throw std::invalid_argument("RealFft::inverse: the output has too few channels or samples");

    // The channels take turns with the one work row, so they cannot run in parallel on this
    // object.
    for (int channel = 0; channel < channels; ++channel)
        throwIfError(kernels::inverseRealFft(plan, spectrum.getReadPointer(channel),
                                             output.getWritePointer(channel), work));
}

Signal RealFft::inverseNew(const ComplexSignal& spectrum)
{
    // Returns before the length is computed, which for 0 bins would be -2.
    if (spectrum.isEmpty() || spectrum.getNumChannels() <= 0)
        return {};
    Signal output(spectrum.getNumChannels(), 2 * (spectrum.getLength() - 1));
    inverse(spectrum, output);
    return output;
}

} // namespace velk::audio
