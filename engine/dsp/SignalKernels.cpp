/*
 * Performs the sample arithmetic on raw rows: fills, copies, element-wise operations, reductions,
 * polar conversion, tone generation and rate changes. Most public functions either forward to a
 * template in the unnamed namespace or run their own loop after checkRows has accepted the
 * pointers and the count. Errors are detected before anything is written, whereas the warnings of
 * divide and squareRoot are returned after the whole row has been computed. No kernel keeps state
 * between calls; a caller that decimates a stream carries the phase itself.
 */
#include "engine/dsp/SignalKernels.h"

#include "engine/dsp/AlignedMemoryPool.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace velk::audio::kernels
{

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// The largest float below 2 pi rounds to 6.2831850f; 6.2831855f is the float nearest 2 pi and
// already above it, so phases must be strictly below it.
constexpr float twoPiFloat = 6.2831855f;

// Folds the comparisons with ||, so one helper serves kernels with one, two or three rows.
template <typename... Pointers>
bool anyNull(const Pointers*... pointers)
{
    return ((pointers == nullptr) || ...);
}

// Null pointers are tested before the count, so a null row with count 0 reports nullPointer. After
// ok, count is at least 1, which lets callers read element 0 without another test.
template <typename... Pointers>
KernelStatus checkRows(int count, const Pointers*... pointers)
{
    if (anyNull(pointers...))
        return KernelStatus::nullPointer;
    if (count <= 0)
        return KernelStatus::badCount;
    return KernelStatus::ok;
}

std::size_t toSize(int count)
{
    return static_cast<std::size_t>(count);
}

// Sums with eight independent partial sums, a fixed association order that the compiler can
// vectorise without fast-math.
template <typename T, typename Term>
double sumTerms(int count, Term term)
{
    constexpr int lanes = 8;
    T partial[lanes] = {};
    int i = 0;
    for (; i + lanes <= count; i += lanes)
        for (int lane = 0; lane < lanes; ++lane)
            partial[lane] += term(i + lane);
    double sum = 0.0;
    for (int lane = 0; lane < lanes; ++lane)
        sum += static_cast<double>(partial[lane]);
    for (; i < count; ++i)
        sum += static_cast<double>(term(i));
    return sum;
}

template <typename T>
KernelStatus setRow(T value, T* destination, int count)
{
    if (const auto status = checkRows(count, destination); status != KernelStatus::ok)
        return status;
    for (int i = 0; i < count; ++i)
        destination[i] = value;
    return KernelStatus::ok;
}

template <typename T>
KernelStatus copyRow(const T* source, T* destination, int count)
{
    if (const auto status = checkRows(count, source, destination); status != KernelStatus::ok)
        return status;
    // Memmove rather than memcpy, because callers may pass overlapping rows.
    std::memmove(destination, source, toSize(count) * sizeof(T));
    return KernelStatus::ok;
}

// Reads both operands at index i before writing index i, so destination may be a or b itself. A
// destination shifted a few elements forward would overwrite inputs that have not been read yet.
template <typename Operation>
KernelStatus binary(const float* a, const float* b, float* destination, int count, Operation operation)
{
    if (const auto status = checkRows(count, a, b, destination); status != KernelStatus::ok)
        return status;
    for (int i = 0; i < count; ++i)
        destination[i] = operation(a[i], b[i]);
    return KernelStatus::ok;
}

template <typename Operation>
KernelStatus unary(const float* source, float* destination, int count, Operation operation)
{
    if (const auto status = checkRows(count, source, destination); status != KernelStatus::ok)
        return status;
    for (int i = 0; i < count; ++i)
        destination[i] = operation(source[i]);
    return KernelStatus::ok;
}

// Comparisons with NaN are false, so a NaN element cannot displace a number, and the isnan test
// lets the next element displace a leading NaN. For maximum, the row NaN, 3, NaN, 5 takes best
// through NaN, 3, 3 and 5. The result is left untouched when the check fails.
template <typename Better>
KernelStatus extreme(const float* source, int count, float& result, Better better)
{
    if (const auto status = checkRows(count, source); status != KernelStatus::ok)
        return status;
    float best = source[0];
    for (int i = 1; i < count; ++i)
        if (better(source[i], best) || std::isnan(best))
            best = source[i];
    result = best;
    return KernelStatus::ok;
}
} // namespace

void* allocateAligned(std::size_t bytes)
{
    return AlignedMemoryPool::getInstance().allocate(bytes);
}

