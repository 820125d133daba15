/*
 * Checks the random generator by the sequences it yields: repeatable for a seed, continued across
 * calls, inside the requested range, evenly spread, and unaffected by refused arguments. Two
 * helpers feed the tests. One draws from a generator the test owns, so its place in the sequence
 * carries over; the other sets up a fresh generator and starts from the first value. Seeds are
 * fixed, so the statistical bounds see the same samples on each run.
 */
#include "engine/dsp/UniformRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

using namespace velk::audio;

std::vector<float> draw(kernels::UniformRandom& random, int count)
{
    std::vector<float> values(static_cast<std::size_t>(count));
    EXPECT_EQ(random.generate(values.data(), count), KernelStatus::ok);
    return values;
}

std::vector<float> sequence(float low, float high, std::uint32_t seed, int count)
{
    kernels::UniformRandom random;
    EXPECT_EQ(random.init(low, high, seed), KernelStatus::ok);
    return draw(random, count);
}

double mean(const std::vector<float>& v)
{
    double sum = 0.0;
    for (const float x : v)
        sum += x;
    return sum / static_cast<double>(v.size());
}

// Pearson coefficient: the covariance over the root of both variances, with the common 1/n
// cancelling. b must be at least as long as a, and a constant input gives 0/0, a NaN.
double correlation(const std::vector<float>& a, const std::vector<float>& b)
{
    const double ma = mean(a);
    const double mb = mean(b);
    double ab = 0.0;
    double aa = 0.0;
    double bb = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return ab / std::sqrt(aa * bb);
}

TEST(UniformRandom, DeterministicPerSeedAndContinuesAcrossCalls)
{
    const std::vector<std::uint32_t> seeds{0u, 1u, 2u, 12345u, 0xffffffffu};
    std::vector<std::vector<float>> sequences;
    for (const auto seed : seeds)
    {
        const auto whole = sequence(0.0f, 1.0f, seed, 1000);
        EXPECT_EQ(sequence(0.0f, 1.0f, seed, 1000), whole) << seed;

        // Split calls continue the sequence; init restarts it.
        kernels::UniformRandom random;
        ASSERT_EQ(random.init(0.0f, 1.0f, seed), KernelStatus::ok);
        auto parts = draw(random, 1);
        // With the single value drawn above, 300 + 99 + 600 makes the 1000 values of whole, cut at
        // uneven places.
        for (const int count : {300, 99, 600})
        {
            const auto part = draw(random, count);
            parts.insert(parts.end(), part.begin(), part.end());
        }
        EXPECT_EQ(parts, whole) << seed;
        ASSERT_EQ(random.init(0.0f, 1.0f, seed), KernelStatus::ok);
        EXPECT_EQ(draw(random, 1000), whole) << seed;

        for (const auto& other : sequences)
            EXPECT_NE(other, whole) << seed;
        sequences.push_back(whole);
    }

    // A default generator is seed 0 in [0, 1].
    kernels::UniformRandom fresh;
    EXPECT_EQ(draw(fresh, 1000), sequences[0]);

    // The range scales the same fractions.
    const auto scaled = sequence(-2.0f, 6.0f, 0, 1000);
    // A fraction of 0.25 has to come out as -2 + 8 * 0.25 = 0; the tolerance covers float
    // rounding.
    for (std::size_t i = 0; i < scaled.size(); ++i)
        EXPECT_NEAR(scaled[i], -2.0f + 8.0f * sequences[0][i], 1e-6f);
}

TEST(UniformRandom, ValuesStayInTheRange)
{
    struct Case
    {
        float low;
        float high;
    };
    // Equal bounds leave one legal value, the width of -3e38 to 3e38 is too large for a float, and
    // floats near 1e7 are 1 apart, so that row has just its two bounds to return.
    const Case cases[] = {{0.0f, 1.0f},        {0.0f, 0.0f},   {-1.0f, 1.0f},
                          {2.5f, 2.5f},        {0.0f, 1e-30f}, {-3e38f, 3e38f},
                          {1e7f, 1e7f + 1.0f}, {-1.0f, 1e-8f}, {0.0f, 7.42462f}};
    for (const auto& c : cases)
    {
        const auto v = sequence(c.low, c.high, 3, 20000);
        // A NaN fails both comparisons, so it counts as outside too.
        for (const float x : v)
            ASSERT_TRUE(x >= c.low && x <= c.high) << x << " outside [" << c.low << ", " << c.high << "]";
    }
}

