#pragma once

#include "engine/dsp/ComplexSignal.h"
#include "engine/dsp/RealFftKernels.h"
#include "engine/dsp/Signal.h"

namespace velk::audio
{

/** Forward and inverse real FFT of a power-of-two size N over every row of a signal, in the packed
    half-spectrum form of N/2 + 1 complex bins per row (bin k stands for k × sample rate / N).
    Neither direction scales: inverse (forward (x)) = N × x.

    The object sizes itself from the data it gets: a transform of another size first calls init,
    which finds or makes the process-wide plan of that size (see RealFftKernels.h) and allocates a
    work row from the pool. Making a plan locks and allocates, so on the audio thread call forward
    and inverse only with a size the object was initialised for (init during preparation); then
    they take no lock and allocate nothing (inverseNew allocates its result from the pool). Kernel
    errors throw std::runtime_error "IPP exception: ..."; not copyable; not thread-safe. */
class RealFft
{
public:
    RealFft() noexcept = default;
    ~RealFft();

    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    /** Frees what the object holds and sets it up for size N. Throws std::runtime_error (status
        fftSize) when N is not a power of two of at least 2, leaving the object uninitialised.
        Plans the size when no plan exists yet (locks, allocates); allocates the work row. */
    void init(int size);

    /** Transforms each input row into the same spectrum row. The spectrum must have at least the
        input's channels and N/2 + 1 bins, otherwise std::invalid_argument is thrown.
        Calls init (input length) first when uninitialised or set up for another size. An input
        without samples does nothing. */
    void forward(const Signal& input, ComplexSignal& spectrum);

    /** Transforms each spectrum row into the same output row of N = 2 × (bins − 1) samples; the
        spectrum is not changed and the imaginary parts of its first and last bins are ignored.
        The output must have at least the spectrum's channels and N samples, otherwise
        std::invalid_argument is thrown. Calls init (N) first when set up for another size. An
        empty spectrum does nothing. */
    void inverse(const ComplexSignal& spectrum, Signal& output);

    /** A new signal of the spectrum's channels × 2 × (bins − 1) samples filled by inverse (an empty
        signal for an empty spectrum). Allocates from the pool. */
    Signal inverseNew(const ComplexSignal& spectrum);

    /** Frees the work row and returns to the uninitialised state (the shared plan stays). */
    void free() noexcept;

    bool isInitialised() const noexcept { return plan != nullptr; }
    /** N, 0 while uninitialised. */
    int getSize() const noexcept { return size; }
    /** log2 N, 0 while uninitialised. */
    int getOrder() const noexcept { return order; }
    /** The shared plan of size N for the transform kernels, null while uninitialised. */
    const kernels::RealFftPlan* getPlan() const noexcept { return plan; }

private:
    const kernels::RealFftPlan* plan = nullptr;
    kernels::Complex* work = nullptr;
    int size = 0;
    int order = 0;
};

} // namespace velk::audio
