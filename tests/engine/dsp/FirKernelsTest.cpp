#include "engine/dsp/FirKernels.h"

#include "engine/dsp/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

namespace
{

using namespace velk::audio;

TEST(FirKernels, SlidingDotProductMatchesADoublePrecisionSumAtEveryPosition)
{
    struct Case
    {
        int taps;
        int count;
    };
    const Case cases[] = {{1, 1}, {1, 37}, {15, 16}, {15, 1024}, {128, 1}, {128, 100}, {128, 4096}, {3, 47}};
    std::mt19937 random(13);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.taps) + " taps, " + std::to_string(c.count) + " outputs");
        const auto source = signaltest::randomRows(random, 1, c.count + c.taps - 1)[0];
        const auto taps = signaltest::randomRows(random, 1, c.taps)[0];
        std::vector<float> destination(static_cast<std::size_t>(c.count) + 1, 99.0f);
        ASSERT_EQ(kernels::slidingDotProduct(source.data(), taps.data(), c.taps, destination.data(), c.count),
                  KernelStatus::ok);
        for (int j = 0; j < c.count; ++j)
        {
            double sum = 0.0;
            for (int i = 0; i < c.taps; ++i)
                sum += static_cast<double>(source[static_cast<std::size_t>(j + i)]) *
                       static_cast<double>(taps[static_cast<std::size_t>(i)]);
            ASSERT_NEAR(destination[static_cast<std::size_t>(j)], sum, 1e-6 * c.taps) << j;
        }
        EXPECT_EQ(destination.back(), 99.0f) << "wrote past the count";
    }

    float row[4] = {};
    EXPECT_EQ(kernels::slidingDotProduct(row, row, 1, nullptr, 1), KernelStatus::nullPointer);
    EXPECT_EQ(kernels::slidingDotProduct(row, row, 0, row + 2, 1), KernelStatus::badCount);
    EXPECT_EQ(kernels::slidingDotProduct(row, row, 1, row + 2, 0), KernelStatus::badCount);
}

TEST(FirKernels, SplitProductsMatchComplexProductsAndAccumulate)
{
    std::mt19937 random(19);
    for (const int count : {1, 3, 4, 5, 17, 513})
    {
        SCOPED_TRACE(count);
        const auto rows = signaltest::randomRows(random, 6, count);
        std::vector<float> re(rows[4]);
        std::vector<float> im(rows[5]);
        ASSERT_EQ(kernels::multiplyAddSplit(rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data(),
                                            re.data(), im.data(), count),
                  KernelStatus::ok);
        std::vector<float> productRe(static_cast<std::size_t>(count) + 1, 99.0f);
        std::vector<float> productIm(static_cast<std::size_t>(count) + 1, 99.0f);
        ASSERT_EQ(kernels::multiplySplit(rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data(),
                                         productRe.data(), productIm.data(), count),
                  KernelStatus::ok);
        for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i)
        {
            const std::complex<double> product =
                std::complex<double>(rows[0][i], rows[1][i]) * std::complex<double>(rows[2][i], rows[3][i]);
            EXPECT_NEAR(productRe[i], product.real(), 1e-6);
            EXPECT_NEAR(productIm[i], product.imag(), 1e-6);
            EXPECT_NEAR(re[i], rows[4][i] + product.real(), 1e-6);
            EXPECT_NEAR(im[i], rows[5][i] + product.imag(), 1e-6);
        }
        EXPECT_EQ(productRe.back(), 99.0f) << "wrote past the count";
    }

    float row[4] = {};
    EXPECT_EQ(kernels::multiplySplit(row, row, row, nullptr, row, row, 1), KernelStatus::nullPointer);
    EXPECT_EQ(kernels::multiplyAddSplit(row, row, row, row, row + 2, row + 3, 0), KernelStatus::badCount);
}

} // namespace
