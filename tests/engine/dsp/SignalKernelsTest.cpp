/*
 * Tests low-level functions that work on raw rows with an element count and report through a
 * KernelStatus, from arithmetic and reductions to tones, resampling and aligned memory. Error
 * statuses become exceptions in throwIfError, while warnings pass and their results stay usable.
 * References are computed in double and compared exactly where a single rounding decides the
 * result, or within a tolerance for sums and trigonometry. Many cases also run in place or with
 * lengths that leave a remainder after full vector groups.
 */
#include "engine/dsp/SignalKernels.h"
#include "engine/dsp/KernelStatus.h"

#include "engine/dsp/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace velk::audio;
using Complex = std::complex<float>;

constexpr double twoPi = 6.283185307179586476925286766559;

// Division by zero and the root of a negative number count as warnings and must not throw. The
// last entry is a value outside the named statuses: it still throws, and it gets the fallback
// text.
TEST(KernelStatus, NegativeThrowsWithTheStatusTextAndWarningsPass)
{
    struct Case
    {
        KernelStatus status;
        bool throws;
    };
    const Case cases[] = {
        {KernelStatus::ok, false},
        {KernelStatus::divisionByZero, false},
        {KernelStatus::negativeSquareRoot, false},
        {KernelStatus::nullPointer, true},
        {KernelStatus::badCount, true},
        {KernelStatus::badArgument, true},
        {KernelStatus::toneMagnitude, true},
        {KernelStatus::toneFrequency, true},
        {KernelStatus::tonePhase, true},
        {KernelStatus::samplingFactor, true},
        {KernelStatus::samplingPhase, true},
        {static_cast<KernelStatus>(-1000), true},
    };
    // A set drops duplicates, so its size equals the number of cases only if no two statuses share
    // a text.
    std::set<std::string> texts;
    for (const auto& c : cases)
    {
        const std::string text = getStatusText(c.status);
        EXPECT_FALSE(text.empty());
        texts.insert(text);
        if (!c.throws)
        {
            EXPECT_NO_THROW(throwIfError(c.status)) << text;
            continue;
        }
        try
        {
            throwIfError(c.status);
            // Reached only when throwIfError returns normally. The failure is recorded without
            // ending the loop, so the remaining statuses are still checked.
            ADD_FAILURE() << "no exception for " << text;
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_EQ(std::string(error.what()), "IPP exception: " + text);
        }
    }
    EXPECT_EQ(texts.size(), std::size(cases)) << "every status has its own text";
    EXPECT_EQ(std::string(getStatusText(static_cast<KernelStatus>(-1000))), "Unknown status");
}

using BinaryKernel = KernelStatus (*)(const float*, const float*, float*, int);

// Each kernel runs three times per length: into a separate row, over its first operand and over
// its second. A kernel that wrote an element before reading the operand stored there would differ
// in one of the in-place runs.
TEST(SignalKernels, BinaryOperationsKeepOperandOrderAndWorkInPlace)
{
    struct Case
    {
        const char* name;
        BinaryKernel kernel;
        std::function<double(double, double)> reference;
    };
    // multiply also has an overload for complex rows, so the cast names the float version
    // explicitly.
    const Case cases[] = {
        {"add", kernels::add, [](double a, double b) { return a + b; }},
        {"subtract", kernels::subtract, [](double a, double b) { return a - b; }},
        {"multiply", static_cast<BinaryKernel>(kernels::multiply), [](double a, double b) { return a * b; }},
        {"divide", kernels::divide, [](double a, double b) { return a / b; }},
    };
    std::mt19937 random(7);
    for (const auto& c : cases)
        for (const int length : {1, 7, 16, 33, 100})
        {
            // The lengths include 1, 7 and 33, which do not divide into groups of four, as well as
            // the even fit of 16. Divisors start at 0.5 so that divide reports ok and not its
            // warning.
            const auto a = signaltest::randomRows(random, 1, length, -4.0f, 4.0f)[0];
            const auto b = signaltest::randomRows(random, 1, length, 0.5f, 3.0f)[0];
            std::vector<float> expected(a.size());
            for (std::size_t i = 0; i < a.size(); ++i)
                expected[i] = static_cast<float>(c.reference(a[i], b[i]));

            std::vector<float> separate(a.size());
            ASSERT_EQ(c.kernel(a.data(), b.data(), separate.data(), length), KernelStatus::ok) << c.name;
            auto intoA = a;
            ASSERT_EQ(c.kernel(intoA.data(), b.data(), intoA.data(), length), KernelStatus::ok) << c.name;
            auto intoB = b;
            ASSERT_EQ(c.kernel(a.data(), intoB.data(), intoB.data(), length), KernelStatus::ok) << c.name;

            EXPECT_EQ(separate, expected) << c.name << " length " << length;
            EXPECT_EQ(intoA, expected) << c.name << " in place on a, length " << length;
            EXPECT_EQ(intoB, expected) << c.name << " in place on b, length " << length;
        }

    // Fixed numbers show the order without the reference: 5 - 2 is 3 and 5 / 2 is 2.5.
    const std::vector<float> a{3.0f, 5.0f};
    const std::vector<float> b{1.0f, 2.0f};
    std::vector<float> result(2);
    ASSERT_EQ(kernels::subtract(a.data(), b.data(), result.data(), 2), KernelStatus::ok);
    EXPECT_EQ(result, (std::vector<float>{2.0f, 3.0f}));
    ASSERT_EQ(kernels::divide(a.data(), b.data(), result.data(), 2), KernelStatus::ok);
    EXPECT_EQ(result, (std::vector<float>{3.0f, 2.5f}));
}

