#include "engine/dsp/FirKernels.h"

namespace velk::audio::kernels
{

KernelStatus slidingDotProduct(const float* source, const float* taps, int tapCount, float* destination,
                               int count)
{
    if (source == nullptr || taps == nullptr || destination == nullptr)
        return KernelStatus::nullPointer;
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
            const float* window = source + j + i;
            for (int lane = 0; lane < lanes; ++lane)
                sums[lane] += tap * window[lane];
        }
        for (int lane = 0; lane < lanes; ++lane)
            destination[j + lane] = sums[lane];
    }
    for (; j < count; ++j)
    {
        float sum = 0.0f;
        for (int i = 0; i < tapCount; ++i)
            sum += taps[i] * source[j + i];
        destination[j] = sum;
    }
    return KernelStatus::ok;
}

KernelStatus multiplySplit(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* re,
                           float* im, int count)
{
    if (aRe == nullptr || aIm == nullptr || bRe == nullptr || bIm == nullptr || re == nullptr ||
        im == nullptr)
        return KernelStatus::nullPointer;
    if (count <= 0)
        return KernelStatus::badCount;
    for (int i = 0; i < count; ++i)
    {
        const float xr = aRe[i];
        const float xi = aIm[i];
        const float yr = bRe[i];
        const float yi = bIm[i];
        re[i] = xr * yr - xi * yi;
        im[i] = xr * yi + xi * yr;
    }
    return KernelStatus::ok;
}

KernelStatus multiplyAddSplit(const float* aRe, const float* aIm, const float* bRe, const float* bIm,
                              float* re, float* im, int count)
{
    if (aRe == nullptr || aIm == nullptr || bRe == nullptr || bIm == nullptr || re == nullptr ||
        im == nullptr)
        return KernelStatus::nullPointer;
    if (count <= 0)
        return KernelStatus::badCount;
    for (int i = 0; i < count; ++i)
    {
        const float xr = aRe[i];
        const float xi = aIm[i];
        const float yr = bRe[i];
        const float yi = bIm[i];
        re[i] += xr * yr - xi * yi;
        im[i] += xr * yi + xi * yr;
    }
    return KernelStatus::ok;
}

} // namespace velk::audio::kernels