// The byte count must be the one given to allocateAligned, since the pool receives it along with
// the block.
void freeAligned(void* block, std::size_t bytes) noexcept
{
    AlignedMemoryPool::getInstance().deallocate(block, bytes);
}

KernelStatus set(float value, float* destination, int count)
{
    return setRow(value, destination, count);
}

KernelStatus set(double value, double* destination, int count)
{
    return setRow(value, destination, count);
}

KernelStatus zero(float* destination, int count)
{
    return setRow(0.0f, destination, count);
}

KernelStatus zero(double* destination, int count)
{
    return setRow(0.0, destination, count);
}

KernelStatus zero(Complex* destination, int count)
{
    return setRow(Complex{}, destination, count);
}

KernelStatus copy(const float* source, float* destination, int count)
{
    return copyRow(source, destination, count);
}

KernelStatus copy(const double* source, double* destination, int count)
{
    return copyRow(source, destination, count);
}

KernelStatus copy(const Complex* source, Complex* destination, int count)
{
    return copyRow(source, destination, count);
}

// Takes a size in bytes, not elements, and reports 0 bytes as badCount just as checkRows does for
// an empty row.
KernelStatus copyBytes(const void* source, void* destination, std::size_t bytes)
{
    if (source == nullptr || destination == nullptr)
        return KernelStatus::nullPointer;
    if (bytes == 0)
        return KernelStatus::badCount;
    std::memmove(destination, source, bytes);
    return KernelStatus::ok;
}

KernelStatus reverse(const float* source, float* destination, int count)
{
    if (const auto status = checkRows(count, source, destination); status != KernelStatus::ok)
        return status;
    // In place, the forward loop below would read elements it had already replaced, turning 1, 2,
    // 3 into 3, 2, 3. Swapping from both ends avoids this, and the middle element of an odd count
    // stays where it is.
    if (source == destination)
    {
        for (int i = 0, j = count - 1; i < j; ++i, --j)
        {
            const float swapped = destination[i];
            destination[i] = destination[j];
            destination[j] = swapped;
        }
        return KernelStatus::ok;
    }
    for (int i = 0; i < count; ++i)
        destination[i] = source[count - 1 - i];
    return KernelStatus::ok;
}

KernelStatus add(const float* a, const float* b, float* destination, int count)
{
    return binary(a, b, destination, count, [](float x, float y) { return x + y; });
}

KernelStatus subtract(const float* a, const float* b, float* destination, int count)
{
    return binary(a, b, destination, count, [](float x, float y) { return x - y; });
}

KernelStatus multiply(const float* a, const float* b, float* destination, int count)
{
    return binary(a, b, destination, count, [](float x, float y) { return x * y; });
}

// Has its own loop instead of using binary because it must also record zero divisors.
KernelStatus divide(const float* a, const float* b, float* destination, int count)
{
    if (const auto status = checkRows(count, a, b, destination); status != KernelStatus::ok)
        return status;
    bool zeroDivisor = false;
    for (int i = 0; i < count; ++i)
    {
        // Tested before the write, since destination may be the divisor row. Negative zero
        // compares equal to 0.0f and counts as well.
        zeroDivisor = zeroDivisor || b[i] == 0.0f;
        destination[i] = a[i] / b[i];
    }
    return zeroDivisor ? KernelStatus::divisionByZero : KernelStatus::ok;
}

KernelStatus multiply(const Complex* a, const Complex* b, Complex* destination, int count)
{
    if (const auto status = checkRows(count, a, b, destination); status != KernelStatus::ok)
        return status;
    // The plain product, without the NaN recovery of std::complex's operator*.
    for (int i = 0; i < count; ++i)
    {
        // Both parts are computed before the store because destination may be a or b. For example,
        // (1 + 2i)(3 + 4i) gives 3 - 8 = -5 and 4 + 6 = 10.
        const float re = a[i].real() * b[i].real() - a[i].imag() * b[i].imag();
        const float im = a[i].real() * b[i].imag() + a[i].imag() * b[i].real();
        destination[i] = Complex(re, im);
    }
    return KernelStatus::ok;
}

KernelStatus addConstant(const float* source, float k, float* destination, int count)
{
    return unary(source, destination, count, [k](float x) { return x + k; });
}

KernelStatus multiplyConstant(const float* source, float k, float* destination, int count)
{
    return unary(source, destination, count, [k](float x) { return x * k; });
}

KernelStatus minimum(const float* source, int count, float& result)
{
    return extreme(source, count, result, [](float x, float best) { return x < best; });
}

KernelStatus maximum(const float* source, int count, float& result)
{
    return extreme(source, count, result, [](float x, float best) { return x > best; });
}

