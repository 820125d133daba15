/*
 * Checks real FFT kernels and the RealFft class built for whole signals. A plan is looked up per
 * size and shared, a forward transform turns N samples into N / 2 + 1 bins, and the inverse
 * returns the samples times N because nothing is scaled. Forward results are compared with a slow
 * double-precision DFT, and inverses with the original input. Refused sizes, null rows and
 * overlapping memory are covered too, as is planning from several threads at once.
 */
#include "engine/dsp/RealFft.h"
#include "engine/dsp/RealFftKernels.h"

#include "engine/dsp/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace velk::audio;
using Complex = std::complex<float>;

constexpr double twoPi = 6.283185307179586476925286766559;

// Sums every sample for every bin, so the cost grows with the square of the size. Only bins 0 to
// size / 2 are built, because the rest of a real row's spectrum mirrors them.
std::vector<std::complex<double>> naiveDft(const float* x, int size)
{
    std::vector<std::complex<double>> bins(static_cast<std::size_t>(size / 2 + 1));
    for (int k = 0; k <= size / 2; ++k)
    {
        std::complex<double> sum;
        for (int i = 0; i < size; ++i)
        {
            // The angle reduced exactly in integers keeps the reference accurate for large sizes.
            const auto step = static_cast<int64_t>(k) * i % size;
            // For size 8, k = 3 and i = 5 the product 15 reduces to step 7, which is the same
            // point on the circle as 15 eighths of a turn.
            sum += static_cast<double>(x[i]) * std::polar(1.0, -twoPi * static_cast<double>(step) / size);
        }
        bins[static_cast<std::size_t>(k)] = sum;
    }
    return bins;
}

std::vector<int> powersOfTwo(int from, int to)
{
    std::vector<int> sizes;
    for (int size = from; size <= to; size *= 2)
        sizes.push_back(size);
    return sizes;
}

/** Rows inside a larger aligned block, shifted by one element when unaligned. */
struct Rows
{
    // The 16 spare elements leave room for the shift, so the unaligned variant still stays inside
    // its row.
    Rows(int size, bool aligned)
        : samples(1, size + 16)
        , bins(1, size / 2 + 1 + 16)
        , work(1, size / 2 + 1 + 16)
        , shift(aligned ? 0 : 1)
    {
    }
    // The shift counts elements, so it moves samples by 4 bytes but bins and work by 8. The
    // pointers are valid only while this object lives.
    float* x() { return samples.getWritePointer(0) + shift; }
    Complex* X() { return bins.getWritePointer(0) + shift; }
    Complex* w() { return work.getWritePointer(0) + shift; }

    Signal samples;
    ComplexSignal bins;
    ComplexSignal work;
    int shift;
};

