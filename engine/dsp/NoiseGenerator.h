#pragma once

#include "engine/dsp/Signal.h"
#include "engine/dsp/UniformRandom.h"

namespace velk::audio
{

/** Reproducible pseudo-random noise with a number of channels and a correlation between channel
    0 and the others. All rows come from one seeded sequence (kernels::UniformRandom) that runs on
    from call to call: row 0 takes the next n values, row 1 the n after those, and so on; each
    later row is then blended with row 0 by the correlation r as sqrt(r) row 0 + sqrt(1 - r) row.
    r = 0 gives independent channels, r = 1 identical ones; a blended row lies within
    [0, (sqrt(r) + sqrt(1 - r)) level]. A new generator has no channels and writes nothing. */
class NoiseGenerator
{
public:
    virtual ~NoiseGenerator() = default;

    /** Uniform noise in [0, level] for that many channels, restarting the sequence from the seed.
        The correlation is limited to [0, 1]. Throws std::invalid_argument for a negative channel
        count and std::runtime_error ("IPP exception: ...") for a level that is negative or not
        finite; the generator is unchanged then. Allocates nothing. */
    void setUniform(int channels, float level, float correlation, unsigned seed);

    /** A new signal of the generator's channels x n filled by fill (n <= 0 gives an empty signal).
        Allocates the result (pool). */
    Signal generate(int n);

    /** Fills the signal's first getNumChannels() rows, n = its length, as described above; other
        rows stay as they are. Throws std::invalid_argument when the signal has fewer channels than
        the generator. Audio-thread safe; allocates nothing unless the samples are shared. */
    void fill(Signal& signal);

    int getNumChannels() const noexcept { return channels; }

private:
    enum class Kind
    {
        none,
        uniform
    };

    int channels = 0;
    float correlation = 0.0f;
    Kind kind = Kind::none;
    kernels::UniformRandom random;
};

} // namespace velk::audio
