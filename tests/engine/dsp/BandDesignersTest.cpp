/*
 * Checks the magnitude responses of equalizer filters, given as linear gain per frequency, against
 * closed formulas, hand-worked numbers and relations between the designers. A designer takes a
 * list of frequencies in Hz and returns a one-channel Signal with one value per frequency;
 * values() turns that into a plain vector, and gainOf() converts decibel settings into the linear
 * factors to expect. The tests go from fixed values through identities and the dispatch by band
 * kind to the limits at 0 Hz and zero width, and end with a sweep over a parameter grid. They
 * share no state, so their order does not matter.
 */
#include "engine/dsp/BandDesigners.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace velk::audio;

// Unpacks a response into a vector that can be compared as a whole. The channel check is
// non-fatal: a wrong count is reported, and a non-empty signal still has its first channel read.
std::vector<float> values(const Signal& signal)
{
    EXPECT_EQ(signal.getNumChannels(), 1);
    // Returning here keeps the result independent of what the channel pointer is when there are no
    // samples.
    if (signal.isEmpty())
        return {};
    return std::vector<float>(signal.getReadPointer(0), signal.getReadPointer(0) + signal.getLength());
}

// Amplitude decibels: 20 dB is a factor of 10, so 6 dB gives 1.99526 and -6 dB its reciprocal
// 0.50119. The power is taken in double and rounded to float once.
float gainOf(float decibels)
{
    return static_cast<float>(std::pow(10.0, decibels / 20.0));
}

