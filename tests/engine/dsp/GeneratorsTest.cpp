/*
 * Checks the tone and ramp generators against cosine formulas evaluated in double precision. The
 * tone tests sweep magnitude, frequency in cycles per sample and starting phase, then cover silent
 * magnitudes, counts that write nothing and refused frequencies. The ramp tests check the
 * raised-cosine curve on each channel, the complementary shape of rising and falling ramps, and
 * lengths too short to hold a curve.
 */
#include "engine/dsp/Generators.h"

#include "engine/dsp/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace velk::audio;

constexpr double pi = 3.14159265358979323846;

TEST(GenerateTone, MatchesADoubleReferenceForAnyPhase)
{
    struct Case
    {
        float magnitude;
        float frequency;
        float phase;
        int count;
        double tolerance; // relative to the magnitude; large phases lose float precision
    };
    // The phases 6.2831850f and 6.2831855f are neighbouring floats on either side of 2 pi, and
    // -12.566371f is close to -4 pi, so reduction to one turn is tested right at its edges. Near
    // 1000 floats are about 6e-5 apart, which is why those rows allow 1e-4.
    const Case cases[] = {
        {1.0f, 0.05f, 7.0f, 64, 2e-6},         {1.0f, 0.05f, -1.0f, 64, 2e-6},
        {0.5f, 0.125f, 0.0f, 1000, 2e-6},      {2.0f, 0.3f, 3.0f, 33, 2e-6},
        {1.0f, 0.01f, -1e-8f, 100, 2e-6},  // reduces to just below 2 pi: must not be refused
        {1.0f, 0.01f, -1e-38f, 100, 2e-6}, // the same with a far smaller remainder
        {1.0f, 0.01f, 6.2831850f, 100, 2e-6},  {1.0f, 0.01f, 6.2831855f, 100, 2e-6},
        {1.0f, 0.01f, -12.566371f, 100, 2e-6}, {1.0f, 0.2f, 1000.0f, 100, 1e-4},
        {1.0f, 0.2f, -1000.0f, 100, 1e-4},     {0.001f, 1.0f / 48000.0f, 0.7f, 48000, 2e-6},
    };
    for (const auto& c : cases)
    {
        std::vector<float> row(static_cast<std::size_t>(c.count));
        ASSERT_NO_THROW(generateTone(c.magnitude, c.frequency, c.phase, row.data(), c.count)) << c.phase;
        double worst = 0.0;
        for (int n = 0; n < c.count; ++n)
        {
            // The reference widens the same float frequency the generator receives. Using the
            // decimal 0.05 instead would add a phase error that grows with n.
            const double expected = c.magnitude * std::cos(2.0 * pi * static_cast<double>(c.frequency) * n +
                                                           static_cast<double>(c.phase));
            worst = std::max(worst, std::abs(row[static_cast<std::size_t>(n)] - expected));
        }
        EXPECT_LE(worst, c.tolerance * c.magnitude) << "phase " << c.phase << " frequency " << c.frequency;
    }
}

TEST(GenerateTone, SilentMagnitudesEmptyCountsAndBadFrequencies)
{
    // A magnitude that is zero, negative or NaN must still overwrite the row with zeros: the 5.0
    // filled in beforehand may not survive.
    for (const float magnitude : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        std::vector<float> row(8, 5.0f);
        generateTone(magnitude, 0.1f, 0.0f, row.data(), 8);
        EXPECT_EQ(row, std::vector<float>(8, 0.0f)) << magnitude;
    }

    // Zero and negative counts leave the row as it was, and a null row is accepted when the count
    // is zero.
    std::vector<float> row(8, 5.0f);
    generateTone(1.0f, 0.1f, 0.0f, row.data(), 0);
    generateTone(1.0f, 0.1f, 0.0f, row.data(), -3);
    generateTone(1.0f, 0.1f, 0.0f, nullptr, 0);
    EXPECT_EQ(row, std::vector<float>(8, 5.0f));

    // The upper limit is exclusive: 0.5, half the sample rate, is itself refused.
    for (const float frequency : {0.5f, 0.75f, -0.1f})
    {
        try
        {
            generateTone(1.0f, frequency, 0.0f, row.data(), 8);
            ADD_FAILURE() << "no exception for frequency " << frequency;
        }
        catch (const std::runtime_error& error)
        {
            // Searching backwards from position 0 can only match at the start, so this tests for a
            // prefix.
            EXPECT_EQ(std::string(error.what()).rfind("IPP exception: ", 0), 0u) << error.what();
        }
    }
}

