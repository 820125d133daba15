#include "engine/dsp/BandDesigners.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velk::audio
{

namespace
{
enum class Pass
{
    low,
    high
};

enum class Band
{
    pass,
    stop,
    peak
};

Signal makeResult(const std::vector<float>& frequencies)
{
    return Signal(1, static_cast<int>(frequencies.size()));
}

/** x^n for one n over many x: for a whole n from 1 to 8 (slopes in steps of 6 dB per octave, the
    usual ones) by multiplication, which agrees with std::pow to the last bit or so and costs a
    fraction of it; otherwise std::pow. */
template <typename T>
class Power
{
public:
    explicit Power(T exponent)
        : n(exponent)
        , whole(exponent >= T(1) && exponent <= T(8) && exponent == std::floor(exponent)
                    ? static_cast<int>(exponent)
                    : 0)
    {
    }

    T operator()(T x) const
    {
        const T square = x * x;
        switch (whole)
        {
        case 1:
            return x;
        case 2:
            return square;
        case 3:
            return square * x;
        case 4:
            return square * square;
        case 5:
            return square * square * x;
        case 6:
            return square * square * square;
        case 7:
            return square * square * square * x;
        case 8:
            return (square * square) * (square * square);
        default:
            return std::pow(x, n);
        }
    }

private:
    T n;
    int whole;
};

// 10^(decibels / 20): the exponent in float, the power in double, the result as float.
float dbToGain(float decibels)
{
    return static_cast<float>(std::pow(10.0, static_cast<double>(decibels / 20.0f)));
}

// The resonance term k of the pass filters: 2 / 10^((r + r) / 20) - 2, 0 for r = 0.
double resonanceTerm(float resonance)
{
    if (resonance == 0.0f)
        return 0.0;
    return static_cast<double>(2.0f / dbToGain(resonance + resonance) - 2.0f);
}

// 1 / sqrt(1 + x^n + k x^(n/2)) in double. An x that overflowed to infinity lies so far beyond
// the corner that x^n outgrows every other term: the limit 0, where the formula would give
// infinity minus infinity for a negative k. Without resonance (k = 0, the usual case) the
// second power is skipped: its product with k is 0 for every finite power.
float passMagnitude(float x, float order, const Power<double>& power, double k)
{
    if (std::isinf(x) && order > 0.0f)
        return 0.0f;
    const double xd = x;
    double sum = 1.0 + power(xd);
    if (k != 0.0)
        sum += k * std::pow(xd, static_cast<double>(order / 2.0f));
    return static_cast<float>(1.0 / std::sqrt(sum));
}

Signal designPass(Pass pass, const std::vector<float>& frequencies, float cutoff, float order,
                  float resonance)
{
    Signal result = makeResult(frequencies);
    if (result.isEmpty())
        return result;
    const double k = resonanceTerm(resonance);
    const Power<double> power(order);
    float* const magnitude = result.getWritePointer(0);
    for (std::size_t i = 0; i < frequencies.size(); ++i)
    {
        const float f = frequencies[i];
        float x = 0.0f;
        if (pass == Pass::low)
        {
            // 0 Hz always passes; testing it first keeps a cutoff of 0 from giving 0 / 0.
            if (f != 0.0f)
            {
                const float ratio = f / cutoff;
                x = ratio * ratio;
            }
        }
        else
        {
            if (!(f > 0.0f))
            {
                magnitude[i] = 0.0f;
                continue;
            }
            const float ratio = cutoff / f;
            x = ratio * ratio;
        }
        magnitude[i] = passMagnitude(x, order, power, k);
    }
    return result;
}

Signal designShelf(Pass pass, const std::vector<float>& frequencies, float gain, float cutoff, float order,
                   float resonance)
{
    const float size = std::fabs(gain);
    const float a = dbToGain(size) - 1.0f;
    float rho = 0.0f;
    if (a > 0.0f)
        rho = static_cast<float>(20.0 *
                                 std::log10(static_cast<double>((dbToGain(size + resonance) - 1.0f) / a)));
    rho = std::min(rho, 48.0f);

    Signal result = designPass(pass, frequencies, cutoff, order, rho);
    if (result.isEmpty())
        return result;
    float* const magnitude = result.getWritePointer(0);
    for (std::size_t i = 0; i < frequencies.size(); ++i)
    {
        const float boost = 1.0f + a * magnitude[i];
        magnitude[i] = gain > 0.0f ? boost : 1.0f / boost;
    }
    return result;
}

Signal designBand(Band band, const std::vector<float>& frequencies, float gain, float centre, float bandwidth,
                  float order)
{
    Signal result = makeResult(frequencies);
    if (result.isEmpty())
        return result;
    // t = |centre^2 - f^2| Q / (f centre) with Q = sqrt(2^b) / (2^b - 1). Where f centre is 0 (0 Hz,
    // or a band at 0 Hz) t is infinite. A bandwidth of 0 or less is the limit of an ever narrower
    // band: Q infinite, so t is 0 at the centre and infinite everywhere else.
    constexpr float infinity = std::numeric_limits<float>::infinity();
    const float beta = std::pow(2.0f, bandwidth);
    const bool narrowest = !(beta > 1.0f);
    const float quality = narrowest ? infinity : std::sqrt(beta) / (beta - 1.0f);
    const float a = dbToGain(std::fabs(gain)) - 1.0f;
    const Power<float> power(order);
    float* const magnitude = result.getWritePointer(0);
    for (std::size_t i = 0; i < frequencies.size(); ++i)
    {
        const float f = frequencies[i];
        const float distance = std::fabs(centre * centre - f * f);
        const float product = std::fabs(f * centre);
        float t = infinity;
        if (product != 0.0f)
            t = narrowest ? (distance == 0.0f ? 0.0f : infinity) : distance * quality / product;
        const float v = std::sqrt(1.0f + power(t));
        switch (band)
        {
        case Band::pass:
            magnitude[i] = 1.0f / v;
            break;
        case Band::stop:
            magnitude[i] = 1.0f - 1.0f / v;
            break;
        case Band::peak:
        {
            const float boost = 1.0f + a / v;
            magnitude[i] = gain > 0.0f ? boost : 1.0f / boost;
            break;
        }
        }
    }
    return result;
}
} // namespace

Signal designLowPassMagnitude(const std::vector<float>& frequencies, float cutoff, float order,
                              float resonance)
{
    return designPass(Pass::low, frequencies, cutoff, order, resonance);
}

Signal designHighPassMagnitude(const std::vector<float>& frequencies, float cutoff, float order,
                               float resonance)
{
    return designPass(Pass::high, frequencies, cutoff, order, resonance);
}

Signal designLowShelfMagnitude(const std::vector<float>& frequencies, float gain, float cutoff, float order,
                               float resonance)
{
    return designShelf(Pass::low, frequencies, gain, cutoff, order, resonance);
}

Signal designHighShelfMagnitude(const std::vector<float>& frequencies, float gain, float cutoff, float order,
                                float resonance)
{
    return designShelf(Pass::high, frequencies, gain, cutoff, order, resonance);
}

Signal designPeakMagnitude(const std::vector<float>& frequencies, float gain, float centre, float bandwidth,
                           float order)
{
    return designBand(Band::peak, frequencies, gain, centre, bandwidth, order);
}

Signal designBandPassMagnitude(const std::vector<float>& frequencies, float centre, float bandwidth,
                               float order)
{
    return designBand(Band::pass, frequencies, 0.0f, centre, bandwidth, order);
}

Signal designBandStopMagnitude(const std::vector<float>& frequencies, float centre, float bandwidth,
                               float order)
{
    return designBand(Band::stop, frequencies, 0.0f, centre, bandwidth, order);
}

Signal designShelfPairMagnitude(const std::vector<float>& frequencies, float gain, float frequency,
                                float order)
{
    Signal result = designHighShelfMagnitude(frequencies, -gain, frequency, order, 0.0f);
    result *= designLowShelfMagnitude(frequencies, gain, frequency, order, 0.0f);
    return result;
}

Signal designBandMagnitude(const std::vector<float>& frequencies, EqualizerBandType type, float gain,
                           float frequency, float bandwidth, float slope, float resonance)
{
    const float order = slope / 6.0f;
    switch (type)
    {
    case EqualizerBandType::lowShelf:
        return designLowShelfMagnitude(frequencies, gain, frequency, order, resonance);
    case EqualizerBandType::peak:
        return designPeakMagnitude(frequencies, gain, frequency, bandwidth, order);
    case EqualizerBandType::highShelf:
        return designHighShelfMagnitude(frequencies, gain, frequency, order, resonance);
    case EqualizerBandType::highPass:
        return designHighPassMagnitude(frequencies, frequency, order, resonance);
    case EqualizerBandType::bandStop:
        return designBandStopMagnitude(frequencies, frequency, bandwidth, order);
    case EqualizerBandType::bandPass:
        return designBandPassMagnitude(frequencies, frequency, bandwidth, order);
    case EqualizerBandType::lowPass:
        return designLowPassMagnitude(frequencies, frequency, order, resonance);
    case EqualizerBandType::tilt:
        return designShelfPairMagnitude(frequencies, gain, frequency, order);
    case EqualizerBandType::off:
        break;
    }
    return Signal(1, static_cast<int>(frequencies.size()), 1.0);
}

} // namespace velk::audio
