#pragma once

#include "engine/dsp/DoubleSignal.h"
#include "engine/dsp/IirState.h"

#include <utility>
#include <vector>

namespace velk::audio
{

/** The taps of an IIR filter: numerator b0..bN and denominator a0..aN (not normalised). */
using IirCoefficients = std::pair<std::vector<double>, std::vector<double>>;

/** One IIR filter per channel on double signals, all with the same taps, in transposed direct
    form II (kernels::IirState). New taps of the same order for the same channel count keep the
    filters' memory, so the bank can be re-designed between blocks without a click; any other
    change starts from silence. A new bank has no channels and no taps. */
class IirFilterBank
{
public:
    /** Loads the taps for that many channels. When the order (b's length - 1) and the channel
        count are those of the bank, every filter keeps its delay line and continues with the new
        taps; this allocates nothing. Otherwise every filter starts with a zero delay line
        (allocates). The taps are normalised by a0, which must not be 0 (std::runtime_error
        "IPP exception: ..."). Throws std::invalid_argument for a negative channel count or when b
        is empty or a has a different length; on every error the bank is unchanged. */
    void setCoefficients(int channels, const IirCoefficients& coefficients);

    /** A new signal of the bank's channels x the input's length, channel c filtered by filter c;
        an empty input gives an empty signal. Input channels above the bank's are ignored; fewer
        throw std::invalid_argument. Allocates the result (pool). */
    DoubleSignal process(const DoubleSignal& input);

    /** The same, filtering the signal's first getNumChannels() rows in place (channels above
        the bank's are left unchanged). Allocates nothing unless the samples are shared. */
    void processInPlace(DoubleSignal& signal);

    int getNumChannels() const noexcept { return channels; }
    int getOrder() const noexcept { return order; }

private:
    void checkInput(const DoubleSignal& signal) const;

    std::vector<double> b;
    std::vector<double> a;
    std::vector<kernels::IirState> states;
    int order = 0;
    int channels = 0;
    DoubleSignal delayLines;
};

} // namespace velk::audio