TEST(MakeRamp, RaisedCosineMatchesADoubleReference)
{
    struct Case
    {
        int channels;
        int length;
        float from;
        float to;
    };
    const Case cases[] = {
        {1, 4, 0.0f, 1.0f},    {2, 4, 1.0f, 0.0f},         {3, 512, -0.5f, 2.0f},      {1, 2, 0.0f, 1.0f},
        {2, 1000, 1.0f, 1.0f}, {1, 48000, 0.0f, 0.00398f}, {2, 37, 7.943282f, 0.125f},
    };
    for (const auto& c : cases)
    {
        const Signal ramp = makeRamp(c.channels, c.length, c.from, c.to);
        ASSERT_EQ(ramp.getNumChannels(), c.channels);
        ASSERT_EQ(ramp.getLength(), c.length);
        // Half the distance between the ends. The curve starts exactly at from but stops one step
        // short of to, because n never reaches length: from 0 to 1 over 4 samples it ends at
        // 0.8535534.
        const double d = (static_cast<double>(c.to) - c.from) / 2.0;
        // Scales with the ends, and the small constant keeps a floor under quiet ramps: 0 to
        // 0.00398 allows about 5e-9.
        const double tolerance = 1e-6 * (std::abs(c.from) + std::abs(c.to)) + 1e-9;
        for (int channel = 0; channel < c.channels; ++channel)
            for (int n = 0; n < c.length; ++n)
            {
                const double expected = c.from + d * (1.0 - std::cos(pi * n / c.length));
                ASSERT_NEAR(ramp.getReadPointer(channel)[n], expected, tolerance)
                    << c.from << " to " << c.to << " length " << c.length << " channel " << channel << " n "
                    << n;
            }
    }

    // Copies one channel into a vector, so the result stays valid after a temporary signal is
    // gone.
    const auto values = [](const Signal& s, int channel)
    { return std::vector<float>(s.getReadPointer(channel), s.getReadPointer(channel) + s.getLength()); };
    const Signal up = makeRamp(1, 4, 0.0f, 1.0f);
    const std::vector<float> expectedUp{0.0f, 0.1464466f, 0.5f, 0.8535534f};
    const Signal down = makeRamp(2, 4, 1.0f, 0.0f);
    // Rising and falling ramps of equal length add up to 1 at each sample, for example 0.1464466 +
    // 0.8535534, so one table serves both.
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(values(up, 0)[i], expectedUp[i], 1e-6f);
        EXPECT_NEAR(values(down, 0)[i], 1.0f - expectedUp[i], 1e-6f);
        EXPECT_NEAR(values(down, 1)[i], 1.0f - expectedUp[i], 1e-6f);
    }
    // With equal ends the curve has no height, and the constant must come out exactly, without
    // rounding.
    EXPECT_EQ(values(makeRamp(1, 100, 0.25f, 0.25f), 0), std::vector<float>(100, 0.25f));
}

TEST(MakeRamp, ShortRampsAreTheConstantFrom)
{
    // A one-sample ramp is its first value; it must not become a gain of from + to.
    for (const auto& [from, to] : {std::pair{1.0f, 3.0f}, std::pair{2.0f, 0.5f}, std::pair{0.0f, 1.0f}})
    {
        const Signal ramp = makeRamp(2, 1, from, to);
        ASSERT_EQ(ramp.getNumChannels(), 2);
        ASSERT_EQ(ramp.getLength(), 1);
        EXPECT_EQ(ramp.getReadPointer(0)[0], from);
        EXPECT_EQ(ramp.getReadPointer(1)[0], from);
    }
    // No samples or no channels gives an empty signal rather than an exception.
    EXPECT_TRUE(makeRamp(2, 0, 1.0f, 0.0f).isEmpty());
    EXPECT_TRUE(makeRamp(0, 16, 1.0f, 0.0f).isEmpty());
}

} // namespace
