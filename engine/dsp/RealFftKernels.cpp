#include "engine/dsp/RealFftKernels.h"

#include "engine/core/MathHelpers.h"

#include <fftw3.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <mutex>

namespace velk::audio::kernels
{

/** Plans for rows aligned like the planning rows (64 bytes) and, for any other rows, plans that
    assume no alignment. The inverse plans may overwrite their input: a work row, or bins that the
    caller gives up. */
struct RealFftPlan
{
    int size = 0;
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
    fftwf_plan forwardUnaligned = nullptr;
    fftwf_plan inverseUnaligned = nullptr;
    // A complex transform of size N in split form, real and imaginary rows N apart on both sides;
    // the pair kernels run it forward, and backward by swapping real and imaginary parts.
    fftwf_plan pair = nullptr;
};

namespace
{
constexpr int maximumOrder = 30;

// Published once per order with release semantics and never changed or freed afterwards.
std::array<std::atomic<const RealFftPlan*>, maximumOrder + 1> plans{};

std::mutex& getPlannerMutex()
{
    // Never destroyed: plans may be looked up during static destruction.
    static std::mutex* const mutex = new std::mutex;
    return *mutex;
}

/** log2 of size, or -1 when size is not a power of two in [2, 2^maximumOrder]. */
int getOrder(int size) noexcept
{
    if (size < 2 || (size & (size - 1)) != 0)
        return -1;
    const int order = integerLog2(size);
    return order <= maximumOrder ? order : -1;
}

int getBins(int size) noexcept
{
    return size / 2 + 1;
}

bool isAligned(const void* row) noexcept
{
    return fftwf_alignment_of(static_cast<float*>(const_cast<void*>(row))) == 0;
}

bool overlap(const void* a, std::size_t aBytes, const void* b, std::size_t bBytes) noexcept
{
    const auto aStart = reinterpret_cast<std::uintptr_t>(a);
    const auto bStart = reinterpret_cast<std::uintptr_t>(b);
    return aStart < bStart + bBytes && bStart < aStart + aBytes;
}

fftwf_complex* asFftw(Complex* row) noexcept
{
    // std::complex<float> has the layout of float[2], as fftwf_complex.
    return reinterpret_cast<fftwf_complex*>(row);
}

void destroy(RealFftPlan& plan) noexcept
{
    for (fftwf_plan* p :
         {&plan.forward, &plan.inverse, &plan.forwardUnaligned, &plan.inverseUnaligned, &plan.pair})
        if (*p != nullptr)
            fftwf_destroy_plan(*p);
}

/** Makes the four plans; the caller holds the planner lock. Null when FFTW gives no plan. */
const RealFftPlan* makePlan(int size)
{
    const auto sampleBytes = static_cast<std::size_t>(size) * sizeof(float);
    const auto binBytes = static_cast<std::size_t>(getBins(size)) * sizeof(Complex);
    auto* samples = static_cast<float*>(allocateAligned(sampleBytes));
    auto* bins = static_cast<Complex*>(allocateAligned(binBytes));
    auto* pairIn = static_cast<float*>(allocateAligned(2 * sampleBytes));
    auto* pairOut = static_cast<float*>(allocateAligned(2 * sampleBytes));

    // The estimating planner reads and writes neither row.
    auto* plan = new RealFftPlan;
    plan->size = size;
    plan->forward = fftwf_plan_dft_r2c_1d(size, samples, asFftw(bins), FFTW_ESTIMATE);
    plan->inverse = fftwf_plan_dft_c2r_1d(size, asFftw(bins), samples, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    plan->forwardUnaligned =
        fftwf_plan_dft_r2c_1d(size, samples, asFftw(bins), FFTW_ESTIMATE | FFTW_UNALIGNED);
    plan->inverseUnaligned = fftwf_plan_dft_c2r_1d(size, asFftw(bins), samples,
                                                   FFTW_ESTIMATE | FFTW_DESTROY_INPUT | FFTW_UNALIGNED);
    fftwf_iodim dimension{size, 1, 1};
    plan->pair = fftwf_plan_guru_split_dft(1, &dimension, 0, nullptr, pairIn, pairIn + size, pairOut,
                                           pairOut + size, FFTW_ESTIMATE);

    freeAligned(samples, sampleBytes);
    freeAligned(bins, binBytes);
    freeAligned(pairIn, 2 * sampleBytes);
    freeAligned(pairOut, 2 * sampleBytes);

    if (plan->forward == nullptr || plan->inverse == nullptr || plan->forwardUnaligned == nullptr ||
        plan->inverseUnaligned == nullptr || plan->pair == nullptr)
    {
        destroy(*plan);
        delete plan;
        return nullptr;
    }
    return plan;
}
} // namespace

KernelStatus planRealFft(int size, const RealFftPlan*& plan)
{
    plan = nullptr;
    const int order = getOrder(size);
    if (order < 0)
        return KernelStatus::fftSize;

    auto& slot = plans[static_cast<std::size_t>(order)];
    if (const auto* existing = slot.load(std::memory_order_acquire))
    {
        plan = existing;
        return KernelStatus::ok;
    }

    std::lock_guard<std::mutex> lock(getPlannerMutex());
    const RealFftPlan* made = slot.load(std::memory_order_acquire);
    if (made == nullptr)
    {
        made = makePlan(size);
        if (made == nullptr)
            return KernelStatus::fftPlan;
        slot.store(made, std::memory_order_release);
    }
    plan = made;
    return KernelStatus::ok;
}

const RealFftPlan* findRealFftPlan(int size) noexcept
{
    const int order = getOrder(size);
    return order < 0 ? nullptr : plans[static_cast<std::size_t>(order)].load(std::memory_order_acquire);
}

int getRealFftSize(const RealFftPlan* plan) noexcept
{
    return plan == nullptr ? 0 : plan->size;
}

KernelStatus forwardRealFft(const RealFftPlan* plan, const float* source, Complex* destination)
{
    if (plan == nullptr || source == nullptr || destination == nullptr)
        return KernelStatus::nullPointer;
    const int size = plan->size;
    if (overlap(source, static_cast<std::size_t>(size) * sizeof(float), destination,
                static_cast<std::size_t>(getBins(size)) * sizeof(Complex)))
        return KernelStatus::badArgument;

    // An out-of-place real-to-complex plan leaves its input unchanged.
    auto* input = const_cast<float*>(source);
    const bool aligned = isAligned(source) && isAligned(destination);
    fftwf_execute_dft_r2c(aligned ? plan->forward : plan->forwardUnaligned, input, asFftw(destination));
    return KernelStatus::ok;
}

KernelStatus inverseRealFft(const RealFftPlan* plan, const Complex* source, float* destination, Complex* work)
{
    if (plan == nullptr || source == nullptr || destination == nullptr || work == nullptr)
        return KernelStatus::nullPointer;
    const auto binBytes = static_cast<std::size_t>(getBins(plan->size)) * sizeof(Complex);
    if (overlap(source, binBytes, work, binBytes) ||
        overlap(source, binBytes, destination, static_cast<std::size_t>(plan->size) * sizeof(float)))
        return KernelStatus::badArgument;
    std::memcpy(work, source, binBytes);
    return inverseRealFftOverwriting(plan, work, destination);
}

KernelStatus inverseRealFftOverwriting(const RealFftPlan* plan, Complex* source, float* destination)
{
    if (plan == nullptr || source == nullptr || destination == nullptr)
        return KernelStatus::nullPointer;
    const int size = plan->size;
    const int bins = getBins(size);
    if (overlap(source, static_cast<std::size_t>(bins) * sizeof(Complex), destination,
                static_cast<std::size_t>(size) * sizeof(float)))
        return KernelStatus::badArgument;

    source[0].imag(0.0f);
    source[bins - 1].imag(0.0f);
    const bool aligned = isAligned(source) && isAligned(destination);
    fftwf_execute_dft_c2r(aligned ? plan->inverse : plan->inverseUnaligned, asFftw(source), destination);
    return KernelStatus::ok;
}

namespace
{
/** The checks the pair kernels share: rows present, 16-byte aligned (as at planning; the split
    plan is made for rows N apart at that alignment), and pair and work apart. */
KernelStatus checkPair(const RealFftPlan* plan, const float* pair, const float* work,
                       std::initializer_list<const float*> spectra)
{
    if (plan == nullptr || pair == nullptr || work == nullptr)
        return KernelStatus::nullPointer;
    for (const float* row : spectra)
        if (row == nullptr)
            return KernelStatus::nullPointer;
    const auto rowBytes = 2 * static_cast<std::size_t>(plan->size) * sizeof(float);
    if (!isAligned(pair) || !isAligned(work) || overlap(pair, rowBytes, work, rowBytes))
        return KernelStatus::badArgument;
    const auto binBytes = static_cast<std::size_t>(getBins(plan->size)) * sizeof(float);
    for (const float* row : spectra)
        if (overlap(row, binBytes, pair, rowBytes) || overlap(row, binBytes, work, rowBytes))
            return KernelStatus::badArgument;
    return KernelStatus::ok;
}
/** The two half spectra from the transform Z of a + i b in work (real parts, then imaginary
    parts): A[k] = (Z[k] + conj Z[N - k]) / 2, B[k] = (Z[k] - conj Z[N - k]) / 2i. */
void unpackPair(const float* work, int size, float* __restrict aRe, float* __restrict aIm,
                float* __restrict bRe, float* __restrict bIm) noexcept
{
    const float* zRe = work;
    const float* zIm = work + size;
    const float* mirrorRe = work + size; // mirrorRe[-k] = Re Z[N - k]
    const float* mirrorIm = work + 2 * size;
    aRe[0] = zRe[0]; // bin 0 is its own mirror
    aIm[0] = 0.0f;
    bRe[0] = zIm[0];
    bIm[0] = 0.0f;
    for (int k = 1; k <= size / 2; ++k)
    {
        aRe[k] = 0.5f * (zRe[k] + mirrorRe[-k]);
        aIm[k] = 0.5f * (zIm[k] - mirrorIm[-k]);
        bRe[k] = 0.5f * (zIm[k] + mirrorIm[-k]);
        bIm[k] = 0.5f * (mirrorRe[-k] - zRe[k]);
    }
}

/** W = A + i B over the whole circle (W[N - k] = conj A[k] + i conj B[k]; the imaginary parts of
    bins 0 and N/2 left out) into work, imaginary parts first. */
void packPair(const float* __restrict aRe, const float* __restrict aIm, const float* __restrict bRe,
              const float* __restrict bIm, int size, float* work) noexcept
{
    const int half = size / 2;
    float* wIm = work;
    float* wRe = work + size;
    float* mirrorIm = work + size; // mirrorIm[-k] = Im W[N - k]
    float* mirrorRe = work + 2 * size;
    wRe[0] = aRe[0];
    wIm[0] = bRe[0];
    wRe[half] = aRe[half];
    wIm[half] = bRe[half];
    for (int k = 1; k < half; ++k)
    {
        wRe[k] = aRe[k] - bIm[k];
        wIm[k] = aIm[k] + bRe[k];
        mirrorRe[-k] = aRe[k] + bIm[k];
        mirrorIm[-k] = bRe[k] - aIm[k];
    }
}
} // namespace

KernelStatus forwardRealFftPair(const RealFftPlan* plan, const float* pair, float* aRe, float* aIm,
                                float* bRe, float* bIm, float* work)
{
    if (const auto status = checkPair(plan, pair, work, {aRe, aIm, bRe, bIm}); status != KernelStatus::ok)
        return status;
    const int size = plan->size;
    auto* input = const_cast<float*>(pair); // an out-of-place complex plan leaves its input unchanged
    fftwf_execute_split_dft(plan->pair, input, input + size, work, work + size);

    unpackPair(work, size, aRe, aIm, bRe, bIm);
    return KernelStatus::ok;
}

KernelStatus inverseRealFftPair(const RealFftPlan* plan, const float* aRe, const float* aIm, const float* bRe,
                                const float* bIm, float* pair, float* work)
{
    if (const auto status = checkPair(plan, pair, work, {aRe, aIm, bRe, bIm}); status != KernelStatus::ok)
        return status;
    const int size = plan->size;
    // The forward plan run on (Im W, Re W) gives (Im w, Re w) of the backward transform
    // w = a + i b of W.
    packPair(aRe, aIm, bRe, bIm, size, work);
    fftwf_execute_split_dft(plan->pair, work, work + size, pair + size, pair);
    return KernelStatus::ok;
}

} // namespace velk::audio::kernels