// The second call works on the output of the first: 1 becomes 2.5 and then -5. All values are
// exact in binary, so plain equality holds.
TEST(SignalKernels, ConstantOperationsWorkInPlace)
{
    std::vector<float> row{1.0f, -2.0f, 0.25f};
    ASSERT_EQ(kernels::addConstant(row.data(), 1.5f, row.data(), 3), KernelStatus::ok);
    EXPECT_EQ(row, (std::vector<float>{2.5f, -0.5f, 1.75f}));
    ASSERT_EQ(kernels::multiplyConstant(row.data(), -2.0f, row.data(), 3), KernelStatus::ok);
    EXPECT_EQ(row, (std::vector<float>{-5.0f, 1.0f, -3.5f}));
}

// The warning does not stop the row. The last element, after three zero divisors, must still come
// out as 6 / 2 = 3.
TEST(SignalKernels, DivisionByZeroIsAWarningWithIeeeResults)
{
    const std::vector<float> a{1.0f, -1.0f, 0.0f, 6.0f};
    const std::vector<float> b{0.0f, 0.0f, 0.0f, 2.0f};
    std::vector<float> result(4);
    const auto status = kernels::divide(a.data(), b.data(), result.data(), 4);
    EXPECT_EQ(status, KernelStatus::divisionByZero);
    EXPECT_NO_THROW(throwIfError(status));
    EXPECT_EQ(result[0], std::numeric_limits<float>::infinity());
    EXPECT_EQ(result[1], -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(result[2]));
    EXPECT_EQ(result[3], 3.0f);
}

