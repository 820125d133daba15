#pragma once

#include "engine/dsp/BasicSignal.h"

#include <complex>

namespace velk::audio
{

/** A multi-channel block of std::complex<float> samples, e.g. spectra (see BasicSignal for
    sharing, copy on write and the size change). */
class ComplexSignal : public BasicSignal<std::complex<float>>
{
public:
    using BasicSignal<std::complex<float>>::BasicSignal;
};

} // namespace velk::audio
