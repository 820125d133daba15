/*
 * Checks a noise generator by predicting its rows from the raw seeded uniform sequence. The
 * generator is set up through setUniform, and each generate or fill call then consumes the next
 * stretch of that sequence, row after row, before later rows are blended with row 0. Because this
 * position carries over between calls, the tests depend on how many values earlier calls drew.
 * Statistics over a long signal confirm range, variance and correlation, and the last tests cover
 * limited correlations, empty requests and refused settings.
 */
#include "engine/dsp/NoiseGenerator.h"

#include "SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace velk::audio;
using signaltest::Rows;
using signaltest::toRows;

// The generator's sequence for a seed: values [from, from + count).
std::vector<float> sequence(float level, unsigned seed, std::size_t from, std::size_t count)
{
    // Generates from the start of the seed each time and drops the first values, so the result
    // depends only on the position asked for. EXPECT is used because ASSERT cannot return from a
    // function with a result.
    kernels::UniformRandom random;
    EXPECT_EQ(random.init(0.0f, level, seed), KernelStatus::ok);
    std::vector<float> values(from + count);
    EXPECT_EQ(random.generate(values.data(), static_cast<int>(values.size())), KernelStatus::ok);
    return std::vector<float>(values.begin() + static_cast<std::ptrdiff_t>(from), values.end());
}

TEST(NoiseGenerator, RowsTakeTheSequenceInOrderAndBlendWithRowZero)
{
    // Row i is values [i n, (i + 1) n) of the seeded sequence, then sqrt(r) row 0 + sqrt(1 - r) row i;
    // the next call goes on after the last row.
    constexpr int n = 512;
    struct Case
    {
        int channels;
        float level;
        float correlation;
        unsigned seed;
    };
    const Case cases[] = {{2, 1.0f, 0.0f, 0},  {1, 1.0f, 0.0f, 1},   {3, 0.25f, 0.0f, 7},
                          {4, 1.0f, 0.5f, 42}, {2, 2.0f, 0.25f, 3u}, {3, 1.0f, 1.0f, 5}};
    for (const auto& c : cases)
    {
        NoiseGenerator noise;
        noise.setUniform(c.channels, c.level, c.correlation, c.seed);
        EXPECT_EQ(noise.getNumChannels(), c.channels);
        const Rows first = toRows(noise.generate(n));
        const Rows second = toRows(noise.generate(n));
        ASSERT_EQ(first.size(), static_cast<std::size_t>(c.channels));

        // At correlation 1 the later rows are copies of row 0 and draw nothing, so a call uses up
        // n values instead of channels * n. With three channels the second call starts at value
        // 512 rather than 1536.
        const int rowsPerCall = c.correlation == 1.0f ? 1 : c.channels;
        const auto un = static_cast<std::size_t>(n);
        for (int call = 0; call < 2; ++call)
        {
            const Rows& rows = call == 0 ? first : second;
            const std::size_t start = static_cast<std::size_t>(call * rowsPerCall) * un;
            const auto row0 = sequence(c.level, c.seed, start, un);
            EXPECT_EQ(rows[0], row0) << "call " << call;
            for (std::size_t i = 1; i < rows.size(); ++i)
            {
                if (c.correlation == 1.0f)
                {
                    EXPECT_EQ(rows[i], row0);
                    continue;
                }
                // Row i keeps its own stretch of the sequence even when blended. For r = 0.25 the
                // weights are a = 0.5 and b = 0.866, and at r = 0 the row must be its own stretch
                // alone.
                const auto own = sequence(c.level, c.seed, start + i * un, un);
                const float a = std::sqrt(c.correlation);
                const float b = std::sqrt(1.0f - c.correlation);
                for (std::size_t k = 0; k < un; ++k)
                    ASSERT_FLOAT_EQ(rows[i][k], c.correlation == 0.0f ? own[k] : a * row0[k] + b * own[k])
                        << c.channels << " channels, r " << c.correlation << ", call " << call << ", row "
                        << i;
            }
        }
    }
}

