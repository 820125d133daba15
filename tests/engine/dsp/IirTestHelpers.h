#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace velk::audio::iirtest
{

/** Taps of one filter, not normalised. */
struct Taps
{
    std::vector<double> b;
    std::vector<double> a;
};

/** A stable filter of that order: poles of radius below 0.9 (complex pairs and, for odd orders,
    one real pole), random zeros and a random a0 that is not 1. */
inline Taps randomStableTaps(std::mt19937& random, int order)
{
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> radius(0.1, 0.9);
    std::uniform_real_distribution<double> angle(0.0, 3.14159);

    // The denominator as a product of (1 - 2 r cos t z^-1 + r^2 z^-2) and (1 - p z^-1).
    std::vector<double> a{1.0};
    const auto multiply = [&a](const std::vector<double>& factor)
    {
        std::vector<double> product(a.size() + factor.size() - 1, 0.0);
        for (std::size_t i = 0; i < a.size(); ++i)
            for (std::size_t j = 0; j < factor.size(); ++j)
                product[i + j] += a[i] * factor[j];
        a = product;
    };
    for (int k = 0; k + 1 < order; k += 2)
    {
        const double r = radius(random);
        multiply({1.0, -2.0 * r * std::cos(angle(random)), r * r});
    }
    if (order % 2 == 1)
        multiply({1.0, -0.9 * unit(random)});

    const double a0 = 0.5 + 1.5 * std::abs(unit(random));
    Taps taps;
    for (double& value : a)
        value *= a0;
    taps.a = a;
    for (int k = 0; k <= order; ++k)
        taps.b.push_back(unit(random));
    return taps;
}

/** The naive direct form in double: y[n] = sum over k of b'k x[n-k] - sum over k >= 1 of
    a'k y[n-k], taps normalised by a0, from silence. Each term takes the taps that were in force
    when its sample x[n-k], y[n-k] was filtered: sample m uses taps[tapsIndex[m]]. */
inline std::vector<double> referenceFilter(const std::vector<Taps>& taps, const std::vector<int>& tapsIndex,
                                           const std::vector<double>& x)
{
    std::vector<double> y(x.size(), 0.0);
    for (std::size_t n = 0; n < x.size(); ++n)
    {
        double sum = 0.0;
        for (std::size_t k = 0; k <= n; ++k)
        {
            const Taps& t = taps[static_cast<std::size_t>(tapsIndex[n - k])];
            if (k >= t.b.size())
                break;
            sum += t.b[k] / t.a[0] * x[n - k];
            if (k > 0)
                sum -= t.a[k] / t.a[0] * y[n - k];
        }
        y[n] = sum;
    }
    return y;
}

/** The same filter throughout. */
inline std::vector<double> referenceFilter(const Taps& taps, const std::vector<double>& x)
{
    return referenceFilter({taps}, std::vector<int>(x.size(), 0), x);
}

inline std::vector<double> randomRow(std::mt19937& random, std::size_t length)
{
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<double> row(length);
    for (double& value : row)
        value = unit(random);
    return row;
}

/** The largest absolute difference, relative to the largest absolute expected value. */
inline double relativeError(const std::vector<double>& actual, const std::vector<double>& expected)
{
    double worst = 0.0;
    double scale = 1e-300;
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        worst = std::max(worst, std::abs(actual[i] - expected[i]));
        scale = std::max(scale, std::abs(expected[i]));
    }
    return worst / scale;
}

} // namespace velk::audio::iirtest
