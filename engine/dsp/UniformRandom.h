#pragma once

#include "engine/dsp/KernelStatus.h"

#include <cstdint>

namespace velk::audio::kernels
{

/** A seeded source of uniformly distributed floats. The numbers come from xoshiro256**, whose
    256-bit state is filled from the 32-bit seed by splitmix64, so every seed (0 included) starts
    a good sequence and the same seed gives the same values on every platform. Each value uses
    the top 24 bits of one 64-bit output as a fraction u in [0, 1) and is low + (high - low) x u,
    rounded to float and kept inside [low, high].

    A default generator is initialised with low 0, high 1 and seed 0. Copyable; generate is
    audio-thread safe and allocates nothing. */
class UniformRandom
{
public:
    UniformRandom();

    /** Restarts the sequence from the seed with values in [low, high]. randomRange when low or
        high is not finite or low > high; the generator is unchanged then. */
    KernelStatus init(float low, float high, std::uint32_t seed);

    /** Writes the next count values of the sequence. */
    KernelStatus generate(float* destination, int count);

private:
    std::uint64_t next() noexcept;

    std::uint64_t state[4] = {};
    float low = 0.0f;
    float high = 1.0f;
};

} // namespace velk::audio::kernels
