/*
 * Holds the inner loops of the convolution: a sliding dot product in the time domain, and a sum of
 * complex products over spectra whose real and imaginary parts lie in separate rows. Both check
 * their arguments first and report a status instead of throwing. The sum then takes the widest
 * vector loop the processor supports, and a scalar loop finishes the elements that do not fill a
 * vector. The only state is a flag for the processor's features, set at load and constant
 * afterwards.
 */
#include "engine/dsp/FirKernels.h"

#if defined(__GNUC__) && defined(__x86_64__)
// These compilers can build a single function for AVX2 while the rest keeps the baseline
// instruction set, so the choice can wait until run time. Elsewhere the build settings alone
// decide whether SSE is used.
#define CHORALIS_X86_DISPATCH 1
#include <immintrin.h>
#else
#define CHORALIS_X86_DISPATCH 0
#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif
#endif

namespace velk::audio::kernels
{

// The taps are applied in the order given, so a convolution needs them reversed by the caller. The
// source must hold count + tapCount - 1 samples: taps {1, 2} over {3, 4, 5} give the two outputs 3
// + 8 = 11 and 4 + 10 = 14.
KernelStatus slidingDotProduct(const float* source, const float* taps, int tapCount, float* destination,
                               int count)
{
    if (source == nullptr || taps == nullptr || destination == nullptr)
        return KernelStatus::nullPointer;
    // An empty count is reported as an error rather than treated as nothing to do, and destination
    // stays untouched.
    if (count <= 0 || tapCount <= 0)
        return KernelStatus::badCount;

    // Sixteen outputs at a time stay in registers while the taps pass once over them.
    constexpr int lanes = 16;
    int j = 0;
    for (; j + lanes <= count; j += lanes)
    {
        float sums[lanes] = {};
        for (int i = 0; i < tapCount; ++i)
        {
            const float tap = taps[i];
            // Lane l of the window is source[j + i + l], the sample that tap i needs for output j
            // + l, so one tap serves sixteen outputs with a fixed-length loop that compilers can
            // vectorise.
            const float* window = source + j + i;
            for (int lane = 0; lane < lanes; ++lane)
                sums[lane] += tap * window[lane];
        }
        for (int lane = 0; lane < lanes; ++lane)
            destination[j + lane] = sums[lane];
    }
    // Finishes the last count % 16 outputs: for a count of 20, the loop above writes 16 and this
    // one 4.
    for (; j < count; ++j)
    {
        float sum = 0.0f;
        for (int i = 0; i < tapCount; ++i)
            sum += taps[i] * source[j + i];
        destination[j] = sum;
    }
    return KernelStatus::ok;
}

namespace
{
// Only the pointer arrays and the two destinations are checked. The row pointers inside the arrays
// are not, so each of the first terms entries must point at count readable floats.
KernelStatus checkSumOfProducts(const float* const* aRe, const float* const* aIm, const float* const* bRe,
                                const float* const* bIm, int terms, const float* re, const float* im,
                                int count)
{
    if (aRe == nullptr || aIm == nullptr || bRe == nullptr || bIm == nullptr || re == nullptr ||
        im == nullptr)
        return KernelStatus::nullPointer;
    if (count <= 0 || terms <= 0)
        return KernelStatus::badCount;
    return KernelStatus::ok;
}

/** Elements from..count-1, one at a time. */
void sumOfProductsScalar(const float* const* aRe, const float* const* aIm, const float* const* bRe,
                         const float* const* bIm, int terms, float* re, float* im, int from, int count)
{
    // The index is absolute, so a vector loop's return value can be passed as from; when it equals
    // count, nothing happens.
    for (int i = from; i < count; ++i)
    {
        const auto product = [&](int t, float& productRe, float& productIm)
        {
            const float xr = aRe[t][i];
            const float xi = aIm[t][i];
            const float yr = bRe[t][i];
            const float yi = bIm[t][i];
            // The usual complex product: (1 + 2i)(3 + 4i) gives 3 - 8 = -5 and 4 + 6 = 10.
            productRe = xr * yr - xi * yi;
            productIm = xr * yi + xi * yr;
        };
        float sumRe;
        float sumIm;
        // The first term initialises the sums, which is why terms must be at least 1. The vector
        // loops below rely on the same check.
        product(0, sumRe, sumIm);
        for (int t = 1; t < terms; ++t)
        {
            float productRe;
            float productIm;
            product(t, productRe, productIm);
            sumRe += productRe;
            sumIm += productIm;
        }
        re[i] = sumRe;
        im[i] = sumIm;
    }
}

/** Eight elements at a time with SSE, the sums kept in registers over the terms; returns the
    elements done. */
int sumOfProductsSse(const float* const* aRe, const float* const* aIm, const float* const* bRe,
                     const float* const* bIm, int terms, float* re, float* im, int count)
{
    // Stays 0 in a build without SSE, which leaves all elements to the scalar loop.
    int i = 0;
#if defined(__SSE__) || defined(_M_X64)
    const auto products = [&](int t, int at, __m128& productRe, __m128& productIm)
    {
        // Unaligned loads, so the rows need no particular alignment.
        const __m128 xr = _mm_loadu_ps(aRe[t] + at);
        const __m128 xi = _mm_loadu_ps(aIm[t] + at);
        const __m128 yr = _mm_loadu_ps(bRe[t] + at);
        const __m128 yi = _mm_loadu_ps(bIm[t] + at);
        productRe = _mm_sub_ps(_mm_mul_ps(xr, yr), _mm_mul_ps(xi, yi));
        productIm = _mm_add_ps(_mm_mul_ps(xr, yi), _mm_mul_ps(xi, yr));
    };
    for (; i + 8 <= count; i += 8)
    {
        // Two vectors of four elements each for the real and imaginary sums. They reach memory
        // once per eight elements, after the last term, instead of being loaded and stored again
        // for each term.
        __m128 sumRe0;
        __m128 sumIm0;
        __m128 sumRe1;
        __m128 sumIm1;
        products(0, i, sumRe0, sumIm0);
        products(0, i + 4, sumRe1, sumIm1);
        for (int t = 1; t < terms; ++t)
        {
            __m128 productRe0;
            __m128 productIm0;
            __m128 productRe1;
            __m128 productIm1;
            products(t, i, productRe0, productIm0);
            products(t, i + 4, productRe1, productIm1);
            sumRe0 = _mm_add_ps(sumRe0, productRe0);
            sumIm0 = _mm_add_ps(sumIm0, productIm0);
            sumRe1 = _mm_add_ps(sumRe1, productRe1);
            sumIm1 = _mm_add_ps(sumIm1, productIm1);
        }
        _mm_storeu_ps(re + i, sumRe0);
        _mm_storeu_ps(im + i, sumIm0);
        _mm_storeu_ps(re + i + 4, sumRe1);
        _mm_storeu_ps(im + i + 4, sumIm1);
    }
#else
    // Keeps the parameters from being reported as unused where the loop above is compiled out.
    static_cast<void>(aRe);
    static_cast<void>(aIm);
    static_cast<void>(bRe);
    static_cast<void>(bIm);
    static_cast<void>(terms);
    static_cast<void>(re);
    static_cast<void>(im);
    static_cast<void>(count);
#endif
    return i;
}

#if CHORALIS_X86_DISPATCH
/** Sixteen elements at a time with AVX2 and fused multiply-adds; returns the elements done. */
__attribute__((target("avx2,fma"))) int sumOfProductsAvx2(const float* const* aRe, const float* const* aIm,
                                                          const float* const* bRe, const float* const* bIm,
                                                          int terms, float* re, float* im, int count)
{
    // May run only where both AVX2 and FMA exist, whatever the build's own settings; on another
    // processor its instructions would fault. The caller therefore tests hasAvx2 first.
    int i = 0;
    for (; i + 16 <= count; i += 16)
    {
        __m256 sumRe[2];
        __m256 sumIm[2];
        for (int half = 0; half < 2; ++half)
        {
            const int at = i + 8 * half;
            const __m256 xr = _mm256_loadu_ps(aRe[0] + at);
            const __m256 xi = _mm256_loadu_ps(aIm[0] + at);
            const __m256 yr = _mm256_loadu_ps(bRe[0] + at);
            const __m256 yi = _mm256_loadu_ps(bIm[0] + at);
            // fnmadd computes xr * yr - xi * yi, rounding the second product and the subtraction
            // together.
            sumRe[half] = _mm256_fnmadd_ps(xi, yi, _mm256_mul_ps(xr, yr));
            sumIm[half] = _mm256_fmadd_ps(xi, yr, _mm256_mul_ps(xr, yi));
        }
        for (int t = 1; t < terms; ++t)
            for (int half = 0; half < 2; ++half)
            {
                const int at = i + 8 * half;
                const __m256 xr = _mm256_loadu_ps(aRe[t] + at);
                const __m256 xi = _mm256_loadu_ps(aIm[t] + at);
                const __m256 yr = _mm256_loadu_ps(bRe[t] + at);
                const __m256 yi = _mm256_loadu_ps(bIm[t] + at);
                // The inner step adds xr * yr to the running sum and the outer one subtracts xi *
                // yi. Fused steps round less often than separate ones, so the last bits can differ
                // from the SSE and scalar results.
                sumRe[half] = _mm256_fnmadd_ps(xi, yi, _mm256_fmadd_ps(xr, yr, sumRe[half]));
                sumIm[half] = _mm256_fmadd_ps(xi, yr, _mm256_fmadd_ps(xr, yi, sumIm[half]));
            }
        for (int half = 0; half < 2; ++half)
        {
            _mm256_storeu_ps(re + i + 8 * half, sumRe[half]);
            _mm256_storeu_ps(im + i + 8 * half, sumIm[half]);
        }
    }
    return i;
}

bool detectAvx2() noexcept
{
    // Fills in the processor data that the queries below read. It is called explicitly because
    // this function runs during static initialisation.
    __builtin_cpu_init();
    // AVX2 and FMA are separate features, and the vector loop uses both.
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

// Decided when the library loads, so that the audio thread never waits for a first use.
const bool hasAvx2 = detectAvx2();
#endif
} // namespace

KernelStatus sumOfProductsSplit(const float* const* aRe, const float* const* aIm, const float* const* bRe,
                                const float* const* bIm, int terms, float* re, float* im, int count)
{
    if (const auto status = checkSumOfProducts(aRe, aIm, bRe, bIm, terms, re, im, count);
        status != KernelStatus::ok)
        return status;
#if CHORALIS_X86_DISPATCH
    // Until its initialiser has run the flag reads as false, so a call from another static
    // initialiser would merely take the portable path.
    if (hasAvx2)
    {
        const int done = sumOfProductsAvx2(aRe, aIm, bRe, bIm, terms, re, im, count);
        // Handles the count % 16 elements left over: 257 bins would leave one, while the 272 that
        // FirFilter::Stage rounds them up to leave none.
        sumOfProductsScalar(aRe, aIm, bRe, bIm, terms, re, im, done, count);
        return KernelStatus::ok;
    }
#endif
    return portable::sumOfProductsSplit(aRe, aIm, bRe, bIm, terms, re, im, count);
}

namespace portable
{
// Uses no run-time detection, only what the build enables. It can be called directly as well as
// through the dispatching function, so it checks its arguments itself.
KernelStatus sumOfProductsSplit(const float* const* aRe, const float* const* aIm, const float* const* bRe,
                                const float* const* bIm, int terms, float* re, float* im, int count)
{
    if (const auto status = checkSumOfProducts(aRe, aIm, bRe, bIm, terms, re, im, count);
        status != KernelStatus::ok)
        return status;
    // The SSE loop goes in steps of 8, so for a count of 20 it returns 16 and the scalar loop
    // computes elements 16 to 19.
    const int done = sumOfProductsSse(aRe, aIm, bRe, bIm, terms, re, im, count);
    sumOfProductsScalar(aRe, aIm, bRe, bIm, terms, re, im, done, count);
    return KernelStatus::ok;
}
} // namespace portable

} // namespace velk::audio::kernels
