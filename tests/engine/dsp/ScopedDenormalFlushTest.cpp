/*
 * Verifies a scope guard that makes the CPU treat denormal floats as zero. The mode must be on
 * inside the scope, survive a nested guard, and return to its earlier state on normal exit and
 * when an exception unwinds the scope.
 */
#include "engine/dsp/ScopedDenormalFlush.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

using velk::audio::ScopedDenormalFlush;

// The volatile copies force a real multiplication at run time. A product folded by the compiler
// would ignore the floating-point mode that is set at that moment.
float multiply(float a, float b)
{
    volatile float x = a;
    volatile float y = b;
    return x * y;
}

#if defined(__SSE__) || defined(__x86_64__)
TEST(ScopedDenormalFlush, FlushesForItsScopeAndRestoresThePreviousMode)
{
    const float smallest = std::numeric_limits<float>::min(); // smallest normal
    const float denormal = smallest / 4.0f;
    ASSERT_FALSE(ScopedDenormalFlush::isActive());
    ASSERT_NE(multiply(smallest, 0.5f), 0.0f) << "denormal results exist outside the guard";

    {
        ScopedDenormalFlush guard;
        EXPECT_TRUE(ScopedDenormalFlush::isActive());
        EXPECT_EQ(multiply(smallest, 0.5f), 0.0f) << "flush to zero";
        EXPECT_EQ(multiply(denormal, 1.0f), 0.0f) << "denormals are zero";
        {
            ScopedDenormalFlush nested;
            EXPECT_TRUE(ScopedDenormalFlush::isActive());
        }
        EXPECT_TRUE(ScopedDenormalFlush::isActive()) << "a nested guard restores the outer mode";
    }

    EXPECT_FALSE(ScopedDenormalFlush::isActive());
    EXPECT_NE(multiply(smallest, 0.5f), 0.0f);

    try
    {
        ScopedDenormalFlush guard;
        throw 1;
    }
    catch (int)
    {
    }
    EXPECT_FALSE(ScopedDenormalFlush::isActive()) << "restored when an exception leaves the scope";
}
#endif

} // namespace