TEST(NoiseGenerator, SameSettingsSameNoiseAndSeedsDiffer)
{
    const auto make = [](unsigned seed, float correlation)
    {
        NoiseGenerator noise;
        noise.setUniform(3, 1.0f, correlation, seed);
        // Two calls of different lengths, joined per row, so the comparison also covers the state
        // carried from one call to the next.
        Rows rows = toRows(noise.generate(300));
        const Rows more = toRows(noise.generate(100));
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i].insert(rows[i].end(), more[i].begin(), more[i].end());
        return rows;
    };
    for (const float correlation : {0.0f, 0.3f, 1.0f})
    {
        EXPECT_EQ(make(0, correlation), make(0, correlation));
        EXPECT_EQ(make(1, correlation), make(1, correlation));
        const Rows zero = make(0, correlation);
        const Rows one = make(1, correlation);
        for (std::size_t i = 0; i < zero.size(); ++i)
            EXPECT_NE(zero[i], one[i]) << "row " << i << ", r " << correlation;
    }

    // setUniform restarts the sequence.
    NoiseGenerator noise;
    noise.setUniform(3, 1.0f, 0.3f, 1);
    // Moves the sequence on by 77 values per row, so the next setUniform has something to undo
    // even though its settings are the same.
    noise.generate(77);
    noise.setUniform(3, 1.0f, 0.3f, 1);
    Rows expected = make(1, 0.3f);
    // Only the first 300 values are comparable, and the call below must also ask for 300: row 1
    // starts at value n of the sequence, so another length would give other rows.
    for (auto& row : expected)
        row.resize(300);
    EXPECT_EQ(toRows(noise.generate(300)), expected);
}

TEST(NoiseGenerator, LevelAndCorrelationStatistics)
{
    // Uniform in [0, level] with mean level / 2; independent rows at r = 0; rows that are blended
    // with row 0 by sqrt r correlate with it by sqrt r (both parts have the same variance).
    constexpr int n = 200000;
    struct Case
    {
        float level;
        float correlation;
    };
    for (const auto& c : {Case{1.0f, 0.0f}, Case{0.37f, 0.0f}, Case{1.0f, 0.25f}, Case{1.0f, 1.0f}})
    {
        NoiseGenerator noise;
        noise.setUniform(2, c.level, c.correlation, 11);
        const Signal signal = noise.generate(n);
        const Rows rows = toRows(signal);
        for (const float x : rows[0])
            ASSERT_TRUE(x >= 0.0f && x <= c.level) << x;
        // Blended rows are left out because their weights add up to more than 1: at r = 0.25 they
        // reach 0.5 + 0.866 = 1.366 times the level. At r = 1 row 1 repeats row 0, which is
        // already checked.
        if (c.correlation == 0.0f)
        {
            for (const float x : rows[1])
                ASSERT_TRUE(x >= 0.0f && x <= c.level) << x;
        }

        // Sums are kept in double, as adding 200000 floats in single precision would lose digits
        // that the tolerances need.
        double m0 = 0.0;
        double m1 = 0.0;
        for (int k = 0; k < n; ++k)
        {
            m0 += rows[0][static_cast<std::size_t>(k)];
            m1 += rows[1][static_cast<std::size_t>(k)];
        }
        m0 /= n;
        m1 /= n;
        // Only row 0 has mean level / 2. A blended row has (sqrt r + sqrt(1 - r)) times that, so
        // m1 serves just to centre row 1.
        EXPECT_NEAR(m0, c.level / 2.0, 5e-3 * c.level);
        double s01 = 0.0;
        double s00 = 0.0;
        double s11 = 0.0;
        for (int k = 0; k < n; ++k)
        {
            const double a = rows[0][static_cast<std::size_t>(k)] - m0;
            const double b = rows[1][static_cast<std::size_t>(k)] - m1;
            s01 += a * b;
            s00 += a * a;
            s11 += b * b;
        }
        // A uniform value has variance level * level / 12. The tolerance works out at one percent
        // of it.
        EXPECT_NEAR(s00 / n, c.level * c.level / 12.0, 5e-3 * c.level * c.level / 12.0 * 2.0);
        // For r = 0.25 the expected coefficient is 0.5, not 0.25: the setting is the square of the
        // correlation with row 0.
        EXPECT_NEAR(s01 / std::sqrt(s00 * s11), std::sqrt(c.correlation), 1e-2) << c.correlation;
    }

    // Level 0 is silence.
    NoiseGenerator silent;
    silent.setUniform(2, 0.0f, 0.0f, 4);
    const Signal zeros = silent.generate(64);
    EXPECT_EQ(zeros.getMinimum(), std::vector<float>(2, 0.0f));
    EXPECT_EQ(zeros.getMaximum(), std::vector<float>(2, 0.0f));
}