// The destination row and the scalar result both start at 7, so a kernel that writes before
// checking its count is caught.
TEST(SignalKernels, CountsBelowOneAndNullRowsAreErrorsThatWriteNothing)
{
    std::vector<float> source(4, 1.0f);
    std::vector<float> destination(4, 7.0f);
    float value = 7.0f;
    const float* s = source.data();
    float* d = destination.data();
    // The lambdas reduce different signatures to a function of the count. Their other arguments
    // are valid, for instance factor 1 with phase 0, so the count is the only reason to refuse.
    const std::vector<std::pair<const char*, std::function<KernelStatus(int)>>> calls = {
        {"set", [&](int n) { return kernels::set(2.0f, d, n); }},
        {"zero", [&](int n) { return kernels::zero(d, n); }},
        {"copy", [&](int n) { return kernels::copy(s, d, n); }},
        {"reverse", [&](int n) { return kernels::reverse(s, d, n); }},
        {"add", [&](int n) { return kernels::add(s, s, d, n); }},
        {"divide", [&](int n) { return kernels::divide(s, s, d, n); }},
        {"addConstant", [&](int n) { return kernels::addConstant(s, 1.0f, d, n); }},
        {"absolute", [&](int n) { return kernels::absolute(s, d, n); }},
        {"threshold", [&](int n) { return kernels::threshold(s, d, n, -1.0f, 1.0f); }},
        {"squareRoot", [&](int n) { return kernels::squareRoot(s, d, n); }},
        {"minimum", [&](int n) { return kernels::minimum(s, n, value); }},
        {"maximum", [&](int n) { return kernels::maximum(s, n, value); }},
        {"normL2", [&](int n) { return kernels::normL2(s, n, value); }},
        {"dotProduct", [&](int n) { return kernels::dotProduct(s, s, n, value); }},
        {"tone", [&](int n) { return kernels::tone(1.0f, 0.1f, 0.0f, d, n); }},
        {"sampleUp", [&](int n) { return kernels::sampleUp(s, n, d, 1, 0); }},
    };
    // The smallest int is among the counts because negating it, or subtracting from it, overflows.
    // The check has to come before such arithmetic.
    for (const auto& [name, call] : calls)
        for (const int count : {0, -1, std::numeric_limits<int>::min()})
        {
            EXPECT_EQ(call(count), KernelStatus::badCount) << name << " count " << count;
            EXPECT_EQ(destination, std::vector<float>(4, 7.0f)) << name;
            EXPECT_EQ(value, 7.0f) << name;
        }

    // Here the count is valid and one pointer is null, tried as an input, as the destination and
    // as the source of a reduction.
    EXPECT_EQ(kernels::add(nullptr, s, d, 4), KernelStatus::nullPointer);
    EXPECT_EQ(kernels::add(s, s, nullptr, 4), KernelStatus::nullPointer);
    EXPECT_EQ(kernels::normL2(nullptr, 4, value), KernelStatus::nullPointer);
    EXPECT_EQ(kernels::copyBytes(s, d, 0), KernelStatus::badCount);
}

TEST(SignalKernels, ReductionsMatchADoubleReference)
{
    std::mt19937 random(3);
    for (const int length : {1, 5, 8, 9, 100, 1001})
    {
        const auto a = signaltest::randomRows(random, 1, length)[0];
        const auto b = signaltest::randomRows(random, 1, length)[0];
        double squares = 0.0;
        double dot = 0.0;
        // Sum of the absolute products. Positive and negative products can cancel to a dot product
        // near zero, so a tolerance relative to dot itself could become far too tight; the
        // rounding error scales with this sum instead.
        double dotMagnitude = 0.0;
        float smallest = a[0];
        float largest = a[0];
        for (std::size_t i = 0; i < a.size(); ++i)
        {
            squares += static_cast<double>(a[i]) * a[i];
            dot += static_cast<double>(a[i]) * b[i];
            dotMagnitude += std::abs(static_cast<double>(a[i]) * b[i]);
            smallest = std::min(smallest, a[i]);
            largest = std::max(largest, a[i]);
        }

        float value = 0.0f;
        ASSERT_EQ(kernels::minimum(a.data(), length, value), KernelStatus::ok);
        EXPECT_EQ(value, smallest);
        ASSERT_EQ(kernels::maximum(a.data(), length, value), KernelStatus::ok);
        EXPECT_EQ(value, largest);
        ASSERT_EQ(kernels::normL2(a.data(), length, value), KernelStatus::ok);
        EXPECT_NEAR(value, std::sqrt(squares), 1e-6 * std::sqrt(squares)) << length;
        ASSERT_EQ(kernels::dotProduct(a.data(), b.data(), length, value), KernelStatus::ok);
        EXPECT_NEAR(value, dot, 1e-6 * dotMagnitude + 1e-7) << length;

        // The double overload gets the same inputs widened. A product of two floats fits a double
        // exactly (24 + 24 bits against 53), so only the additions round and the tolerance can be
        // much smaller.
        const std::vector<double> a64(a.begin(), a.end());
        const std::vector<double> b64(b.begin(), b.end());
        double value64 = 0.0;
        ASSERT_EQ(kernels::dotProduct(a64.data(), b64.data(), length, value64), KernelStatus::ok);
        EXPECT_NEAR(value64, dot, 1e-13 * dotMagnitude) << length;
    }

    // NaN elements are ignored. One stands first, so a reduction that starts from element 0 has to
    // replace it, although ordinary comparisons with NaN are false.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> withNan{nan, 2.0f, nan, -3.0f};
    float value = 0.0f;
    ASSERT_EQ(kernels::minimum(withNan.data(), 4, value), KernelStatus::ok);
    EXPECT_EQ(value, -3.0f);
    ASSERT_EQ(kernels::maximum(withNan.data(), 4, value), KernelStatus::ok);
    EXPECT_EQ(value, 2.0f);
}

