#include "engine/dsp/FirKernels.h"

#include "engine/dsp/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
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

} // namespace
