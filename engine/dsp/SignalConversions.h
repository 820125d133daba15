#pragma once

#include "engine/dsp/ComplexSignal.h"
#include "engine/dsp/DoubleSignal.h"
#include "engine/dsp/Signal.h"

namespace velk::audio
{

/** A new complex signal with magnitude's shape: magnitude x e^(i x phase). phase must have at
    least magnitude's channels and length (std::invalid_argument otherwise). */
ComplexSignal polarToComplex(const Signal& magnitude, const Signal& phase);

/** A new signal of the phase angles of the samples, in radians (-pi..pi). */
Signal complexPhase(const ComplexSignal& signal);

/** A new float signal, each value rounded to the nearest float. */
Signal toSignal(const DoubleSignal& signal);

/** A new double signal holding the float values exactly. */
DoubleSignal toDoubleSignal(const Signal& signal);

} // namespace velk::audio