TEST(UniformRandom, StatisticsOfALargeSample)
{
    // For 10^6 values the standard errors are about 3e-4 for the mean and 1e-3 for correlations;
    // the bounds allow five of them.
    constexpr int count = 1000000;
    for (const std::uint32_t seed : {0u, 1u, 77u})
    {
        const auto v = sequence(0.0f, 1.0f, seed, count);
        const double m = mean(v);
        EXPECT_NEAR(m, 0.5, 1.5e-3) << seed;
        double variance = 0.0;
        for (const float x : v)
            variance += (x - m) * (x - m);
        variance /= count;
        EXPECT_NEAR(variance, 1.0 / 12.0, 5e-4) << seed;

        // Neighbours and values 7 apart are uncorrelated.
        for (const std::size_t lag : {1u, 7u})
        {
            // head[i] is v[i] and tail[i] is v[i + lag]; both are cut to count - lag values so
            // that they pair up.
            const std::vector<float> head(v.begin(), v.end() - static_cast<std::ptrdiff_t>(lag));
            const std::vector<float> tail(v.begin() + static_cast<std::ptrdiff_t>(lag), v.end());
            EXPECT_LT(std::abs(correlation(head, tail)), 5e-3) << seed << " lag " << lag;
        }

        // Sixty-four equal bins: chi-square with 63 degrees of freedom (mean 63, sd 11.2).
        std::vector<int> bins(64, 0);
        // A value of exactly 1 gives 64, one past the last bin, so it is counted in bin 63.
        for (const float x : v)
            ++bins[std::min<std::size_t>(63, static_cast<std::size_t>(x * 64.0f))];
        double chiSquare = 0.0;
        const double expected = count / 64.0;
        for (const int b : bins)
            chiSquare += (b - expected) * (b - expected) / expected;
        // With 15625 values expected per bin, the limits come to 119 and 18.2. A sum below the
        // lower one means bins more equal than chance would make them.
        EXPECT_LT(chiSquare, 63.0 + 5.0 * 11.2) << seed;
        EXPECT_GT(chiSquare, 63.0 - 4.0 * 11.2) << seed;
    }
    // Neighbouring seeds give unrelated sequences.
    EXPECT_LT(std::abs(correlation(sequence(0, 1, 4, count), sequence(0, 1, 5, count))), 5e-3);
}

TEST(UniformRandom, RefusedRangesAndRowsChangeNothing)
{
    kernels::UniformRandom random;
    ASSERT_EQ(random.init(0.0f, 2.0f, 9), KernelStatus::ok);
    const auto expected = sequence(0.0f, 2.0f, 9, 10);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float ranges[][2] = {{1.0f, 0.0f}, {nan, 1.0f},  {0.0f, nan},
                               {0.0f, inf},  {-inf, 0.0f}, {0.0f, -1.0f}};
    // Seed 1 differs from the seed 9 in use, so a refused init that still stored its seed would
    // show in the final draw.
    for (const auto& range : ranges)
        EXPECT_EQ(random.init(range[0], range[1], 1), KernelStatus::randomRange)
            << range[0] << ", " << range[1];
    float row[4];
    EXPECT_EQ(random.generate(row, 0), KernelStatus::badCount);
    EXPECT_EQ(random.generate(row, -1), KernelStatus::badCount);
    EXPECT_EQ(random.generate(nullptr, 4), KernelStatus::nullPointer);

    // The first ten values of seed 9 in [0, 2] still come out, so no refused call moved the
    // sequence on.
    EXPECT_EQ(draw(random, 10), expected);
}

} // namespace