TEST(RealFftKernels, ForwardMatchesADoublePrecisionDftAndInverseReturnsNTimesTheInput)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> values(-1.0f, 1.0f);
    for (const int size : powersOfTwo(2, 4096))
    {
        const kernels::RealFftPlan* plan = nullptr;
        ASSERT_EQ(kernels::planRealFft(size, plan), KernelStatus::ok);
        ASSERT_EQ(kernels::getRealFftSize(plan), size);

        std::vector<float> input(static_cast<std::size_t>(size));
        for (auto& value : input)
            value = values(random);
        const auto reference = naiveDft(input.data(), size);
        // Bin values grow roughly with the square root of the size and rounding builds up per
        // stage, so the bound follows both: about 1.1e-5 for size 8 and 8.3e-4 for size 4096.
        const double tolerance = 1e-6 * std::sqrt(static_cast<double>(size)) * std::log2(2.0 * size);

        for (const bool aligned : {true, false})
        {
            SCOPED_TRACE("size " + std::to_string(size) + (aligned ? " aligned" : " unaligned"));
            Rows rows(size, aligned);
            std::copy(input.begin(), input.end(), rows.x());

            ASSERT_EQ(kernels::forwardRealFft(plan, rows.x(), rows.X()), KernelStatus::ok);
            // Compares bytes, so even a change from 0 to -0 in the input would be noticed.
            EXPECT_EQ(std::memcmp(input.data(), rows.x(), input.size() * sizeof(float)), 0)
                << "input changed";
            double error = 0.0;
            for (int k = 0; k <= size / 2; ++k)
                error = std::max(error, std::abs(std::complex<double>(rows.X()[k]) -
                                                 reference[static_cast<std::size_t>(k)]));
            EXPECT_LE(error, tolerance);

            // The inverse ignores the imaginary parts of the first and last bins and keeps its input.
            rows.X()[0].imag(5.0f);
            rows.X()[size / 2].imag(-3.0f);
            // Copied after the two imaginary parts were altered, so the comparison below also
            // proves that the inverse does not tidy them up in place.
            const std::vector<Complex> spectrum(rows.X(), rows.X() + size / 2 + 1);
            ASSERT_EQ(kernels::inverseRealFft(plan, rows.X(), rows.x(), rows.w()), KernelStatus::ok);
            EXPECT_EQ(std::memcmp(spectrum.data(), rows.X(), spectrum.size() * sizeof(Complex)), 0);
            // The result is N times larger than the input, so the bound is widened by another
            // square root of the size: about 0.053 at 4096.
            for (int i = 0; i < size; ++i)
                ASSERT_NEAR(rows.x()[i], static_cast<float>(size) * input[static_cast<std::size_t>(i)],
                            tolerance * std::sqrt(static_cast<double>(size)))
                    << i;

            // Without a work row the bins are given up; the samples are the same.
            const std::vector<float> inverse(rows.x(), rows.x() + size);
            // Has to come last, because the bins may hold anything afterwards. It can start from
            // them here only because the previous inverse left them intact.
            ASSERT_EQ(kernels::inverseRealFftOverwriting(plan, rows.X(), rows.x()), KernelStatus::ok);
            EXPECT_EQ(std::memcmp(inverse.data(), rows.x(), inverse.size() * sizeof(float)), 0);
        }
    }
}

TEST(RealFftKernels, RejectsBadSizesMissingRowsAndOverlaps)
{
    // Covers negative, zero and one, even and odd sizes that are no power of two, and the largest
    // int, where a doubling search could overflow.
    for (const int size : {-4, 0, 1, 3, 6, 100, 1023, std::numeric_limits<int>::max()})
    {
        const kernels::RealFftPlan* plan = nullptr;
        EXPECT_EQ(kernels::planRealFft(size, plan), KernelStatus::fftSize) << size;
        EXPECT_EQ(plan, nullptr);
        EXPECT_EQ(kernels::findRealFftPlan(size), nullptr) << size;
    }

    const kernels::RealFftPlan* plan = nullptr;
    ASSERT_EQ(kernels::planRealFft(64, plan), KernelStatus::ok);
    const kernels::RealFftPlan* again = nullptr;
    ASSERT_EQ(kernels::planRealFft(64, again), KernelStatus::ok);
    // Planning a size twice must give the same pointer, and a lookup must find it as well. Callers
    // can therefore keep a plan without owning it.
    EXPECT_EQ(plan, again);
    EXPECT_EQ(kernels::findRealFftPlan(64), plan);

    // A size of 64 needs 64 samples and 33 bins, so apart from the deliberate faults these rows
    // have the right lengths.
    Signal samples(1, 64, 0.0);
    ComplexSignal bins(1, 33);
    ComplexSignal work(1, 33);
    float* x = samples.getWritePointer(0);
    Complex* X = bins.getWritePointer(0);
    Complex* w = work.getWritePointer(0);
    EXPECT_EQ(kernels::forwardRealFft(nullptr, x, X), KernelStatus::nullPointer);
    EXPECT_EQ(kernels::forwardRealFft(plan, nullptr, X), KernelStatus::nullPointer);
    EXPECT_EQ(kernels::inverseRealFft(plan, X, x, nullptr), KernelStatus::nullPointer);

    // Rows that share memory would be overwritten while they are read.
    EXPECT_EQ(kernels::forwardRealFft(plan, x, reinterpret_cast<Complex*>(x)), KernelStatus::badArgument);
    // The work row may be neither the bins nor the output, so each of those two pairings is tried
    // in turn.
    EXPECT_EQ(kernels::inverseRealFft(plan, X, x, X), KernelStatus::badArgument);
    EXPECT_EQ(kernels::inverseRealFft(plan, X, reinterpret_cast<float*>(w), w), KernelStatus::badArgument);
    // The 33 bins cover 66 floats and the output would start at float 20, so they share floats 20
    // to 65. The output would also run past the bins, so the refusal has to come before any write.
    EXPECT_EQ(kernels::inverseRealFftOverwriting(plan, X, reinterpret_cast<float*>(X + 10)),
              KernelStatus::badArgument);
    EXPECT_EQ(kernels::inverseRealFftOverwriting(plan, nullptr, x), KernelStatus::nullPointer);
}

