#pragma once

#include "engine/dsp/KernelStatus.h"

#include <complex>
#include <cstddef>

/** The signal kernels: the primitive operations on rows of samples that the signal classes and the
    DSP code are built on, kept in this one place so that a faster implementation can replace them
    without touching the callers.

    Naming and conventions:
    - every kernel is a verb named for what it computes (add, subtract, dotProduct, tone, ...);
    - arguments are sources first, then the destination, then the element count; a result of a
      reduction is returned through a reference after the count;
    - binary operations name their operand order: subtract (a, b) is a - b, divide (a, b) is a / b;
    - the destination may be the very same row as a source (in-place use) for every element-wise
      kernel; copy also accepts overlapping rows; other overlaps are not allowed;
    - each kernel returns a KernelStatus: negative for an error (nothing useful written), positive
      for a warning (the result is defined, e.g. infinities after a division by zero), zero for
      success. A count of 0 or less is the error badCount: callers skip such calls altogether and
      pass the status of every call they make to throwIfError.
    All kernels are audio-thread safe and allocate nothing, except allocateAligned. */
namespace velk::audio::kernels
{

using Complex = std::complex<float>;

/** 64-byte aligned memory from the recycling pool (AlignedMemoryPool); bytes must be passed back
    to freeAligned. Throws std::bad_alloc when the system has no memory. */
void* allocateAligned(std::size_t bytes);
void freeAligned(void* block, std::size_t bytes) noexcept;

KernelStatus set(float value, float* destination, int count);
KernelStatus set(double value, double* destination, int count);
KernelStatus zero(float* destination, int count);
KernelStatus zero(double* destination, int count);
KernelStatus zero(Complex* destination, int count);

/** Copies count elements; the rows may overlap. */
KernelStatus copy(const float* source, float* destination, int count);
KernelStatus copy(const double* source, double* destination, int count);
KernelStatus copy(const Complex* source, Complex* destination, int count);
KernelStatus copyBytes(const void* source, void* destination, std::size_t bytes);

/** destination[i] = source[count - 1 - i]; source may equal destination. */
KernelStatus reverse(const float* source, float* destination, int count);

/** a + b, a - b, a * b, a / b element by element. divide gives IEEE results for zero divisors
    (infinity or NaN) and returns the warning divisionByZero. */
KernelStatus add(const float* a, const float* b, float* destination, int count);
KernelStatus subtract(const float* a, const float* b, float* destination, int count);
KernelStatus multiply(const float* a, const float* b, float* destination, int count);
KernelStatus divide(const float* a, const float* b, float* destination, int count);
KernelStatus multiply(const Complex* a, const Complex* b, Complex* destination, int count);

/** source + k and source * k. */
KernelStatus addConstant(const float* source, float k, float* destination, int count);
KernelStatus multiplyConstant(const float* source, float k, float* destination, int count);

/** Smallest and largest element (NaN elements are skipped unless all are NaN). */
KernelStatus minimum(const float* source, int count, float& result);
KernelStatus maximum(const float* source, int count, float& result);

/** |source|. */
KernelStatus absolute(const float* source, float* destination, int count);

/** Clamps every element to [low, high]; badArgument when low > high. */
KernelStatus threshold(const float* source, float* destination, int count, float low, float high);

/** Square root; negative elements give NaN and the warning negativeSquareRoot. */
KernelStatus squareRoot(const float* source, float* destination, int count);

/** sqrt(sum of squares), accumulated in double. */
KernelStatus normL2(const float* source, int count, float& result);

/** Sum of a[i] * b[i]. */
KernelStatus dotProduct(const float* a, const float* b, int count, float& result);
KernelStatus dotProduct(const double* a, const double* b, int count, double& result);

/** magnitude * e^(i * phase). */
KernelStatus polarToComplex(const float* magnitude, const float* phase, Complex* destination, int count);

/** The argument of each element, in [-pi, pi]. */
KernelStatus phase(const Complex* source, float* destination, int count);

/** 64 to 32 bit (rounded to nearest) and 32 to 64 bit floats. */
KernelStatus convert(const double* source, float* destination, int count);
KernelStatus convert(const float* source, double* destination, int count);

/** destination[n] = magnitude * cos(2 pi * frequency * n + phase), n = 0..count-1, computed in
    double precision. Requires magnitude > 0 (toneMagnitude), 0 <= frequency < 0.5
    (toneFrequency) and 0 <= phase < 2 pi (tonePhase). */
KernelStatus tone(float magnitude, float frequency, float phase, float* destination, int count);

/** Zero-stuffing: destination holds count * factor elements, source[i] at i * factor + phase and
    zeros elsewhere. factor >= 1 (samplingFactor), 0 <= phase < factor (samplingPhase). */
KernelStatus sampleUp(const float* source, int count, float* destination, int factor, int phase);

/** Decimation: destination receives source[phase], source[phase + factor], ... (destinationCount
    of them); phase becomes the phase that continues the stream in the next row. factor >= 1,
    0 <= phase < factor. */
KernelStatus sampleDown(const float* source, int count, float* destination, int& destinationCount, int factor,
                        int& phase);

} // namespace velk::audio::kernels