KernelStatus absolute(const float* source, float* destination, int count)
{
    return unary(source, destination, count, [](float x) { return std::fabs(x); });
}

// The bounds are checked before the rows, so bad bounds take precedence over a null pointer.
KernelStatus threshold(const float* source, float* destination, int count, float low, float high)
{
    // Written as a negation so that a NaN bound is rejected too. A NaN sample fails both
    // comparisons in the lambda and passes through unchanged.
    if (!(low <= high))
        return KernelStatus::badArgument;
    return unary(source, destination, count,
                 [low, high](float x) { return x < low ? low : (x > high ? high : x); });
}

KernelStatus squareRoot(const float* source, float* destination, int count)
{
    if (const auto status = checkRows(count, source, destination); status != KernelStatus::ok)
        return status;
    // The sign scan comes first (the call may be in place) and the roots run four at a time:
    // std::sqrt's errno handling keeps the compiler from vectorising a plain loop.
    int negatives = 0;
    for (int i = 0; i < count; ++i)
        negatives += source[i] < 0.0f ? 1 : 0;
    // Negative zero and NaN are not below zero, so neither raises the warning.
    const bool negative = negatives > 0;
    int i = 0;
#if defined(__SSE__) || defined(_M_X64)
    // The unaligned load and store accept any row address. With count 10 this loop handles
    // elements 0 to 7 and the scalar loop below the last two; without SSE the scalar loop handles
    // the whole row.
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps(destination + i, _mm_sqrt_ps(_mm_loadu_ps(source + i)));
#endif
    for (; i < count; ++i)
        destination[i] = std::sqrt(source[i]);
    return negative ? KernelStatus::negativeSquareRoot : KernelStatus::ok;
}

KernelStatus normL2(const float* source, int count, float& result)
{
    if (const auto status = checkRows(count, source); status != KernelStatus::ok)
        return status;
    const double sum = sumTerms<double>(count,
                                        [source](int i)
                                        {
                                            // Widened before squaring: a sample of 1e30 squares to
                                            // 1e60, which fits a double but would overflow a
                                            // float.
                                            const double x = source[i];
                                            return x * x;
                                        });
    result = static_cast<float>(std::sqrt(sum));
    return KernelStatus::ok;
}

KernelStatus dotProduct(const float* a, const float* b, int count, float& result)
{
    if (const auto status = checkRows(count, a, b); status != KernelStatus::ok)
        return status;
    // Products and partial sums are floats here; only the gathering of the lanes and the leftover
    // terms uses double. The double overload below keeps double throughout.
    result = static_cast<float>(sumTerms<float>(count, [a, b](int i) { return a[i] * b[i]; }));
    return KernelStatus::ok;
}

KernelStatus dotProduct(const double* a, const double* b, int count, double& result)
{
    if (const auto status = checkRows(count, a, b); status != KernelStatus::ok)
        return status;
    result = sumTerms<double>(count, [a, b](int i) { return a[i] * b[i]; });
    return KernelStatus::ok;
}

// The phase is in radians, as std::cos and std::sin expect; magnitude 2 with phase 0 gives 2 + 0i.
KernelStatus polarToComplex(const float* magnitude, const float* phase, Complex* destination, int count)
{
    if (const auto status = checkRows(count, magnitude, phase, destination); status != KernelStatus::ok)
        return status;
    for (int i = 0; i < count; ++i)
        destination[i] = Complex(magnitude[i] * std::cos(phase[i]), magnitude[i] * std::sin(phase[i]));
    return KernelStatus::ok;
}

KernelStatus phase(const Complex* source, float* destination, int count)
{
    if (const auto status = checkRows(count, source, destination); status != KernelStatus::ok)
        return status;
    // Passing the two parts separately keeps the quadrant that a quotient would lose: -1 + 1i
    // gives 3 pi / 4, not -pi / 4.
    for (int i = 0; i < count; ++i)
        destination[i] = std::atan2(source[i].imag(), source[i].real());
    return KernelStatus::ok;
}

KernelStatus convert(const double* source, float* destination, int count)
{
    if (const auto status = checkRows(count, source, destination); status != KernelStatus::ok)
        return status;
    for (int i = 0; i < count; ++i)
        destination[i] = static_cast<float>(source[i]);
    return KernelStatus::ok;
}

KernelStatus convert(const float* source, double* destination, int count)
{
    if (const auto status = checkRows(count, source, destination); status != KernelStatus::ok)
        return status;
    for (int i = 0; i < count; ++i)
        destination[i] = static_cast<double>(source[i]);
    return KernelStatus::ok;
}