TEST(NoiseGenerator, CorrelationOutsideZeroToOneIsLimited)
{
    // sqrt(1 - r) or sqrt(r) of a correlation outside [0, 1] would make every later row NaN.
    const auto rows = [](float correlation)
    {
        NoiseGenerator noise;
        noise.setUniform(2, 1.0f, correlation, 6);
        return toRows(noise.generate(256));
    };
    // Comparing vectors also catches NaN, since NaN is unequal to itself. A value of 1.5 must act
    // as 1, with identical rows, and -0.5 as 0, with independent ones.
    EXPECT_EQ(rows(1.5f), rows(1.0f));
    EXPECT_EQ(rows(-0.5f), rows(0.0f));
}

TEST(NoiseGenerator, ShapesAndRefusals)
{
    // A new generator has no channels and writes nothing.
    NoiseGenerator unset;
    EXPECT_EQ(unset.generate(16).getNumChannels(), 0);
    Signal untouched(2, 8, 3.0);
    unset.fill(untouched);
    EXPECT_EQ(toRows(untouched), Rows(2, std::vector<float>(8, 3.0f)));

    NoiseGenerator noise;
    noise.setUniform(2, 1.0f, 0.0f, 8);
    // Empty requests must not draw from the sequence: the fill below still starts at value 0.
    EXPECT_TRUE(noise.generate(0).isEmpty());
    EXPECT_TRUE(noise.generate(-5).isEmpty());

    // fill writes the generator's rows of a wider signal and leaves the others alone.
    Signal wide(3, 32, 5.0);
    noise.fill(wide);
    const Rows rows = toRows(wide);
    EXPECT_EQ(rows[0], sequence(1.0f, 8, 0, 32));
    EXPECT_EQ(rows[1], sequence(1.0f, 8, 32, 32));
    EXPECT_EQ(rows[2], std::vector<float>(32, 5.0f));

    // A narrower signal has no rows for the later channels.
    Signal mono(1, 32, 0.0);
    // An invalid_argument is a logic_error, so these refusals are of a different kind from the
    // runtime_error expected for bad levels below.
    EXPECT_THROW(noise.fill(mono), std::invalid_argument);
    EXPECT_THROW(noise.setUniform(-1, 1.0f, 0.0f, 1), std::invalid_argument);

    // A negative or non-finite level is refused and leaves the generator as it was.
    NoiseGenerator refused;
    refused.setUniform(2, 1.0f, 0.0f, 8);
    for (const float level :
         {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        try
        {
            // Channels, correlation and seed all differ from the settings in force, so adopting
            // them before the level is rejected would change the channel count or the rows checked
            // afterwards.
            refused.setUniform(3, level, 0.5f, 2);
            ADD_FAILURE() << "level " << level << " accepted";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_EQ(std::string(error.what()).rfind("IPP exception: ", 0), 0u) << error.what();
        }
    }
    EXPECT_EQ(refused.getNumChannels(), 2);
    const Rows after = toRows(refused.generate(32));
    EXPECT_EQ(after[0], sequence(1.0f, 8, 0, 32));
    EXPECT_EQ(after[1], sequence(1.0f, 8, 32, 32));
}

} // namespace