// Two rows through one complex transform give each row's own half spectrum and come back as the
// two rows times N, each unaffected by the other (a row paired with silence included).
TEST(RealFftKernels, PairTransformsMatchTheDftOfEachRowAndInvertToNTimesTheRows)
{
    std::mt19937 random(17);
    std::uniform_real_distribution<float> values(-1.0f, 1.0f);
    for (const int size : powersOfTwo(2, 4096))
        for (const bool silentB : {false, true})
        {
            SCOPED_TRACE("size " + std::to_string(size) + (silentB ? ", b silent" : ""));
            const kernels::RealFftPlan* plan = nullptr;
            ASSERT_EQ(kernels::planRealFft(size, plan), KernelStatus::ok);
            const int bins = size / 2 + 1;
            // One row holds both inputs: a in the first size samples and b in the next size. The
            // spectra are kept as separate real and imaginary rows.
            Signal pair(1, 2 * size);
            Signal work(1, 2 * size);
            Signal spectra(4, bins);
            float* x = pair.getWritePointer(0);
            // The silent half draws no random numbers. With b at zero, anything leaking over from
            // a shows up directly in b's bins.
            for (int i = 0; i < 2 * size; ++i)
                x[i] = silentB && i >= size ? 0.0f : values(random);
            const std::vector<float> input(x, x + 2 * size);
            const double tolerance = 1e-6 * std::sqrt(static_cast<double>(size)) * std::log2(2.0 * size);

            float* aRe = spectra.getWritePointer(0);
            float* aIm = spectra.getWritePointer(1);
            float* bRe = spectra.getWritePointer(2);
            float* bIm = spectra.getWritePointer(3);
            ASSERT_EQ(kernels::forwardRealFftPair(plan, x, aRe, aIm, bRe, bIm, work.getWritePointer(0)),
                      KernelStatus::ok);
            EXPECT_EQ(std::memcmp(input.data(), x, input.size() * sizeof(float)), 0) << "input changed";
            const auto referenceA = naiveDft(input.data(), size);
            // b starts size samples into the pair, so each reference sees only its own half.
            const auto referenceB = naiveDft(input.data() + size, size);
            double error = 0.0;
            for (std::size_t k = 0; k < static_cast<std::size_t>(bins); ++k)
                error = std::max({error, std::abs(std::complex<double>(aRe[k], aIm[k]) - referenceA[k]),
                                  std::abs(std::complex<double>(bRe[k], bIm[k]) - referenceB[k])});
            EXPECT_LE(error, tolerance);

            // The imaginary parts of the first and last bins do not count, as in inverseRealFft.
            aIm[0] = 5.0f;
            // One altered bin per row, at opposite ends. If aIm[0] = 5 entered a combined bin A +
            // iB, it would add 5 to every sample of b, far beyond the tolerance.
            bIm[bins - 1] = -3.0f;
            ASSERT_EQ(kernels::inverseRealFftPair(plan, aRe, aIm, bRe, bIm, x, work.getWritePointer(0)),
                      KernelStatus::ok);
            for (int i = 0; i < 2 * size; ++i)
                ASSERT_NEAR(x[i], static_cast<float>(size) * input[static_cast<std::size_t>(i)],
                            tolerance * std::sqrt(static_cast<double>(size)))
                    << i;
        }

    const kernels::RealFftPlan* plan = nullptr;
    ASSERT_EQ(kernels::planRealFft(64, plan), KernelStatus::ok);
    // For size 64 the pair and the work row take 128 floats each and a spectrum part takes 33, so
    // b's parts at offset 40 lie clear of a's and all fit in 192.
    Signal rows(4, 192);
    float* pair = rows.getWritePointer(0);
    float* work = rows.getWritePointer(1);
    float* re = rows.getWritePointer(2);
    float* im = rows.getWritePointer(3);
    EXPECT_EQ(kernels::forwardRealFftPair(nullptr, pair, re, im, re + 40, im + 40, work),
              KernelStatus::nullPointer);
    EXPECT_EQ(kernels::inverseRealFftPair(plan, re, nullptr, re + 40, im + 40, pair, work),
              KernelStatus::nullPointer);
    // Unlike the single-row kernels, which are run on shifted rows above, the pair kernel refuses
    // a row that is off by one float.
    EXPECT_EQ(kernels::forwardRealFftPair(plan, pair + 1, re, im, re + 40, im + 40, work),
              KernelStatus::badArgument)
        << "unaligned";
    // The pair covers floats 0 to 127, so a work row starting at float 64 runs through the whole
    // of b.
    EXPECT_EQ(kernels::forwardRealFftPair(plan, pair, re, im, re + 40, im + 40, pair + 64),
              KernelStatus::badArgument)
        << "work inside the pair";
    // Here just floats 100 to 127 are shared; a partial overlap at the end has to be refused as
    // well.
    EXPECT_EQ(kernels::inverseRealFftPair(plan, re, im, re + 40, im + 40, pair, pair + 100),
              KernelStatus::badArgument);
    // The real part of a would take floats 8 to 40 of the work row, so the kernel must check the
    // spectra against the work row and not only the pair.
    EXPECT_EQ(kernels::forwardRealFftPair(plan, pair, work + 8, im, re + 40, im + 40, work),
              KernelStatus::badArgument)
        << "a spectrum inside the work row";
}

