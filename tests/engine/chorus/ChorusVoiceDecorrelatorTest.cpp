/*
 * Checks the phase spectra and filter responses that a chorus voice's decorrelator makes from a
 * format, a seed and a magnitude. Most tests get a decorrelator that has already been through
 * init, then read its sizes and phases or pass a one-channel magnitude to designResponse. The
 * results are held against an inverse transform written out in double precision, and against
 * energy and correlation limits. The seed is what sets one voice apart from another, so the last
 * test gives six decorrelators the seeds 0 to 5.
 */
#include "engine/chorus/ChorusVoiceDecorrelator.h"
#include "engine/chorus/Chorus.h"

#include "engine/chorus/ChorusTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace
{

using namespace velk::audio;
using namespace velk::audio::chorustest;
using Decorrelator = Chorus::VoiceDecorrelator;

constexpr double pi = 3.14159265358979323846;

std::unique_ptr<Decorrelator> makeDecorrelator(int channels, double sampleRate, int seed)
{
    auto decorrelator = std::make_unique<Decorrelator>();
    decorrelator->init(makeFormat(channels, sampleRate), 0.015f, 0.5f, seed);
    return decorrelator;
}

// Correlates a with b shifted by lag, without normalising. Products whose shifted index falls
// outside the row are skipped, so a lag of either sign is valid and a larger one sums fewer
// products: 719 samples at lag 32 give 687.
double dot(const float* a, const float* b, int length, int lag)
{
    double sum = 0.0;
    for (int i = 0; i < length; ++i)
        if (i + lag >= 0 && i + lag < length)
            sum += static_cast<double>(a[i]) * b[i + lag];
    return sum;
}

TEST(ChorusVoiceDecorrelator, SizesFollowTheRate)
{
    struct Case
    {
        double sampleRate;
        int length;
        int bins;
    };
    // The length is 0.015f times the rate, cut to a whole number. As a float 0.015 lies just below
    // its decimal value, so 48000 Hz gives 719 and not 720, and 96000 Hz gives 1439. The bin
    // counts belong to transforms of 2048, 2048 and 4096 points, half the size plus one.
    for (const auto& c : {Case{44100.0, 661, 1025}, Case{48000.0, 719, 1025}, Case{96000.0, 1439, 2049}})
    {
        const auto decorrelator = makeDecorrelator(2, c.sampleRate, 0);
        EXPECT_EQ(decorrelator->getLength(), c.length) << c.sampleRate;
        EXPECT_EQ(decorrelator->getNumBins(), c.bins) << c.sampleRate;
        EXPECT_EQ(decorrelator->getNumChannels(), 2);
        EXPECT_EQ(decorrelator->getPhaseSpectrum().getLength(), c.bins);
    }
    // At 10 Hz the same product is 0.15, which leaves no whole sample, and init has to refuse it.
    Decorrelator tooShort;
    EXPECT_THROW(tooShort.init(makeFormat(1, 10.0), 0.015f, 0.5f, 0), std::invalid_argument);
}

TEST(ChorusVoiceDecorrelator, TheSameSeedGivesTheSameSpectrumAndOthersDiffer)
{
    const auto first = makeDecorrelator(2, 8000.0, 3);
    const auto again = makeDecorrelator(2, 8000.0, 3);
    const auto other = makeDecorrelator(2, 8000.0, 4);
    const Signal& a = first->getPhaseSpectrum();
    int sameAsOther = 0;
    int sameAcrossChannels = 0;
    // The first and last bins are left out. They are real in the half spectrum, so the claim that
    // phases differ is made for the bins between them.
    for (int k = 1; k + 1 < first->getNumBins(); ++k)
    {
        for (int c = 0; c < 2; ++c)
        {
            ASSERT_EQ(a.getReadPointer(c)[k], again->getPhaseSpectrum().getReadPointer(c)[k]);
            sameAsOther += a.getReadPointer(c)[k] == other->getPhaseSpectrum().getReadPointer(c)[k] ? 1 : 0;
        }
        sameAcrossChannels += a.getReadPointer(0)[k] == a.getReadPointer(1)[k] ? 1 : 0;
    }
    EXPECT_EQ(sameAsOther, 0);
    EXPECT_EQ(sameAcrossChannels, 0);
}

TEST(ChorusVoiceDecorrelator, ResponseIsTheInverseTransformOfMagnitudeAndPhase)
{
    auto owner = makeDecorrelator(2, 8000.0, 1); // L = 119, N = 256
    auto& decorrelator = *owner;
    const int bins = decorrelator.getNumBins();
    const int size = 2 * (bins - 1);
    ASSERT_EQ(decorrelator.getLength(), 119);
    const std::vector<std::vector<float>> magnitudes = {
        std::vector<float>(static_cast<std::size_t>(bins), 1.0f),
        [bins]
        {
            std::vector<float> m(static_cast<std::size_t>(bins));
            // The argument runs from 0 to 6.4, a little over one period, so this magnitude swings
            // between about 0.05 and 0.35 and stays positive.
            for (int k = 0; k < bins; ++k)
                m[static_cast<std::size_t>(k)] = 0.2f + std::sin(0.05f * static_cast<float>(k)) * 0.15f;
            return m;
        }(),
    };
    for (const auto& values : magnitudes)
    {
        Signal magnitude(1, bins);
        for (int k = 0; k < bins; ++k)
            magnitude.getWritePointer(0)[k] = values[static_cast<std::size_t>(k)];
        // The single magnitude row serves both channels; they differ by their phases alone.
        const Signal response = decorrelator.designResponse(magnitude);
        ASSERT_EQ(response.getNumChannels(), 2);
        ASSERT_EQ(response.getLength(), 119);
        for (int c = 0; c < 2; ++c)
        {
            const float* phase = decorrelator.getPhaseSpectrum().getReadPointer(c);
            for (int n = 0; n < 119; ++n)
            {
                // The real inverse transform of the half spectrum, bins 0 and N/2 real.
                double sum = values[0] * std::cos(static_cast<double>(phase[0])) +
                             values[static_cast<std::size_t>(bins - 1)] *
                                 std::cos(static_cast<double>(phase[bins - 1])) * (n % 2 == 0 ? 1.0 : -1.0);
                // Each inner bin also stands for its conjugate in the upper half of the 256
                // points, hence the factor 2 that bins 0 and N/2 do not get.
                for (int k = 1; k + 1 < bins; ++k)
                    sum += 2.0 * values[static_cast<std::size_t>(k)] *
                           std::cos(2.0 * pi * k * n / size + static_cast<double>(phase[k]));
                ASSERT_NEAR(response.getReadPointer(c)[n], sum / size, 1e-6)
                    << "channel " << c << " sample " << n;
            }
        }
    }
    // One bin fewer than getNumBins() must be rejected, not padded.
    EXPECT_THROW(decorrelator.designResponse(Signal(1, bins - 1, 1.0)), std::invalid_argument);
}

// With a flat magnitude each response carries unit energy (unit gain on white noise), and the
// twelve responses of six voices in stereo are nearly uncorrelated with one another, also at
// small lags.
TEST(ChorusVoiceDecorrelator, ResponsesAreUnitEnergyAndMutuallyDecorrelated)
{
    std::vector<Decorrelator> decorrelators(6);
    std::vector<Signal> responses;
    for (int v = 0; v < 6; ++v)
    {
        decorrelators[static_cast<std::size_t>(v)].init(makeFormat(2, 48000.0), 0.015f, 0.5f, v);
        responses.push_back(decorrelators[static_cast<std::size_t>(v)].designResponse(Signal(1, 1025, 1.0)));
    }
    // The rows point into the signals in responses, so that vector must stay unchanged from here
    // on.
    std::vector<const float*> rows;
    for (const auto& response : responses)
        for (int c = 0; c < 2; ++c)
            rows.push_back(response.getReadPointer(c));
    const int length = responses.front().getLength();

    double sum = 0.0;
    int pairs = 0;
    for (std::size_t a = 0; a < rows.size(); ++a)
    {
        // A flat spectrum of 1 has unit energy over the full transform, so this also shows that
        // the samples kept hold nearly all of it.
        EXPECT_NEAR(dot(rows[a], rows[a], length, 0), 1.0, 0.05) << a;
        for (std::size_t b = a + 1; b < rows.size(); ++b)
        {
            const double norm =
                std::sqrt(dot(rows[a], rows[a], length, 0) * dot(rows[b], rows[b], length, 0));
            double largest = 0.0;
            // Both signs are needed because the correlation of two different rows is not symmetric
            // in the lag.
            for (int lag = -32; lag <= 32; ++lag)
                largest = std::max(largest, std::fabs(dot(rows[a], rows[b], length, lag)) / norm);
            const double atZero = std::fabs(dot(rows[a], rows[b], length, 0)) / norm;
            EXPECT_LT(atZero, 0.2) << a << " and " << b;
            EXPECT_LT(largest, 0.25) << a << " and " << b;
            sum += atZero;
            ++pairs;
        }
    }
    // Random rows of about 700 samples: a typical correlation near 1 / sqrt (700).
    EXPECT_LT(sum / pairs, 0.06);
}

} // namespace