TEST(BandDesigners, KnownValues)
{
    const float rootHalf = 0.70710678f;
    // At the corner a shelf has 1 / sqrt 2 of its extra gain, the part above 1, and so does a peak
    // at its band edge: for 6 dB 1 + 0.99526 x 0.70711 = 1.70376, for 12 dB 1 + 2.98107 x 0.70711
    // = 3.10793.
    const float shelfCorner = 1.0f + (gainOf(6.0f) - 1.0f) * rootHalf; // 1.704
    const float peakEdge = 1.0f + (gainOf(12.0f) - 1.0f) * rootHalf;
    // At centre x 2^(b/2) the peak's t is exactly 1, so v = sqrt 2.
    const float edge = 1000.0f * std::sqrt(2.0f);
    struct Case
    {
        std::string name;
        Signal response;
        std::vector<float> expected;
        float tolerance;
    };
    // Pass filters follow 1 / sqrt(1 + x^(2n)) with x the frequency ratio: an octave past the
    // cutoff at order 2 that is 1 / sqrt 17 = 0.24254. Cuts are expected as reciprocals of boosts.
    // Shelf resonance adds to the gain at the corner, so 6 dB with 3 dB is worked out from 9 dB: 1
    // + 1.81838 x 0.70711 = 2.28579.
    const Case cases[] = {
        {"low pass",
         designLowPassMagnitude({0, 1000, 2000}, 1000, 2, 0),
         {1.0f, rootHalf, 0.24253563f},
         1e-6f},
        {"high pass",
         designHighPassMagnitude({0, 500, 1000}, 1000, 2, 0),
         {0.0f, 0.24253563f, rootHalf},
         1e-6f},
        {"low pass +6 dB resonance", designLowPassMagnitude({1000}, 1000, 2, 6), {1.41087f}, 1e-5f},
        {"high pass -6 dB resonance",
         designHighPassMagnitude({250}, 250, 3, -6),
         {gainOf(-6) * rootHalf},
         1e-6f},
        {"low pass order 0.5",
         designLowPassMagnitude({0, 1000, 4000}, 1000, 0.5f, 0),
         {1.0f, rootHalf, 1.0f / std::sqrt(5.0f)},
         1e-6f},
        {"low pass order 8",
         designLowPassMagnitude({500, 1000, 2000}, 1000, 8, 0),
         {1.0f / std::sqrt(1.0f + std::pow(0.25f, 8.0f)), rootHalf, 1.0f / std::sqrt(1.0f + 65536.0f)},
         1e-6f},
        {"low shelf +6",
         designLowShelfMagnitude({0, 1000, 1e6f}, 6, 1000, 2, 0),
         {gainOf(6), shelfCorner, 1.0f},
         1e-4f},
        {"low shelf -6",
         designLowShelfMagnitude({0, 1000, 1e6f}, -6, 1000, 2, 0),
         {1.0f / gainOf(6), 1.0f / shelfCorner, 1.0f},
         1e-4f},
        {"high shelf +6",
         designHighShelfMagnitude({0, 1000, 1e6f}, 6, 1000, 2, 0),
         {1.0f, shelfCorner, gainOf(6)},
         1e-4f},
        {"low shelf +6 with 3 dB resonance",
         designLowShelfMagnitude({1000}, 6, 1000, 2, 3),
         {1.0f + (gainOf(9) - 1.0f) * rootHalf},
         1e-5f},
        {"shelves and peak at 0 dB",
         designLowShelfMagnitude({0, 1000, 5000}, 0, 1000, 2, 0) *
             designHighShelfMagnitude({0, 1000, 5000}, 0, 1000, 2, 0) *
             designPeakMagnitude({0, 1000, 5000}, 0, 1000, 1, 2),
         {1.0f, 1.0f, 1.0f},
         0.0f},
        {"peak +12",
         designPeakMagnitude({1000, edge, 1000.0f / std::sqrt(2.0f), 0, 1e9f}, 12, 1000, 1, 2),
         {3.98107f, peakEdge, peakEdge, 1.0f, 1.0f},
         1e-4f},
        {"peak -12",
         designPeakMagnitude({1000, edge}, -12, 1000, 1, 2),
         {1.0f / 3.98107f, 1.0f / peakEdge},
         1e-5f},
        {"band pass", designBandPassMagnitude({1000, edge, 0}, 1000, 1, 2), {1.0f, rootHalf, 0.0f}, 1e-6f},
        {"band pass, 3 oct., order 4",
         designBandPassMagnitude({1000.0f * std::pow(2.0f, 1.5f)}, 1000, 3, 4),
         {rootHalf},
         1e-6f},
        {"band stop",
         designBandStopMagnitude({1000, edge, 0}, 1000, 1, 2),
         {0.0f, 1.0f - rootHalf, 1.0f},
         1e-6f},
        {"tilt +6",
         designShelfPairMagnitude({0, 1000, 1e6f}, 6, 1000, 2),
         {gainOf(6), 1.0f, 1.0f / gainOf(6)},
         1e-4f},
    };
    for (const auto& c : cases)
    {
        const std::vector<float> actual = values(c.response);
        // A size mismatch has to end the test here, because the loop below indexes the expected
        // values by the size of the actual ones.
        ASSERT_EQ(actual.size(), c.expected.size()) << c.name;
        // The tolerance is relative for expected values above 1 and absolute below, so an expected
        // 0 still has room. For 3.98107 at 1e-4 it comes to about 4e-4, while a tolerance of 0
        // demands exact equality.
        for (std::size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], c.expected[i], c.tolerance * std::max(1.0f, c.expected[i]))
                << c.name << " at index " << i;
    }
}