KernelStatus tone(float magnitude, float frequency, float phase, float* destination, int count)
{
    if (const auto status = checkRows(count, destination); status != KernelStatus::ok)
        return status;
    // The negated comparisons here and in the next two checks also reject NaN, which would fail a
    // direct test such as magnitude <= 0 and slip through.
    if (!(magnitude > 0.0f) || std::isinf(magnitude))
        return KernelStatus::toneMagnitude;
    if (!(frequency >= 0.0f && frequency < 0.5f))
        return KernelStatus::toneFrequency;
    if (!(phase >= 0.0f && phase < twoPiFloat))
        return KernelStatus::tonePhase;

    // A rotation in double precision, restarted from the exact angle every segment so that the
    // rounding of the recurrence cannot accumulate over long rows.
    constexpr int segment = 256;
    // Frequency is in cycles per sample, so 0.25 makes a step of pi / 2 and, with magnitude 1 and
    // phase 0, a tone of about 1, 0, -1, 0.
    const double step = twoPi * static_cast<double>(frequency);
    const double stepCos = std::cos(step);
    const double stepSin = std::sin(step);
    const double gain = magnitude;

    for (int start = 0; start < count; start += segment)
    {
        // The angle of sample start, reduced through whole cycles of the frequency.
        const double cycles = static_cast<double>(frequency) * start;
        // Dropping whole cycles leaves the cosine unchanged and keeps the angle small, so
        // precision does not fade as start grows. At frequency 0.3 and start 256, about 76.8
        // cycles reduce to 0.8.
        const double angle = twoPi * (cycles - std::floor(cycles)) + static_cast<double>(phase);
        double c = std::cos(angle);
        double s = std::sin(angle);

        // The last segment may be short: count 600 gives 0 to 255, 256 to 511 and 512 to 599.
        const int end = count - start < segment ? count : start + segment;
        for (int i = start; i < end; ++i)
        {
            destination[i] = static_cast<float>(gain * c);
            // Rotates (c, s) by one step using the angle addition formulas. The new cosine waits
            // in nextC because the sine update still needs the old c.
            const double nextC = c * stepCos - s * stepSin;
            s = s * stepCos + c * stepSin;
            c = nextC;
        }
    }
    return KernelStatus::ok;
}

// The destination must not overlap source, because it is cleared before source is read. It needs
// room for count * factor floats, not count.
KernelStatus sampleUp(const float* source, int count, float* destination, int factor, int phase)
{
    if (const auto status = checkRows(count, source, destination); status != KernelStatus::ok)
        return status;
    if (factor < 1)
        return KernelStatus::samplingFactor;
    if (phase < 0 || phase >= factor)
        return KernelStatus::samplingPhase;
    // Multiplied as std::size_t because the product can exceed the int range.
    const auto total = static_cast<std::size_t>(count) * static_cast<std::size_t>(factor);
    std::memset(destination, 0, total * sizeof(float));
    // With count 2, factor 3 and phase 1, the samples land at indices 1 and 4 of 6.
    for (int i = 0; i < count; ++i)
        destination[static_cast<std::size_t>(i) * static_cast<std::size_t>(factor) + toSize(phase)] =
            source[i];
    return KernelStatus::ok;
}

// Both reference arguments change only on success, so a failed call leaves the stream position
// intact. The phase passed in must be the one returned for the previous row if the sample spacing
// is to continue across rows.
KernelStatus sampleDown(const float* source, int count, float* destination, int& destinationCount, int factor,
                        int& phase)
{
    if (const auto status = checkRows(count, source, destination); status != KernelStatus::ok)
        return status;
    if (factor < 1)
        return KernelStatus::samplingFactor;
    if (phase < 0 || phase >= factor)
        return KernelStatus::samplingPhase;
    int written = 0;
    // Held in 64 bits because the step past the last sample can exceed the int range.
    int64_t position = phase;
    for (; position < count; position += factor)
        destination[written++] = source[position];
    destinationCount = written;
    // The first position beyond this row becomes an index into the next. With count 10, factor 4
    // and phase 1, samples 1, 5 and 9 are taken, position stops at 13 and the new phase is 3. When
    // phase is at or beyond count nothing is written and phase just drops by count: count 2,
    // factor 5 and phase 4 leave 2. Either way the result stays below factor, as the next call
    // requires.
    phase = static_cast<int>(position - count);
    return KernelStatus::ok;
}

} // namespace velk::audio::kernels
