/*
 * Compares the FIR kernels with plain double-precision loops on random rows drawn from fixed
 * seeds, so a failure repeats. One test covers the sliding dot product of a source with a set of
 * taps, the other the sum of complex products whose real and imaginary parts lie in separate rows,
 * in its default and portable forms. Output buffers have one element more than the count, which
 * must keep its fill value. Once the sizes are swept, each test breaks one argument at a time and
 * expects a status code back.
 */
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
        // The last output reads taps - 1 samples beyond its own position, hence this length: 15
        // taps and 16 outputs need 30 samples, the last read being source[15 + 14].
        const auto source = signaltest::randomRows(random, 1, c.count + c.taps - 1)[0];
        const auto taps = signaltest::randomRows(random, 1, c.taps)[0];
        // The extra element stays at 99 unless the kernel writes more than count outputs.
        std::vector<float> destination(static_cast<std::size_t>(c.count) + 1, 99.0f);
        ASSERT_EQ(kernels::slidingDotProduct(source.data(), taps.data(), c.taps, destination.data(), c.count),
                  KernelStatus::ok);
        for (int j = 0; j < c.count; ++j)
        {
            double sum = 0.0;
            // Tap i meets source[j + i], so the taps are not reversed. A caller that wants a
            // convolution must store them back to front.
            for (int i = 0; i < c.taps; ++i)
                sum += static_cast<double>(source[static_cast<std::size_t>(j + i)]) *
                       static_cast<double>(taps[static_cast<std::size_t>(i)]);
            // The tolerance grows with the number of float products summed: 1e-6 for one tap,
            // 1.28e-4 for 128.
            ASSERT_NEAR(destination[static_cast<std::size_t>(j)], sum, 1e-6 * c.taps) << j;
        }
        EXPECT_EQ(destination.back(), 99.0f) << "wrote past the count";
    }

    // The first call is valid but for its null destination, and the other two have valid pointers
    // but a zero tap or output count, so each status has a single cause.
    float row[4] = {};
    EXPECT_EQ(kernels::slidingDotProduct(row, row, 1, nullptr, 1), KernelStatus::nullPointer);
    EXPECT_EQ(kernels::slidingDotProduct(row, row, 0, row + 2, 1), KernelStatus::badCount);
    EXPECT_EQ(kernels::slidingDotProduct(row, row, 1, row + 2, 0), KernelStatus::badCount);
}

TEST(FirKernels, SumOfSplitProductsMatchesADoublePrecisionSumAtEveryElement)
{
    using Kernel = KernelStatus (*)(const float* const*, const float* const*, const float* const*,
                                    const float* const*, int, float*, float*, int);
    const Kernel kernelsToTest[] = {kernels::sumOfProductsSplit, kernels::portable::sumOfProductsSplit};
    std::mt19937 random(19);
    // The counts lie below 8, on multiples of 8 and one above them (9, 17, 33, 513), so a loop
    // taking several elements at once must also finish a remainder.
    for (const Kernel kernel : kernelsToTest)
        for (const int terms : {1, 2, 5})
            for (const int count : {1, 3, 8, 9, 16, 17, 33, 513})
            {
                SCOPED_TRACE(std::to_string(terms) + " terms, " + std::to_string(count) + " elements" +
                             (kernel == kernels::sumOfProductsSplit ? "" : ", portable"));
                // The rows form four groups of terms rows: real and imaginary parts of the first
                // factors, then of the second. With 2 terms, rows 2 and 3 are the first factors'
                // imaginary parts.
                const auto rows = signaltest::randomRows(random, 4 * terms, count);
                std::vector<const float*> pointers;
                for (const auto& row : rows)
                    pointers.push_back(row.data());
                // Gives the start of one group in the pointer table: with 5 terms, part(2) begins
                // at pointer 10.
                const auto part = [&pointers, terms](int which) { return pointers.data() + which * terms; };
                std::vector<float> re(static_cast<std::size_t>(count) + 1, 99.0f);
                std::vector<float> im(static_cast<std::size_t>(count) + 1, 99.0f);
                ASSERT_EQ(kernels::sumOfProductsSplit(part(0), part(1), part(2), part(3), terms, re.data(),
                                                      im.data(), count),
                          KernelStatus::ok);
                for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i)
                {
                    std::complex<double> sum;
                    const auto n = static_cast<std::size_t>(terms);
                    // Plain complex products, with neither factor conjugated.
                    for (std::size_t t = 0; t < n; ++t)
                        sum += std::complex<double>(rows[t][i], rows[n + t][i]) *
                               std::complex<double>(rows[2 * n + t][i], rows[3 * n + t][i]);
                    ASSERT_NEAR(re[i], sum.real(), 1e-6 * terms) << i;
                    ASSERT_NEAR(im[i], sum.imag(), 1e-6 * terms) << i;
                }
                EXPECT_EQ(re.back(), 99.0f) << "wrote past the count";
                EXPECT_EQ(im.back(), 99.0f) << "wrote past the count";
            }

    float row[4] = {};
    const float* rows[] = {row};
    EXPECT_EQ(kernels::sumOfProductsSplit(rows, rows, rows, rows, 1, row, nullptr, 1),
              KernelStatus::nullPointer);
    EXPECT_EQ(kernels::sumOfProductsSplit(rows, rows, rows, rows, 1, row, row, 0), KernelStatus::badCount);
    EXPECT_EQ(kernels::sumOfProductsSplit(rows, rows, rows, rows, 0, row, row, 1), KernelStatus::badCount);
    EXPECT_EQ(kernels::portable::sumOfProductsSplit(rows, nullptr, rows, rows, 1, row, row, 1),
              KernelStatus::nullPointer);
}

} // namespace