TEST(BandDesigners, PassFiltersAreButterworthWithTheResonanceAtTheCutoff)
{
    // |H|^2 = 1 / (1 + (f / fc)^(2n)) without resonance; at the cutoff 10^(r/20) / sqrt 2.
    std::vector<float> frequencies;
    // Geometric steps spread the points evenly over the octaves. Starting at 10 Hz rather than 0
    // keeps 1 / ratio below finite.
    for (float f = 10.0f; f < 24000.0f; f *= 1.37f)
        frequencies.push_back(f);
    for (const float order : {0.5f, 1.0f, 2.0f, 3.5f, 8.0f})
        for (const float cutoff : {20.0f, 1000.0f, 16000.0f})
        {
            const auto low = values(designLowPassMagnitude(frequencies, cutoff, order, 0));
            const auto high = values(designHighPassMagnitude(frequencies, cutoff, order, 0));
            for (std::size_t i = 0; i < frequencies.size(); ++i)
            {
                // The reference is computed in double, so the 1e-6 allowance is left almost wholly
                // to the designer's own rounding. The high pass is the low pass with the ratio
                // inverted.
                const double ratio = static_cast<double>(frequencies[i]) / cutoff;
                EXPECT_NEAR(low[i], 1.0 / std::sqrt(1.0 + std::pow(ratio, 2.0 * order)), 1e-6)
                    << frequencies[i] << " Hz, cutoff " << cutoff << ", order " << order;
                EXPECT_NEAR(high[i], 1.0 / std::sqrt(1.0 + std::pow(1.0 / ratio, 2.0 * order)), 1e-6)
                    << frequencies[i] << " Hz, cutoff " << cutoff << ", order " << order;
            }
            // With resonance, only the value at the cutoff has the simple closed form, and it does
            // not depend on the order; hence the one-element frequency lists.
            for (const float resonance : {-12.0f, -3.0f, 3.0f, 12.0f, 24.0f})
            {
                // k = 2 / 10^(r/10) - 2 is rounded to float, and 2 + k cancels as r grows.
                const double expected = std::pow(10.0, resonance / 20.0) / std::sqrt(2.0);
                // At 24 dB the expected value is 11.207, k is about -1.992 and 2 + k only 0.008,
                // so the relative allowance rises to 2.6e-5, or 2.9e-4 absolute. At -12 dB it
                // stays close to 1e-6.
                const double tolerance = expected * (1e-6 + 1e-7 * std::pow(10.0, resonance / 10.0));
                EXPECT_NEAR(values(designLowPassMagnitude({cutoff}, cutoff, order, resonance))[0], expected,
                            tolerance);
                EXPECT_NEAR(values(designHighPassMagnitude({cutoff}, cutoff, order, resonance))[0], expected,
                            tolerance);
            }
        }
}

TEST(BandDesigners, BandStopIsOneMinusBandPassAndTiltIsTheShelfProduct)
{
    // The list holds 0 Hz as well, so the identities are also checked at the point where a
    // frequency ratio becomes zero.
    std::vector<float> frequencies{0.0f, 1.0f};
    for (float f = 20.0f; f <= 24000.0f; f *= 1.21f)
        frequencies.push_back(f);
    for (const float bandwidth : {0.01f, 0.5f, 2.0f, 8.0f})
        for (const float order : {0.5f, 2.0f, 8.0f})
        {
            const auto pass = values(designBandPassMagnitude(frequencies, 440, bandwidth, order));
            const auto stop = values(designBandStopMagnitude(frequencies, 440, bandwidth, order));
            // Exact equality, not a tolerance: the band stop has to be the float subtraction from
            // the very band pass value. A separately derived formula could differ in the last bit
            // and fail.
            for (std::size_t i = 0; i < frequencies.size(); ++i)
                EXPECT_EQ(stop[i], 1.0f - pass[i]) << frequencies[i];
        }
    // A positive tilt raises the lows and lowers the highs: 4.5 dB combines a low shelf of +4.5 dB
    // with a high shelf of -4.5 dB at the same corner, without resonance. There the two factors
    // are reciprocal, which leaves the pivot at about 1.
    for (const float gain : {-12.0f, 4.5f})
    {
        const auto tilt = values(designShelfPairMagnitude(frequencies, gain, 800, 1.5f));
        const auto high = values(designHighShelfMagnitude(frequencies, -gain, 800, 1.5f, 0));
        const auto low = values(designLowShelfMagnitude(frequencies, gain, 800, 1.5f, 0));
        for (std::size_t i = 0; i < frequencies.size(); ++i)
            EXPECT_EQ(tilt[i], high[i] * low[i]) << frequencies[i];
    }
}