TEST(SignalKernels, ElementWiseUnaryOperations)
{
    std::vector<float> row{-2.0f, -0.5f, 0.0f, 0.5f, 4.0f};
    std::vector<float> result(5);

    ASSERT_EQ(kernels::absolute(row.data(), result.data(), 5), KernelStatus::ok);
    EXPECT_EQ(result, (std::vector<float>{2.0f, 0.5f, 0.0f, 0.5f, 4.0f}));

    // Clamping in place moves only the values outside -1 to 1, here -2 and 4. The call after it
    // passes a lower bound above the upper one and is refused.
    auto clamped = row;
    ASSERT_EQ(kernels::threshold(clamped.data(), clamped.data(), 5, -1.0f, 1.0f), KernelStatus::ok);
    EXPECT_EQ(clamped, (std::vector<float>{-1.0f, -0.5f, 0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(kernels::threshold(row.data(), result.data(), 5, 1.0f, -1.0f), KernelStatus::badArgument);

    const std::vector<float> squares{0.0f, 0.25f, 4.0f};
    ASSERT_EQ(kernels::squareRoot(squares.data(), result.data(), 3), KernelStatus::ok);
    EXPECT_EQ(std::vector<float>(result.begin(), result.begin() + 3), (std::vector<float>{0.0f, 0.5f, 2.0f}));
    // The row starts with -2, which gives NaN and the warning, yet the remaining roots are
    // computed: the last is the root of 4.
    EXPECT_EQ(kernels::squareRoot(row.data(), result.data(), 5), KernelStatus::negativeSquareRoot);
    EXPECT_TRUE(std::isnan(result[0]));
    EXPECT_EQ(result[4], 2.0f);
    // In place over full groups of four and a tail, a negative element only in the last group:
    // every root equals std::sqrt's and the sign is seen before it is overwritten.
    std::vector<float> inPlace{2.0f, 3.0f, 5.0f, 7.0f, 0.1f, 1e-30f, 1e30f, -9.0f, 11.0f, 13.0f, 0.3f};
    // The in-place call overwrites its inputs, so they are kept here for computing the expected
    // roots.
    const std::vector<float> original = inPlace;
    // Eleven elements make two groups of four and a tail of three. The -9 at index 7 is the last
    // member of the second group.
    EXPECT_EQ(kernels::squareRoot(inPlace.data(), inPlace.data(), 11), KernelStatus::negativeSquareRoot);
    for (std::size_t i = 0; i < original.size(); ++i)
    {
        if (original[i] >= 0.0f)
        {
            EXPECT_EQ(inPlace[i], std::sqrt(original[i])) << i;
        }
    }
    EXPECT_TRUE(std::isnan(inPlace[7]));

    // Length 5 has a middle element that stays in place, 4 has none and 1 is nothing but the
    // middle. In place, both ends of a pair must be read before either is written.
    for (const int length : {1, 4, 5})
    {
        std::vector<float> values(static_cast<std::size_t>(length));
        for (int i = 0; i < length; ++i)
            values[static_cast<std::size_t>(i)] = static_cast<float>(i);
        std::vector<float> expected(values.rbegin(), values.rend());
        std::vector<float> reversed(values.size());
        ASSERT_EQ(kernels::reverse(values.data(), reversed.data(), length), KernelStatus::ok);
        EXPECT_EQ(reversed, expected);
        ASSERT_EQ(kernels::reverse(values.data(), values.data(), length), KernelStatus::ok);
        EXPECT_EQ(values, expected) << "in place, length " << length;
    }
}

TEST(SignalKernels, SetZeroAndOverlappingCopies)
{
    std::vector<float> row{0, 1, 2, 3, 4, 5, 6, 7};
    // The ranges overlap with the destination ahead of the source. A simple forward loop would
    // read elements it had already overwritten and give 0, 1, 0, 1, 0, 1, 0, 7.
    ASSERT_EQ(kernels::copy(row.data(), row.data() + 2, 5), KernelStatus::ok);
    EXPECT_EQ(row, (std::vector<float>{0, 1, 0, 1, 2, 3, 4, 7}));
    // Now the destination lies before the source, the direction in which a backward loop would
    // fail.
    ASSERT_EQ(kernels::copy(row.data() + 3, row.data(), 5), KernelStatus::ok);
    EXPECT_EQ(row, (std::vector<float>{1, 2, 3, 4, 7, 3, 4, 7}));

    // Only elements 1 to 3 and 5 to 6 may change. The untouched 1, 7 and 7 around them prove that
    // neither call runs past its range.
    ASSERT_EQ(kernels::set(2.5f, row.data() + 1, 3), KernelStatus::ok);
    ASSERT_EQ(kernels::zero(row.data() + 5, 2), KernelStatus::ok);
    EXPECT_EQ(row, (std::vector<float>{1, 2.5f, 2.5f, 2.5f, 7, 0, 0, 7}));

    std::vector<double> doubles(3, 1.0);
    ASSERT_EQ(kernels::set(0.1, doubles.data(), 2), KernelStatus::ok);
    EXPECT_EQ(doubles, (std::vector<double>{0.1, 0.1, 1.0}));
    std::vector<Complex> spectrum(3, Complex(1.0f, 2.0f));
    // The count is in elements, not floats: two complex values are cleared, real and imaginary
    // parts alike, and the third stays.
    ASSERT_EQ(kernels::zero(spectrum.data(), 2), KernelStatus::ok);
    EXPECT_EQ(spectrum, (std::vector<Complex>{{}, {}, {1.0f, 2.0f}}));
}

TEST(SignalKernels, ConversionsAndComplexRowsMatchADoubleReference)
{
    // The inputs cover the ways narrowing can go: inexact fractions, overflow to infinity,
    // underflow to zero, and 16777217, which is 2^24 + 1 and lies halfway between two floats, so
    // it rounds to 16777216.
    const std::vector<double> doubles{0.1, -1.0 / 3.0, 1e300, -1e-300, 16777217.0};
    std::vector<float> floats(doubles.size());
    ASSERT_EQ(kernels::convert(doubles.data(), floats.data(), 5), KernelStatus::ok);
    for (std::size_t i = 0; i < doubles.size(); ++i)
        EXPECT_EQ(floats[i], static_cast<float>(doubles[i])) << i;
    std::vector<double> back(doubles.size());
    ASSERT_EQ(kernels::convert(floats.data(), back.data(), 5), KernelStatus::ok);
    for (std::size_t i = 0; i < doubles.size(); ++i)
        EXPECT_EQ(back[i], static_cast<double>(floats[i])) << i;

    std::mt19937 random(11);
    const int length = 64;
    const auto magnitude = signaltest::randomRows(random, 1, length, 0.0f, 2.0f)[0];
    // Angles up to 10 go past a full turn, so the kernel has to handle arguments outside -pi to
    // pi.
    const auto angle = signaltest::randomRows(random, 1, length, -10.0f, 10.0f)[0];
    std::vector<Complex> polar(length);
    ASSERT_EQ(kernels::polarToComplex(magnitude.data(), angle.data(), polar.data(), length),
              KernelStatus::ok);
    std::vector<float> phases(length);
    ASSERT_EQ(kernels::phase(polar.data(), phases.data(), length), KernelStatus::ok);
    std::vector<Complex> product(length);
    // Multiplies each element by its right neighbour. The second pointer starts one element in, so
    // only length - 1 products exist.
    ASSERT_EQ(kernels::multiply(polar.data(), polar.data() + 1, product.data(), length - 1),
              KernelStatus::ok);

    for (std::size_t i = 0; i < static_cast<std::size_t>(length); ++i)
    {
        const auto expected = std::polar(static_cast<double>(magnitude[i]), static_cast<double>(angle[i]));
        EXPECT_NEAR(polar[i].real(), expected.real(), 1e-6) << i;
        EXPECT_NEAR(polar[i].imag(), expected.imag(), 1e-6) << i;
        // The expected phase comes from the computed complex value and not from the input angle,
        // which may lie outside the range that atan2 returns.
        const double expectedPhase = std::atan2(static_cast<double>(polar[i].imag()), polar[i].real());
        EXPECT_NEAR(phases[i], expectedPhase, 1e-6) << i;
        // The limit is the float nearest to pi, which is slightly above pi, so a phase rounded to
        // it is accepted.
        EXPECT_LE(std::abs(phases[i]), 3.14159274f);
        if (i + 1 < static_cast<std::size_t>(length))
        {
            const auto exact = std::complex<double>(polar[i]) * std::complex<double>(polar[i + 1]);
            EXPECT_NEAR(product[i].real(), exact.real(), 1e-6) << i;
            EXPECT_NEAR(product[i].imag(), exact.imag(), 1e-6) << i;
        }
    }
}

// A tone is magnitude * cos(2 pi * frequency * n + phase), with the frequency in cycles per sample
// and the phase in radians.
TEST(SignalKernels, ToneMatchesADoubleReference)
{
    struct Case
    {
        float magnitude;
        float frequency;
        float phase;
        int count;
    };
    // The cases include a frequency just below one half, a phase just below 2 pi, a constant tone
    // of frequency 0, and 200000 samples, over which an oscillator that accumulates rounding
    // errors would drift visibly.
    const Case cases[] = {
        {1.0f, 0.01f, 0.0f, 1000},
        {0.5f, 0.25f, 1.0f, 17},
        {2.0f, 0.4999f, 6.2831850f, 300},
        {1.0f, 0.0f, 3.0f, 10},
        {0.75f, 440.0f / 48000.0f, 0.3f, 200000},
        {3.0f, 1.0f / 3.0f, 5.5f, 257},
    };
    for (const auto& c : cases)
    {
        std::vector<float> row(static_cast<std::size_t>(c.count));
        ASSERT_EQ(kernels::tone(c.magnitude, c.frequency, c.phase, row.data(), c.count), KernelStatus::ok);
        double worst = 0.0;
        for (int n = 0; n < c.count; ++n)
        {
            // Whole cycles are dropped before the cosine to keep its argument small. With 440 /
            // 48000 and n = 199999 there are about 1833.32 cycles, of which 0.32 remain.
            const double cycles = static_cast<double>(c.frequency) * n;
            const double expected =
                c.magnitude * std::cos(twoPi * (cycles - std::floor(cycles)) + static_cast<double>(c.phase));
            worst = std::max(worst, std::abs(row[static_cast<std::size_t>(n)] - expected));
        }
        // The bound grows with the amplitude: magnitude 3 allows an error of 3e-6.
        EXPECT_LE(worst, 1e-6 * c.magnitude) << "frequency " << c.frequency << " count " << c.count;
    }
}

// Accepted are a magnitude above 0, a frequency from 0 to below 0.5 and a phase from 0 to below 2
// pi. Each argument has its own error status, and a refused call leaves the row untouched.
TEST(SignalKernels, ToneRefusesArgumentsOutsideItsDomain)
{
    std::vector<float> row(4, 9.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float magnitude;
        float frequency;
        float phase;
        KernelStatus expected;
    };
    // 6.2831855f is the first float above 2 pi and is refused. NaN makes every ordered comparison
    // false, so a range check has to test for being inside the range, not for being outside.
    const Case cases[] = {
        {0.0f, 0.1f, 0.0f, KernelStatus::toneMagnitude},   {-1.0f, 0.1f, 0.0f, KernelStatus::toneMagnitude},
        {nan, 0.1f, 0.0f, KernelStatus::toneMagnitude},    {1.0f, 0.5f, 0.0f, KernelStatus::toneFrequency},
        {1.0f, -0.01f, 0.0f, KernelStatus::toneFrequency}, {1.0f, 0.1f, 6.2831855f, KernelStatus::tonePhase},
        {1.0f, 0.1f, -1e-7f, KernelStatus::tonePhase},     {1.0f, 0.1f, nan, KernelStatus::tonePhase},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(kernels::tone(c.magnitude, c.frequency, c.phase, row.data(), 4), c.expected)
            << c.magnitude << " " << c.frequency << " " << c.phase;
        EXPECT_EQ(row, std::vector<float>(4, 9.0f));
    }
}

TEST(SignalKernels, SamplingUpAndDown)
{
    const std::vector<float> input{1, 2, 3};
    struct UpCase
    {
        int factor;
        int phase;
        std::vector<float> expected;
    };
    // Each input becomes factor outputs, zero except at index phase. With factor 3 and phase 1 the
    // input 1 turns into 0, 1, 0.
    const UpCase upCases[] = {
        {1, 0, {1, 2, 3}},
        {2, 0, {1, 0, 2, 0, 3, 0}},
        {3, 1, {0, 1, 0, 0, 2, 0, 0, 3, 0}},
    };
    for (const auto& c : upCases)
    {
        // The 9s show that the zeros between the samples are written and not merely left over.
        std::vector<float> output(c.expected.size(), 9.0f);
        ASSERT_EQ(kernels::sampleUp(input.data(), 3, output.data(), c.factor, c.phase), KernelStatus::ok);
        EXPECT_EQ(output, c.expected) << c.factor << " " << c.phase;
    }
    std::vector<float> output(8);
    EXPECT_EQ(kernels::sampleUp(input.data(), 3, output.data(), 0, 0), KernelStatus::samplingFactor);
    // Valid phases run from 0 to factor - 1, so phase 2 does not fit factor 2.
    EXPECT_EQ(kernels::sampleUp(input.data(), 3, output.data(), 2, 2), KernelStatus::samplingPhase);

    // Down-sampling a long row block by block, carrying the phase, equals one pass over it.
    std::vector<float> row(1000);
    for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<float>(i);
    std::mt19937 random(5);
    for (const int factor : {1, 2, 3, 7})
    {
        std::vector<float> streamed;
        // The phase is the index of the first sample to keep. For factor 3 it starts at 2 and
        // picks 2, 5, 8 and so on. After a block of 4 the next kept sample is index 1 of the
        // following block, so the call has to hand that position on.
        int phase = factor - 1;
        for (std::size_t start = 0; start < row.size();)
        {
            // Block lengths are random from 1 to 40, and the last block is cut to what is left of
            // the row.
            const int length = std::min(static_cast<int>(row.size() - start),
                                        std::uniform_int_distribution<int>(1, 40)(random));
            std::vector<float> block(static_cast<std::size_t>(length));
            int produced = -1;
            ASSERT_EQ(kernels::sampleDown(row.data() + start, length, block.data(), produced, factor, phase),
                      KernelStatus::ok);
            // A block can be shorter than the distance to the next kept sample and then produces
            // nothing, so only the reported number of outputs is appended.
            streamed.insert(streamed.end(), block.begin(), block.begin() + produced);
            start += static_cast<std::size_t>(length);
        }
        std::vector<float> expected;
        for (std::size_t i = static_cast<std::size_t>(factor - 1); i < row.size();
             i += static_cast<std::size_t>(factor))
            expected.push_back(row[i]);
        EXPECT_EQ(streamed, expected) << "factor " << factor;
    }
    // As with up-sampling, the phase must be below the factor; 3 is refused for factor 3.
    int produced = 0;
    int phase = 3;
    EXPECT_EQ(kernels::sampleDown(row.data(), 10, output.data(), produced, 3, phase),
              KernelStatus::samplingPhase);
}

// The sizes 63, 64 and 65 surround the alignment itself, and 1 shows that even the smallest block
// starts on a 64-byte boundary.
TEST(SignalKernels, AlignedAllocationIs64ByteAligned)
{
    for (const std::size_t bytes : {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65},
                                    std::size_t{4096}, std::size_t{100000}})
    {
        void* block = kernels::allocateAligned(bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 64, 0u) << bytes;
        // Touches every requested byte, so that a memory checker can notice an allocation shorter
        // than asked for.
        std::memset(block, 0xA5, bytes);
        // The release takes the same byte count that the allocation was given.
        kernels::freeAligned(block, bytes);
    }
}

} // namespace