TEST(RealFftKernels, ThreadsPlanningAndTransformingAtOnceShareOnePlanPerSize)
{
    constexpr int threads = 4;
    const std::vector<int> sizes = {256, 512, 1024, 2048};
    // Each thread writes only its own entry here and in errors, so no lock is needed. Both vectors
    // are sized in advance, because growing them during the run would move the entries.
    std::vector<std::vector<const kernels::RealFftPlan*>> found(threads);
    std::vector<double> errors(threads, 0.0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(
            [&, t]
            {
                for (int round = 0; round < 20; ++round)
                    for (const int size : sizes)
                    {
                        const kernels::RealFftPlan* plan = nullptr;
                        // Ends this worker early without a test macro. The failure still surfaces
                        // after the join, as its list is then shorter than expected.
                        if (kernels::planRealFft(size, plan) != KernelStatus::ok)
                            return;
                        found[static_cast<std::size_t>(t)].push_back(plan);
                        Signal x(1, size, 0.0);
                        // Each thread puts its impulse at a different sample, so results mixed up
                        // between threads would not match. The inverse should give size at t + 1
                        // and 0 elsewhere.
                        x.getWritePointer(0)[t + 1] = 1.0f;
                        ComplexSignal X(1, size / 2 + 1);
                        ComplexSignal work(1, size / 2 + 1);
                        Signal y(1, size);
                        kernels::forwardRealFft(plan, x.getReadPointer(0), X.getWritePointer(0));
                        kernels::inverseRealFft(plan, X.getReadPointer(0), y.getWritePointer(0),
                                                work.getWritePointer(0));
                        for (int i = 0; i < size; ++i)
                            errors[static_cast<std::size_t>(t)] =
                                std::max(errors[static_cast<std::size_t>(t)],
                                         static_cast<double>(
                                             std::abs(y.getReadPointer(0)[i] -
                                                      static_cast<float>(size) * x.getReadPointer(0)[i])));
                    }
            });
    // Joining comes before found and errors are read; without it the checks would race with the
    // workers.
    for (auto& worker : workers)
        worker.join();

    for (int t = 0; t < threads; ++t)
    {
        const auto& plans = found[static_cast<std::size_t>(t)];
        ASSERT_EQ(plans.size(), 20 * sizes.size());
        // Each round appends the sizes in order, so the index modulo 4 recovers the size: entry 5
        // belongs to sizes[1], which is 512.
        for (std::size_t i = 0; i < plans.size(); ++i)
            EXPECT_EQ(plans[i], kernels::findRealFftPlan(sizes[i % sizes.size()]));
        EXPECT_LE(errors[static_cast<std::size_t>(t)], 1e-3);
    }
}

TEST(RealFft, AnImpulseOfEightSamplesGivesFiveUnitBinsAndComesBackTimesEight)
{
    RealFft fft;
    const Signal impulse = signaltest::makeSignal({{1, 0, 0, 0, 0, 0, 0, 0}});
    ComplexSignal spectrum(1, 5);
    // The object is given no size beforehand; forward takes it from the signal. The 8 samples need
    // 8 / 2 + 1 = 5 bins, and 8 is 2 to the power 3.
    fft.forward(impulse, spectrum);
    EXPECT_EQ(fft.getSize(), 8);
    EXPECT_EQ(fft.getOrder(), 3);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(spectrum.getReadPointer(0)[k], Complex(1.0f, 0.0f)) << k;

    // The length follows from the bins, 2 * (5 - 1) = 8. The comparison is exact, since sums of
    // ones and zeros involve no rounding.
    const Signal back = fft.inverseNew(spectrum);
    EXPECT_EQ(signaltest::toRows(back), (signaltest::Rows{{8, 0, 0, 0, 0, 0, 0, 0}}));
}

TEST(RealFft, FollowsTheSizeOfItsDataOverEveryChannel)
{
    std::mt19937 random(3);
    RealFft fft;
    // Returning to 2048 after 4096 checks that the object also switches back to a size it has used
    // before.
    for (const int size : {2048, 4096, 2048})
    {
        const Signal x = signaltest::makeSignal(signaltest::randomRows(random, 3, size));
        ComplexSignal spectrum(3, size / 2 + 1);
        fft.forward(x, spectrum);
        EXPECT_EQ(fft.getSize(), size);

        // An inverse of bins + 1 bins gives 2 × bins samples per channel.
        RealFft other;
        // Uses a fresh object, so the size can come only from the number of bins and not from the
        // forward call.
        const Signal y = other.inverseNew(spectrum);
        ASSERT_EQ(y.getNumChannels(), 3);
        ASSERT_EQ(y.getLength(), size);
        EXPECT_EQ(other.getSize(), size);
        for (int channel = 0; channel < 3; ++channel)
            for (int i = 0; i < size; ++i)
                ASSERT_NEAR(y.getReadPointer(channel)[i], size * x.getReadPointer(channel)[i], 2e-3f);
    }
}

TEST(RealFft, RejectsSizesThatAreNoPowerOfTwoAndTooSmallDestinations)
{
    RealFft fft;
    // Four bins are what 6 samples would need, so the size itself is the only thing wrong with the
    // call.
    ComplexSignal spectrum(1, 4);
    try
    {
        fft.forward(Signal(1, 6, 0.0), spectrum);
        FAIL() << "a size of 6 was accepted";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_EQ(std::string(error.what()).rfind("IPP exception: ", 0), 0u) << error.what();
    }
    // The failed size must not leave the object looking ready for use.
    EXPECT_FALSE(fft.isInitialised());
    // A single bin would mean 2 * (1 - 1) = 0 samples, which is no valid size.
    EXPECT_THROW(fft.inverseNew(ComplexSignal(1, 1)), std::runtime_error);

    ComplexSignal small(1, 4);
    // With a valid size of 8 the fault lies in the destination, so the exception type changes to
    // invalid_argument: 4 bins where 5 are needed, then one channel for two, then 4 samples for 8.
    EXPECT_THROW(fft.forward(Signal(1, 8, 0.0), small), std::invalid_argument);
    ComplexSignal oneChannel(1, 5);
    EXPECT_THROW(fft.forward(Signal(2, 8, 0.0), oneChannel), std::invalid_argument);
    Signal shortOutput(1, 4);
    EXPECT_THROW(fft.inverse(ComplexSignal(1, 5), shortOutput), std::invalid_argument);
}

} // namespace
