#pragma once

#include "engine/dsp/Signal.h"
#include "engine/processors/ChannelFormat.h"
#include "engine/processors/SampleRateConversion.h"

#include <list>
#include <mutex>
#include <vector>

namespace velk::audio
{

/** What a level meter measures, window by window, per channel: the RMS level, the peak level
    (sample peak, or true peak from a copy oversampled by the sample-rate converter), both falling
    at the drop rate when the signal gets quieter, the peak held over the hold time, and the
    overall maximum since the last reset. All levels are linear (1.0 is digital full scale).
    The inverted mode measures minima instead: its displays follow falling levels at once and
    rise at the drop rate.

    A window with another channel count than the prepared format re-prepares the measurement for
    that count (levels restart), so any block is safe to measure.

    Threads: every operation takes the meter lock, so the measurement may run on another thread
    than its readers; in the plug-in everything runs on the message thread.
    @see LevelMeter, AnalyzerQueue */
class LevelMeasurement
{
public:
    /** Levels at or below this are silence. */
    static constexpr float silenceLevel = 1e-10f;

    /** A copy of the displayed levels, one element per channel. */
    struct Levels
    {
        std::vector<float> rms;
        std::vector<float> peak;
        std::vector<float> held;
        float overallMaximum = 0.0f;
    };

    /** Hold 3 s, drop rate 48 dB/s, true peak (oversampling 4), no channels. Allocates. */
    LevelMeasurement();

    /** Takes the channel format of the audio and the analysis window (samples at the format's
        rate, which the hold time counts in); prepares the oversampling converter when
        oversampling and the format has channels and a positive rate; then resets. Allocates. */
    void prepare(const ChannelFormat& format, int windowLength);

    /** Every level to 0 (1 for the inverted mode) for each channel of the format, the hold history
        empty, the converter reset, the overall maximum 0. Allocates (the level vectors). */
    void reset();

    /** 1 measures sample peaks, 4 (or any factor above 1) true peaks; factors below 1 count as 1.
        Empties the hold history and prepares the converter for the factor. Allocates. */
    void setOversampling(int factor);
    int getOversampling() const;

    /** Seconds; takes effect with the next window. */
    void setPeakHoldTime(float seconds);

    /** dB per second; 0 (also for negative values and NaN) freezes the displays at their highest
        value. */
    void setDropRate(float decibelsPerSecond);

    /** Switches to measuring minima; takes effect with the next reset. */
    void setInverted(bool shouldMeasureMinima);

    /** The overall maximum back to 0. */
    void clearMaximum();

    /** Measures one window (oversampled first in true-peak mode) and returns whether the meter has
        anything left to show: false once every displayed and held level of a normal meter has
        fallen to silence (the analyser may then go idle), always true for the inverted mode, and
        false without channels or sample rate. Allocates (the history entry, the oversampled
        copy). */
    bool measure(const Signal& window);

    Levels getLevels() const;
    int getNumChannels() const;

private:
    void prepareLocked(const ChannelFormat& newFormat, int newWindowLength);
    void prepareResamplerLocked();
    void resetLocked();
    void measureBlock(const Signal& block);
    bool hasSomethingToShow() const;

    mutable std::mutex meterLock;
    ChannelFormat format;
    int windowLength = 0;
    int oversampling = 4;
    float peakHoldTime = 3.0f;
    float dropRate = 48.0f;
    bool inverted = false;

    std::vector<float> rmsLevels;
    std::vector<float> peakLevels;
    std::vector<float> heldLevels;
    std::list<std::vector<float>> peakHistory; // oldest first
    float overallMaximum = 0.0f;

    SampleRateConversion resampler;
    Signal magnitudes; // scratch: the absolute values of the block measured
};

} // namespace velk::audio
