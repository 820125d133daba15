/*
 * Checks the numeric helpers and the two value mappings at the inputs where they are easiest to
 * get wrong: ties, limits, NaN, zero and negative numbers. The tests share no state, and the
 * larger ones walk a table of inputs and expected results, adding the input to the message so that
 * a failed row can be recognised. The mappings are called through pointers to their base class, so
 * their overrides are exercised as well.
 */
#include "engine/core/MathHelpers.h"
#include "engine/core/IdentityValueMapping.h"
#include "engine/core/LogarithmicValueMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

namespace
{

using namespace velk;

TEST(MathHelpers, RoundToInt64RoundsHalvesAwayFromZero)
{
    struct Case
    {
        double x;
        int64_t expected;
    };
    // The two values next to 0.5 guard against rounding by adding 0.5 and truncating: that sum is
    // already 1.0 in double. NaN gives 0, and values beyond the integer range stop at its limits.
    const Case cases[] = {
        {2.5, 3},
        {-2.5, -3},
        {2.4999, 2},
        {-2.4999, -2},
        {0.0, 0},
        {0.49999999999999994, 0},
        {-0.49999999999999994, 0},
        {4503599627370497.0, 4503599627370497}, // odd integer above 2^52: no carry from + 0.5
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {1e300, std::numeric_limits<int64_t>::max()},
        {-1e300, std::numeric_limits<int64_t>::min()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundToInt64(c.x), c.expected) << "x = " << c.x;
}

TEST(MathHelpers, DecibelConversions)
{
    EXPECT_FLOAT_EQ(gainToDecibels(0.0f, -120.0f), -120.0f);
    EXPECT_FLOAT_EQ(gainToDecibels(1.0f, -120.0f), 0.0f);
    EXPECT_NEAR(gainToDecibels(0.5f, -120.0f), -6.0206f, 1e-4f);
    EXPECT_FLOAT_EQ(gainToDecibels(-1.0f, -120.0f), -120.0f);
    EXPECT_FLOAT_EQ(gainToDecibels(1e-9f, -120.0f), -120.0f);
    // With no floor passed, zero gain gives an infinity and a negative gain NaN, where the calls
    // above return the floor of -120.
    EXPECT_TRUE(std::isinf(gainToDecibels(0.0f)));
    EXPECT_TRUE(std::isnan(gainToDecibels(-1.0f)));
    EXPECT_NEAR(decibelsToGain(-6.0f), 0.501187f, 1e-6f);
    EXPECT_FLOAT_EQ(decibelsToGain(0.0f), 1.0f);
}

TEST(MathHelpers, WrapPhaseReducesIntoMinusPiToPi)
{
    // One full turn is taken off or added: 7 - 6.283185 = 0.716815, and -4 + 6.283185 = 2.283185.
    EXPECT_NEAR(wrapPhase(7.0f), 0.716815f, 1e-5f);
    EXPECT_NEAR(wrapPhase(-4.0f), 2.283185f, 1e-5f);
    EXPECT_FLOAT_EQ(wrapPhase(1.0f), 1.0f);
    for (float phase = -100.0f; phase < 100.0f; phase += 0.37f)
    {
        const float wrapped = wrapPhase(phase);
        EXPECT_LE(std::abs(wrapped), 3.1415929f) << phase;
        EXPECT_NEAR(std::cos(wrapped), std::cos(phase), 1e-4f) << phase;
    }
}

TEST(MathHelpers, PowersOfTwo)
{
    struct Case
    {
        int n;
        int log2;
        int next;
        int nearest;
    };
    // Ties go down: 3 lies midway between 2 and 4 and gives 2, and 6 gives 4. Zero and negative
    // input gives 0, 1 and 0 instead of an error.
    const Case cases[] = {
        {-5, 0, 1, 0},
        {0, 0, 1, 0},
        {1, 0, 1, 1},
        {2, 1, 2, 2},
        {3, 1, 4, 2},
        {6, 2, 8, 4},
        {7, 2, 8, 8},
        {1023, 9, 1024, 1024},
        {1024, 10, 1024, 1024},
        {1025, 10, 2048, 1024},
        {1 << 30, 30, 1 << 30, 1 << 30},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(integerLog2(c.n), c.log2) << c.n;
        EXPECT_EQ(nextPowerOfTwo(c.n), c.next) << c.n;
        EXPECT_EQ(nearestPowerOfTwo(c.n), c.nearest) << c.n;
    }
    EXPECT_EQ(integerLog2(std::numeric_limits<int>::min()), 0);
    // The next power would be 2^31, which an int cannot hold.
    EXPECT_THROW(nextPowerOfTwo((1 << 30) + 1), std::out_of_range);
}

TEST(ValueMapping, IdentityAndLogarithmic)
{
    const std::shared_ptr<BaseValueMapping> identity = std::make_shared<IdentityValueMapping>();
    const std::shared_ptr<BaseValueMapping> logarithmic = std::make_shared<LogarithmicValueMapping>();

    EXPECT_DOUBLE_EQ(identity->forward(-3.5), -3.5);
    EXPECT_DOUBLE_EQ(identity->inverse(42.0), 42.0);
    EXPECT_DOUBLE_EQ(logarithmic->forward(1000.0), 3.0);
    EXPECT_DOUBLE_EQ(logarithmic->inverse(3.0), 1000.0);
    EXPECT_TRUE(std::isinf(logarithmic->forward(0.0)));
    EXPECT_TRUE(std::isnan(logarithmic->forward(-1.0)));
    EXPECT_FALSE(identity->queryFlag());
    EXPECT_FALSE(logarithmic->queryFlag());
}

} // namespace
