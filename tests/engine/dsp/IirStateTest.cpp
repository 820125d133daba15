/*
 * Checks an IIR filter state and the status codes it reports, using random stable filters whose
 * expected output comes from a plain direct-form sum in double precision. The filter tests share
 * one path: load a state with taps through init, run filter over a row, then compare the output or
 * the delay line with values worked out independently. The random taps go in unnormalised, so the
 * division by the first denominator tap is exercised as well. Refused calls and the order-zero
 * case, where filtering is a plain gain, come last.
 */
#include "engine/dsp/IirState.h"
#include "engine/dsp/KernelStatus.h"

#include "IirTestHelpers.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace velk::audio;
using namespace velk::audio::iirtest;

TEST(KernelStatus, FilterAndRandomErrorsThrowWithTheirOwnTexts)
{
    std::set<std::string> texts;
    // Walks the statuses from samplingPhase up to 0, so samplingPhase must not be positive. The
    // set drops duplicates, which makes earlier a count of distinct texts.
    for (auto status = static_cast<int>(KernelStatus::samplingPhase); status <= 0; ++status)
        texts.insert(getStatusText(static_cast<KernelStatus>(status)));
    const std::size_t earlier = texts.size();

    for (const auto status :
         {KernelStatus::iirOrder, KernelStatus::iirZeroDenominator, KernelStatus::randomRange})
    {
        const std::string text = getStatusText(status);
        EXPECT_NE(text, "Unknown status");
        texts.insert(text);
        try
        {
            throwIfError(status);
            ADD_FAILURE() << "no exception for " << text;
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_EQ(std::string(error.what()), "IPP exception: " + text);
        }
    }
    // The set grows by three only if the new texts differ from each other and from those gathered
    // above; a shared text would be absorbed.
    EXPECT_EQ(texts.size(), earlier + 3) << "every status has its own text";
}

TEST(IirState, MatchesANaiveDirectFormForEveryOrderInPlaceOrNot)
{
    std::mt19937 random(7);
    // Order 0 is a gain, 1 has a single real pole, 2 and 4 have complex pairs only, and 7 has
    // three pairs plus a real pole.
    for (const int order : {0, 1, 2, 3, 4, 7})
    {
        const Taps taps = randomStableTaps(random, order);
        const std::vector<double> x = randomRow(random, 700);
        const std::vector<double> expected = referenceFilter(taps, x);

        kernels::IirState outOfPlace;
        ASSERT_EQ(outOfPlace.init(taps.b.data(), taps.a.data(), order, nullptr), KernelStatus::ok);
        EXPECT_EQ(outOfPlace.getOrder(), order);
        std::vector<double> y(x.size());
        ASSERT_EQ(outOfPlace.filter(x.data(), y.data(), static_cast<int>(x.size())), KernelStatus::ok);
        EXPECT_LE(relativeError(y, expected), 1e-12) << "order " << order;

        kernels::IirState inPlace;
        ASSERT_EQ(inPlace.init(taps.b.data(), taps.a.data(), order, nullptr), KernelStatus::ok);
        std::vector<double> row = x;
        ASSERT_EQ(inPlace.filter(row.data(), row.data(), static_cast<int>(row.size())), KernelStatus::ok);
        // Exact equality, not a tolerance: both runs do the same arithmetic on the same input. A
        // filter that wrote y[n] before it was done with x[n] would fail here.
        EXPECT_EQ(row, y) << "order " << order;
    }
}

TEST(IirState, DelayLineHoldsWhatThePastAddsToComingOutputsAndRoundTrips)
{
    std::mt19937 random(11);
    for (const int order : {1, 2, 3, 6})
    {
        const Taps taps = randomStableTaps(random, order);
        const std::vector<double> x = randomRow(random, 200);
        const std::vector<double> y = referenceFilter(taps, x);
        const auto n = x.size() - 1;

        kernels::IirState state;
        ASSERT_EQ(state.init(taps.b.data(), taps.a.data(), order, nullptr), KernelStatus::ok);
        std::vector<double> filtered(x.size());
        ASSERT_EQ(state.filter(x.data(), filtered.data(), static_cast<int>(x.size())), KernelStatus::ok);

        // d[i] = sum over k = i+1..N of b'k x[n+i+1-k] - a'k y[n+i+1-k].
        std::vector<double> line(static_cast<std::size_t>(order));
        ASSERT_EQ(state.getDelayLine(line.data()), KernelStatus::ok);
        for (std::size_t i = 0; i < line.size(); ++i)
        {
            double expected = 0.0;
            // For order 2 and n = 199, d[0] takes tap 1 at sample 199 and tap 2 at sample 198,
            // while d[1] takes only tap 2 at sample 199.
            for (std::size_t k = i + 1; k <= static_cast<std::size_t>(order); ++k)
                expected += (taps.b[k] * x[n + i + 1 - k] - taps.a[k] * y[n + i + 1 - k]) / taps.a[0];
            EXPECT_NEAR(line[i], expected, 1e-12) << "order " << order << " d[" << i << "]";
        }

        // A state loaded with that delay line continues the filter exactly where it stopped.
        const std::vector<double> more = randomRow(random, 50);
        std::vector<double> continued(more.size());
        std::vector<double> resumed(more.size());
        kernels::IirState copy;
        // The line must be read out before state filters further. Its values are already divided
        // by a0, so init has to load them without scaling them again.
        ASSERT_EQ(copy.init(taps.b.data(), taps.a.data(), order, line.data()), KernelStatus::ok);
        std::vector<double> copiedLine(line.size());
        ASSERT_EQ(copy.getDelayLine(copiedLine.data()), KernelStatus::ok);
        EXPECT_EQ(copiedLine, line);
        ASSERT_EQ(state.filter(more.data(), continued.data(), 50), KernelStatus::ok);
        ASSERT_EQ(copy.filter(more.data(), resumed.data(), 50), KernelStatus::ok);
        EXPECT_EQ(resumed, continued) << "order " << order;
    }
}

