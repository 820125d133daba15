/*
 * Produces repeatable uniform floats in three stages: init expands the seed into four state words,
 * next steps that state, and generate scales the top bits of each step into the range. Each value
 * takes one step, so splitting a count over several calls gives the same sequence.
 */
#include "engine/dsp/UniformRandom.h"

#include <cmath>

namespace velk::audio::kernels
{

namespace
{
std::uint64_t splitMix64(std::uint64_t& x) noexcept
{
    std::uint64_t z = (x += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

std::uint64_t rotateLeft(std::uint64_t x, int k) noexcept
{
    // k must lie in 1 to 63, because shifting a 64-bit value by 64 is undefined.
    return (x << k) | (x >> (64 - k));
}

// 2^-24: the weight of the lowest of the 24 bits that make a fraction.
constexpr double fractionStep = 1.0 / 16777216.0;
} // namespace

UniformRandom::UniformRandom()
{
    init(0.0f, 1.0f, 0);
}

KernelStatus UniformRandom::init(float newLow, float newHigh, std::uint32_t seed)
{
    if (!std::isfinite(newLow) || !std::isfinite(newHigh) || newLow > newHigh)
        return KernelStatus::randomRange;
    low = newLow;
    high = newHigh;
    std::uint64_t x = seed;
    // x advances with each call and distinct x give distinct words, so the state cannot be all
    // zero, which xoshiro could never leave.
    for (auto& word : state)
        word = splitMix64(x);
    return KernelStatus::ok;
}

std::uint64_t UniformRandom::next() noexcept
{
    // xoshiro256**.
    const std::uint64_t result = rotateLeft(state[1] * 5, 7) * 9;
    const std::uint64_t t = state[1] << 17;
    state[2] ^= state[0];
    state[3] ^= state[1];
    state[1] ^= state[2];
    state[0] ^= state[3];
    state[2] ^= t;
    state[3] = rotateLeft(state[3], 45);
    return result;
}

KernelStatus UniformRandom::generate(float* destination, int count)
{
    if (destination == nullptr)
        return KernelStatus::nullPointer;
    if (count <= 0)
        return KernelStatus::badCount;

    const double base = low;
    const double width = static_cast<double>(high) - static_cast<double>(low);
    for (int n = 0; n < count; ++n)
    {
        // Top bits of 0x800000 are 8388608, which times 2^-24 gives 0.5.
        const double fraction = static_cast<double>(next() >> 40) * fractionStep;
        const float value = static_cast<float>(base + width * fraction);
        destination[n] = value < low ? low : (value > high ? high : value);
    }
    return KernelStatus::ok;
}

} // namespace velk::audio::kernels