// Compares the common entry point with a direct call of the designer for each kind. The parameters
// have different values, so an exchanged or dropped argument is likely to show up as a different
// response.
TEST(BandDesigners, BandKindsUseTheirDesignerWithOrderSlopeOverSix)
{
    const std::vector<float> f{0.0f, 50.0f, 700.0f, 1000.0f, 3000.0f, 24000.0f};
    const float gain = 7.5f;
    const float frequency = 1000.0f;
    const float bandwidth = 1.5f;
    const float slope = 15.0f;
    const float resonance = 2.0f;
    // A filter of order n falls by about 6n dB per octave, so a slope of 15 means order 2.5. The
    // fraction also shows that the order is not rounded to a whole number.
    const float n = slope / 6.0f;
    struct Case
    {
        EqualizerBandType type;
        Signal expected;
    };
    // Off and a number outside the expected kinds both have to give a flat response of 1. The 6 in
    // those two signals is the length of f and must follow it if the list changes.
    const Case cases[] = {
        {EqualizerBandType::lowShelf, designLowShelfMagnitude(f, gain, frequency, n, resonance)},
        {EqualizerBandType::peak, designPeakMagnitude(f, gain, frequency, bandwidth, n)},
        {EqualizerBandType::highShelf, designHighShelfMagnitude(f, gain, frequency, n, resonance)},
        {EqualizerBandType::highPass, designHighPassMagnitude(f, frequency, n, resonance)},
        {EqualizerBandType::bandStop, designBandStopMagnitude(f, frequency, bandwidth, n)},
        {EqualizerBandType::bandPass, designBandPassMagnitude(f, frequency, bandwidth, n)},
        {EqualizerBandType::lowPass, designLowPassMagnitude(f, frequency, n, resonance)},
        {EqualizerBandType::tilt, designShelfPairMagnitude(f, gain, frequency, n)},
        {EqualizerBandType::off, Signal(1, 6, 1.0)},
        {static_cast<EqualizerBandType>(100), Signal(1, 6, 1.0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(values(designBandMagnitude(f, c.type, gain, frequency, bandwidth, slope, resonance)),
                  values(c.expected))
            << static_cast<int>(c.type);
    // Pins the numeric value of tilt, so that inserting or reordering kinds ahead of it does not
    // go unnoticed.
    EXPECT_EQ(static_cast<int>(EqualizerBandType::tilt), 7);
}

TEST(BandDesigners, EmptyFrequencyListGivesAnEmptyChannel)
{
    // Runs through the numbers 0 to 8, one beyond tilt. An empty list must still produce a
    // channel, just without samples; values() alone could not tell this from a signal without any
    // channel.
    for (int type = 0; type <= 8; ++type)
    {
        const Signal response =
            designBandMagnitude({}, static_cast<EqualizerBandType>(type), 6, 1000, 1, 12, 0);
        EXPECT_EQ(response.getNumChannels(), 1) << type;
        EXPECT_EQ(response.getLength(), 0) << type;
    }
}

TEST(BandDesigners, LimitsWhereTheFormulasDivideZeroByZero)
{
    // A cutoff or centre of 0 Hz (the display's default band frequency) and 0 Hz in the list.
    struct Case
    {
        std::string name;
        Signal response;
        std::vector<float> expected;
    };
    const std::vector<float> f{0.0f, 1.0f, 1000.0f};
    // With a cutoff of 0 Hz each positive frequency lies infinitely far above it, and 0 Hz itself
    // keeps the value it has for any other cutoff. The last two cases strain the float range
    // instead: 3e38 / 1e-3 is beyond the largest float, and the result still has to be 0 despite
    // the resonance.
    const Case cases[] = {
        {"low pass, cutoff 0", designLowPassMagnitude(f, 0, 2, 0), {1.0f, 0.0f, 0.0f}},
        {"low pass, cutoff 0, resonance 6", designLowPassMagnitude(f, 0, 2, 6), {1.0f, 0.0f, 0.0f}},
        {"high pass, cutoff 0, resonance 6", designHighPassMagnitude(f, 0, 2, 6), {0.0f, 1.0f, 1.0f}},
        {"peak at 0 Hz", designPeakMagnitude(f, 12, 0, 1, 2), {1.0f, 1.0f, 1.0f}},
        {"peak cut at 0 Hz", designPeakMagnitude(f, -12, 0, 1, 2), {1.0f, 1.0f, 1.0f}},
        {"band pass at 0 Hz", designBandPassMagnitude(f, 0, 1, 2), {0.0f, 0.0f, 0.0f}},
        {"band stop at 0 Hz", designBandStopMagnitude(f, 0, 1, 2), {1.0f, 1.0f, 1.0f}},
        {"low pass far beyond a tiny cutoff", designLowPassMagnitude({3e38f}, 1e-3f, 8, 12), {0.0f}},
        {"high pass far below the cutoff", designHighPassMagnitude({1e-38f}, 1e3f, 8, 12), {0.0f}},
    };
    // Vector equality also catches a NaN, since NaN compares unequal to everything.
    for (const auto& c : cases)
        EXPECT_EQ(values(c.response), c.expected) << c.name;

    // Checked apart from the table because 0 Hz carries the full boost of 3.98107, which needs a
    // tolerance, while the other frequencies must be exactly 1.
    const auto shelf = values(designLowShelfMagnitude(f, 12, 0, 2, 0));
    EXPECT_NEAR(shelf[0], gainOf(12), 1e-5f);
    EXPECT_EQ(shelf[1], 1.0f);
    EXPECT_EQ(shelf[2], 1.0f);
}

TEST(BandDesigners, BandsWithoutWidthAreInfinitelyNarrowAndNeverNotANumber)
{
    // A bandwidth of 0 (or less) makes Q = 1 / 0; at the centre t was 0 x infinity. The limit of an
    // ever narrower band: the full effect at the centre alone.
    const std::vector<float> f{0.0f, 999.0f, 1000.0f, 1001.0f};
    // 1e-9 octaves is positive, but 2 to that power rounds to 1 in float, so the same exact values
    // are expected as for a width of 0. The neighbours 1 Hz away must be untouched even at order
    // 0.5, the gentlest slope here.
    for (const float bandwidth : {0.0f, -1.0f, 1e-9f})
        for (const float order : {0.5f, 2.0f, 8.0f})
        {
            const std::string at =
                "bandwidth " + std::to_string(bandwidth) + ", order " + std::to_string(order);
            EXPECT_EQ(values(designBandPassMagnitude(f, 1000, bandwidth, order)),
                      (std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f}))
                << at;
            EXPECT_EQ(values(designBandStopMagnitude(f, 1000, bandwidth, order)),
                      (std::vector<float>{1.0f, 1.0f, 0.0f, 1.0f}))
                << at;
            // Compared element by element because the boost at the centre is a rounded power,
            // while the values around it have to be exactly 1.
            const auto peak = values(designPeakMagnitude(f, 12, 1000, bandwidth, order));
            EXPECT_EQ(peak[0], 1.0f) << at;
            EXPECT_EQ(peak[1], 1.0f) << at;
            EXPECT_NEAR(peak[2], gainOf(12), 1e-5f) << at;
            EXPECT_EQ(peak[3], 1.0f) << at;
        }
    // A band at 0 Hz without width: nothing at any positive frequency.
    EXPECT_EQ(values(designBandPassMagnitude(f, 0, 0, 2)), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
}

TEST(BandDesigners, FiniteOverTheParameterGridAndCutsMirrorBoosts)
{
    std::vector<float> frequencies{0.0f, 1e-3f, 1.0f};
    for (float f = 10.0f; f < 24000.0f; f *= 1.5f)
        frequencies.push_back(f);
    // 20000, 22050 and 24000 are also band frequencies below, so the exact centre is hit there;
    // the geometric steps alone would miss it.
    for (const float f : {19999.0f, 20000.0f, 22050.0f, 24000.0f, 48000.0f, 96000.0f})
        frequencies.push_back(f);

    const float bandFrequencies[] = {0.0f, 20.0f, 200.0f, 1000.0f, 16000.0f, 20000.0f, 22050.0f, 24000.0f};
    const float bandwidths[] = {0.01f, 0.1f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};
    const float gains[] = {-12.0f, -6.0f, -0.1f, 0.0f, 0.1f, 1.0f, 6.0f, 12.0f};

    // Shared by both lambdas and capped at 20, so that one broken formula does not flood the
    // output over thousands of grid points.
    int failures = 0;
    const auto check = [&](const Signal& response, float low, float high, const std::string& what)
    {
        const auto v = values(response);
        if (v.size() != frequencies.size())
        {
            ADD_FAILURE() << what << ": " << v.size() << " values";
            return;
        }
        // The finiteness test is needed besides the limits: a NaN makes both comparisons false and
        // would pass as in range.
        for (std::size_t i = 0; i < v.size() && failures < 20; ++i)
            if (!std::isfinite(v[i]) || v[i] < low || v[i] > high)
            {
                ++failures;
                ADD_FAILURE() << what << " at " << frequencies[i] << " Hz: " << v[i];
            }
    };
    // Requires a cut to be the reciprocal of the boost, as 3.98107 x 0.251189 = 1. The product is
    // taken in double, and 3e-7 allows about five float rounding steps of 6e-8. Both signals must
    // come from the same frequency list, since the cut is indexed by the size of the boost.
    const auto mirrors = [&](const Signal& boost, const Signal& cut, const std::string& what)
    {
        const auto b = values(boost);
        const auto c = values(cut);
        for (std::size_t i = 0; i < b.size() && failures < 20; ++i)
            if (std::abs(static_cast<double>(b[i]) * c[i] - 1.0) > 3e-7)
            {
                ++failures;
                ADD_FAILURE() << what << " at " << frequencies[i] << " Hz: " << b[i] << " x " << c[i];
            }
    };

    // Slopes 3 to 48 give orders 0.5 to 8 in steps of 0.5. Multiples of 3 are exact in float, so
    // the last step reaches 48.
    for (float slope = 3.0f; slope <= 48.0f; slope += 3.0f)
    {
        const float n = slope / 6.0f;
        for (const float fc : bandFrequencies)
        {
            const std::string at = " slope " + std::to_string(slope) + " at " + std::to_string(fc) + " Hz";
            // At the cutoff itself 6 dB gives 1.411; the limit of 2 leaves room for a somewhat
            // higher maximum beside it.
            for (const float r : {0.0f, 6.0f, -6.0f})
            {
                check(designLowPassMagnitude(frequencies, fc, n, r), 0.0f, 2.0f, "low pass" + at);
                check(designHighPassMagnitude(frequencies, fc, n, r), 0.0f, 2.0f, "high pass" + at);
            }
            for (const float gain : gains)
            {
                // The slack of one millionth covers rounding at full gain. For 12 dB the range is
                // about 0.251 to 3.981; for 0 dB it shrinks to 1 within a millionth.
                const float top = gainOf(std::abs(gain)) * 1.000001f;
                const std::string g = at + " gain " + std::to_string(gain);
                // Both names decay to function pointers, which works as long as the two designers
                // share one signature. A call through a pointer must also spell out each argument,
                // including the resonance.
                for (const auto shelf : {designLowShelfMagnitude, designHighShelfMagnitude})
                {
                    check(shelf(frequencies, gain, fc, n, 0), 1.0f / top, top, "shelf" + g);
                    mirrors(shelf(frequencies, std::abs(gain), fc, n, 0),
                            shelf(frequencies, -std::abs(gain), fc, n, 0), "shelf" + g);
                }
                check(designShelfPairMagnitude(frequencies, gain, fc, n), 1.0f / top, top, "tilt" + g);
                for (const float b : bandwidths)
                {
                    check(designPeakMagnitude(frequencies, gain, fc, b, n), 1.0f / top, top, "peak" + g);
                    mirrors(designPeakMagnitude(frequencies, std::abs(gain), fc, b, n),
                            designPeakMagnitude(frequencies, -std::abs(gain), fc, b, n), "peak" + g);
                }
            }
            // Band pass and band stop take no gain, so they stay outside the gain loop. Their
            // range of 0 to 1 has no slack: even one rounding step above 1 fails.
            for (const float b : bandwidths)
            {
                check(designBandPassMagnitude(frequencies, fc, b, n), 0.0f, 1.0f, "band pass" + at);
                check(designBandStopMagnitude(frequencies, fc, b, n), 0.0f, 1.0f, "band stop" + at);
            }
        }
    }
}

} // namespace