TEST(IirState, ErrorsLeaveTheStateUnchanged)
{
    const double b[] = {0.5, 0.25, 0.125};
    const double a[] = {2.0, -0.5, 0.25};
    const double zeroA[] = {0.0, -0.5, 0.25};
    const double line[] = {0.75, -0.25};
    const double x[] = {1.0, 0.0, -1.0, 0.5};
    double y[4] = {};

    kernels::IirState state;
    ASSERT_EQ(state.init(b, a, 2, line), KernelStatus::ok);
    // Copied by value before the refused calls, so it keeps the taps and delay line that state
    // must still have afterwards.
    const kernels::IirState untouched = state;

    struct Case
    {
        const double* b;
        const double* a;
        int order;
        KernelStatus status;
    };
    const Case cases[] = {
        {b, zeroA, 2, KernelStatus::iirZeroDenominator},
        {b, a, -1, KernelStatus::iirOrder},
        {nullptr, a, 2, KernelStatus::nullPointer},
        {b, nullptr, 2, KernelStatus::nullPointer},
    };
    for (const auto& c : cases)
        EXPECT_EQ(state.init(c.b, c.a, c.order, nullptr), c.status);

    EXPECT_EQ(state.filter(x, y, 0), KernelStatus::badCount);
    EXPECT_EQ(state.filter(nullptr, y, 4), KernelStatus::nullPointer);
    EXPECT_EQ(state.filter(x, nullptr, 4), KernelStatus::nullPointer);
    EXPECT_EQ(state.getDelayLine(nullptr), KernelStatus::nullPointer);

    kernels::IirState reference = untouched;
    double expected[4] = {};
    // With taps divided by a0 = 2, y[0] = 0.25 + 0.75 = 1 and y[1] = -0.25 + 0.125 * 1 + 0.25 * 1
    // = 0.125, so a lost delay line or changed taps would show in the output.
    ASSERT_EQ(reference.filter(x, expected, 4), KernelStatus::ok);
    ASSERT_EQ(state.filter(x, y, 4), KernelStatus::ok);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(y[i], expected[i]);
    // y[0] = b0 / a0 x[0] + d[0].
    EXPECT_DOUBLE_EQ(expected[0], 0.25 * 1.0 + 0.75);
}

TEST(IirState, DefaultAndOrderZeroAreGains)
{
    const double x[] = {1.0, -2.0, 3.5};
    double y[3] = {};
    kernels::IirState identity;
    EXPECT_EQ(identity.getOrder(), 0);
    // Order 0 has no delay values to write, so a null destination is accepted here, unlike for the
    // order 2 state above.
    EXPECT_EQ(identity.getDelayLine(nullptr), KernelStatus::ok);
    ASSERT_EQ(identity.filter(x, y, 3), KernelStatus::ok);
    EXPECT_EQ(std::vector<double>(y, y + 3), std::vector<double>(x, x + 3));

    const double b = 3.0;
    const double a = -2.0;
    kernels::IirState gain;
    // Order 0 reads one tap from each pointer, so single doubles are enough. The gain is 3 / -2 =
    // -1.5, and the products are exact in binary.
    ASSERT_EQ(gain.init(&b, &a, 0, nullptr), KernelStatus::ok);
    ASSERT_EQ(gain.filter(x, y, 3), KernelStatus::ok);
    EXPECT_EQ(std::vector<double>(y, y + 3), (std::vector<double>{-1.5, 3.0, -5.25}));
}

} // namespace
