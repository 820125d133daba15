/*
 * Checks arithmetic between multichannel signals and with constants, statistics per channel, and
 * conversions between float, double and complex signals. Rows of floats become signals through
 * makeSignal and come back through toRows, so whole results can be compared at once. Two rules
 * recur: a binary result takes the shape of the left operand, and writing to one signal must not
 * change another that shares its samples.
 */
#include "engine/dsp/Signal.h"
#include "engine/dsp/SignalConversions.h"

#include "engine/dsp/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>

namespace
{

using namespace velk::audio;
using signaltest::makeSignal;
using signaltest::Rows;
using signaltest::toRows;

// The reference computes in double and rounds once to float. For a single +, -, * or / on float
// operands this gives the same value as the float operation, so the comparison needs no tolerance.
TEST(SignalArithmetic, OperatorsMatchAReferenceWithTheLeftOperandsShape)
{
    struct Case
    {
        const char* name;
        std::function<Signal(const Signal&, const Signal&)> operation;
        std::function<double(double, double)> reference;
    };
    const Case cases[] = {
        {"+", [](const Signal& a, const Signal& b) { return a + b; },
         [](double a, double b) { return a + b; }},
        {"-", [](const Signal& a, const Signal& b) { return a - b; },
         [](double a, double b) { return a - b; }},
        {"*", [](const Signal& a, const Signal& b) { return a * b; },
         [](double a, double b) { return a * b; }},
        {"/", [](const Signal& a, const Signal& b) { return a / b; },
         [](double a, double b) { return a / b; }},
        {"+=",
         [](const Signal& a, const Signal& b)
         {
             // The compound operators modify their left side, so they run on a copy and the
             // caller's operand can still be checked afterwards.
             Signal result = a;
             return result += b;
         },
         [](double a, double b) { return a + b; }},
        {"*=",
         [](const Signal& a, const Signal& b)
         {
             Signal result = a;
             return result *= b;
         },
         [](double a, double b) { return a * b; }},
    };
    std::mt19937 random(1);
    for (const auto& c : cases)
    {
        // B is larger than A: the result has A's shape and uses the start of B's rows.
        const Rows a = signaltest::randomRows(random, 2, 37);
        // The bounds 0.5 and 2 keep the divisors of the \"/\" case away from zero.
        const Rows b = signaltest::randomRows(random, 3, 40, 0.5f, 2.0f);
        const Signal left = makeSignal(a);
        const Signal result = c.operation(left, makeSignal(b));
        ASSERT_EQ(result.getNumChannels(), 2) << c.name;
        ASSERT_EQ(result.getLength(), 37) << c.name;
        const Rows rows = toRows(result);
        for (std::size_t channel = 0; channel < 2; ++channel)
            for (std::size_t i = 0; i < 37; ++i)
                EXPECT_EQ(rows[channel][i], static_cast<float>(c.reference(a[channel][i], b[channel][i])))
                    << c.name << " channel " << channel << " sample " << i;
        // In the += and *= cases this catches a write that reaches the original's samples through
        // the copy.
        EXPECT_EQ(toRows(left), a) << c.name << " changed its left operand";
    }

    // Asymmetric values pin the operand order: 3 - 1 is 2 and 5 / 2 is 2.5, while swapped operands
    // would give -2 and 0.4.
    const Signal a = makeSignal({{3, 5}});
    const Signal b = makeSignal({{1, 2}});
    EXPECT_EQ(toRows(a - b), (Rows{{2, 3}}));
    EXPECT_EQ(toRows(a / b), (Rows{{3, 2.5f}}));
}

TEST(SignalArithmetic, ConstantOperators)
{
    const Signal a = makeSignal({{1, -2}, {0.5f, 4}});
    EXPECT_EQ(toRows(a * 2.0f), (Rows{{2, -4}, {1, 8}}));
    EXPECT_EQ(toRows(a + 1.5f), (Rows{{2.5f, -0.5f}, {2, 5.5f}}));
    // Scaling the copy has to leave a as it was, which the last check of this test confirms.
    Signal scaled = a;
    scaled *= -1.0f;
    EXPECT_EQ(toRows(scaled), (Rows{{-1, 2}, {-0.5f, -4}}));
    EXPECT_EQ(toRows(a), (Rows{{1, -2}, {0.5f, 4}}));
}

// IEEE division gives 1/0 = +infinity, -1/0 = -infinity and 0/0 = NaN. NaN compares unequal even
// to itself, hence isnan for the third sample.
TEST(SignalArithmetic, DivisionByZeroGivesInfinityWithoutThrowing)
{
    const Signal a = makeSignal({{1, -1, 0}});
    const Signal zero(1, 3, 0.0);
    Signal result;
    ASSERT_NO_THROW(result = a / zero);
    EXPECT_EQ(result.getReadPointer(0)[0], std::numeric_limits<float>::infinity());
    EXPECT_EQ(result.getReadPointer(0)[1], -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(result.getReadPointer(0)[2]));
}

// Adding to an empty signal adopts the operand, down to the same data pointer, instead of failing
// on the shape mismatch. The later *= must therefore detach first: a becomes 2, 4, 6 while b keeps
// 1, 2, 3.
TEST(SignalArithmetic, AddingToAnEmptySignalSharesTheOperand)
{
    const Signal b = makeSignal({{1, 2, 3}});
    Signal a;
    a += b;
    EXPECT_EQ(a.getData(), b.getData());
    EXPECT_EQ(a.getNumChannels(), 1);
    EXPECT_EQ(a.getLength(), 3);
    a *= 2.0f;
    EXPECT_EQ(toRows(a), (Rows{{2, 4, 6}}));
    EXPECT_EQ(toRows(b), (Rows{{1, 2, 3}}));

    // Two channels without samples still count as empty, so the channel count becomes that of b,
    // 1, and does not stay 2.
    Signal noSamples(2, 0);
    noSamples += b;
    EXPECT_EQ(noSamples.getNumChannels(), 1);
}

// The right operand has to cover the left one in both dimensions. Against 2 x 4, both 1 x 4 and 2
// x 3 are refused, for the plain and the compound operators alike.
TEST(SignalArithmetic, SmallerOperandsAreRejected)
{
    Signal a(2, 4, 1.0);
    const Signal fewerChannels(1, 4, 1.0);
    const Signal shorter(2, 3, 1.0);
    for (const Signal* b : {&fewerChannels, &shorter})
    {
        EXPECT_THROW(a + *b, std::invalid_argument);
        EXPECT_THROW(a / *b, std::invalid_argument);
        EXPECT_THROW(a += *b, std::invalid_argument);
        EXPECT_THROW(a *= *b, std::invalid_argument);
    }
    // Emptiness is asymmetric: an empty right operand cannot cover a, but an empty left operand
    // asks for nothing. The final check shows that the refused += and *= left every sample of a at
    // 1.
    EXPECT_THROW(a * Signal(), std::invalid_argument);
    EXPECT_NO_THROW(Signal() * a);
    EXPECT_EQ(toRows(a), Rows(2, std::vector<float>(4, 1.0f)));
}

TEST(SignalArithmetic, PerChannelStatistics)
{
    const Signal signal = makeSignal({{0.5f, 0.5f, 0.5f, 0.5f}, {-3, 2, 1, 0}, {3, 4, 0, 0}});
    EXPECT_EQ(signal.getMinimum(), (std::vector<float>{0.5f, -3, 0}));
    EXPECT_EQ(signal.getMaximum(), (std::vector<float>{0.5f, 2, 4}));
    // RMS is the root of the mean square. The second row gives (9 + 4 + 1 + 0) / 4 = 3.5 under the
    // root, the third (9 + 16) / 4 = 6.25 and so 2.5.
    const auto rms = signal.getRms();
    ASSERT_EQ(rms.size(), 3u);
    EXPECT_FLOAT_EQ(rms[0], 0.5f);
    EXPECT_FLOAT_EQ(rms[1], static_cast<float>(std::sqrt(14.0 / 4.0)));
    EXPECT_FLOAT_EQ(rms[2], 2.5f);

    // Empty signals make no kernel call: one zero per channel.
    for (const Signal& empty : {Signal(3, 0), Signal()})
    {
        const auto expected = std::vector<float>(static_cast<std::size_t>(empty.getNumChannels()), 0.0f);
        EXPECT_EQ(empty.getMinimum(), expected);
        EXPECT_EQ(empty.getMaximum(), expected);
        EXPECT_EQ(empty.getRms(), expected);
    }
}

// Every float is exactly representable as a double, so widening and narrowing again must return
// the same rows.
TEST(SignalConversions, FloatAndDoubleRoundTrip)
{
    const Signal floats = makeSignal({{0.1f, -2.5f, 1e30f}, {3, 4, 5}});
    const DoubleSignal doubles = toDoubleSignal(floats);
    ASSERT_EQ(doubles.getNumChannels(), 2);
    ASSERT_EQ(doubles.getLength(), 3);
    EXPECT_EQ(doubles.getReadPointer(0)[0], static_cast<double>(0.1f));
    EXPECT_EQ(toRows(toSignal(doubles)), toRows(floats));

    DoubleSignal precise(1, 2);
    precise.getWritePointer(0)[0] = 0.1;
    // This value is beyond the float range, and narrowing turns it into infinity without an error.
    precise.getWritePointer(0)[1] = 1e300;
    const Signal rounded = toSignal(precise);
    EXPECT_EQ(rounded.getReadPointer(0)[0], 0.1f);
    EXPECT_EQ(rounded.getReadPointer(0)[1], std::numeric_limits<float>::infinity());
    EXPECT_TRUE(toSignal(DoubleSignal(2, 0)).isEmpty());
}

// Each output sample is m * (cos p + i sin p), and complexPhase has to recover p from it.
TEST(SignalConversions, PolarToComplexAndPhase)
{
    const Signal magnitude = makeSignal({{1, 2, 0.5f}, {1, 1, 1}});
    // The third row has no matching magnitude row. It is ignored, since the spectrum takes the
    // shape of the magnitude.
    const Signal phase = makeSignal({{0, 1.5707964f, -3}, {3.1f, -0.5f, 2}, {9, 9, 9}});
    const ComplexSignal spectrum = polarToComplex(magnitude, phase);
    ASSERT_EQ(spectrum.getNumChannels(), 2);
    ASSERT_EQ(spectrum.getLength(), 3);
    const Signal angles = complexPhase(spectrum);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 3; ++i)
        {
            const double m = magnitude.getReadPointer(channel)[i];
            const double p = phase.getReadPointer(channel)[i];
            const auto value = spectrum.getReadPointer(channel)[i];
            EXPECT_NEAR(value.real(), m * std::cos(p), 1e-6);
            EXPECT_NEAR(value.imag(), m * std::sin(p), 1e-6);
            // The remainder maps p into -pi to pi, the range of a recovered angle. The phases used
            // here already lie inside it.
            EXPECT_NEAR(angles.getReadPointer(channel)[i], std::remainder(p, 6.283185307179586), 1e-6);
        }
    // Two phase samples cannot cover the three magnitude samples.
    EXPECT_THROW(polarToComplex(magnitude, phase.takeFirst(2)), std::invalid_argument);
}

} // namespace
