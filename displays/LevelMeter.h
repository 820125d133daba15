#pragma once

#include "displays/BaseAnalyzer.h"
#include "engine/analysis/LevelMeasurement.h"
#include "engine/core/LevelMeterModes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class Axis;

/** The level meter: per channel a bar for the falling peak level, a white marker for the RMS level,
    a marker for the held peak with its value in decibels, a clip strip, and below the bars the
    overall maximum. Scales: digital full scale and the K-20, K-14 and K-12 scales (a level in dBFS
    reads that much higher), and an inverted meter that draws minima from the top. Below the scale
    threshold the range is compressed by the low-level scale. Bars stand vertically when the meter
    is at least as high as wide, else they lie horizontally; the compact form drops margins, scale,
    readouts, caption and settings button.

    Threads: fed through BaseAnalyzer::write on the audio thread; everything else on the message
    thread. Settings changes, prepare and painting allocate.
    @see LevelMeasurement (what is measured), BaseAnalyzer, Axis */
class LevelMeter : public BaseAnalyzer
{
public:
    using LevelMeterMode = LevelMeterModes::LevelMeterMode;
    using MeasurementMode = LevelMeterModes::MeasurementMode;

    enum ColourIds
    {
        backgroundColourId = 0x2001004,
        warningColourId = 0x2001005, ///< the middle zone
        overColourId = 0x2001006,    ///< the top zone, clip strip, readouts at or above scale 0
        normalColourId = 0x2001007   ///< the bottom zone
    };

    /** The keys of the settings container. */
    enum SettingsKey
    {
        meterScaleKey = 0,      ///< LevelMeterMode, "METERSCALE-ID"
        measurementModeKey = 1, ///< MeasurementMode, "MEASUREMENT-MODE"
        peakHoldTimeKey = 2,    ///< float seconds, "PEAKHOLDTIME"
        dropRateKey = 3,        ///< float dB per second, "DROPRATE"
        midLevelKey = 4,        ///< float dB, the scale threshold, "MIDLEVEL"
        lowLevelScaleKey = 5    ///< int, the low-level range shrinks by 1 / this, "LOWLEVELSCALE"
    };

    enum Orientation
    {
        horizontal = 0,
        vertical = 1,
        automatic = 2
    };

    /** Digital full scale without compressed range (threshold and minimum -100 dB), true peak,
        hold 3 s, drop rate 48 dB/s; the settings hold their initial values but are not applied. */
    LevelMeter();
    ~LevelMeter() override;

    /** As the base; then lays out the bars for the format's channels and prepares the measurement. */
    void prepare(const velk::audio::ChannelFormat& newFormat) override;
    /** Empties the queue and restarts every level and the overall maximum. */
    void reset() override;
    void resetMaximum(bool keep) override;
    /** Measures the window. A window of another channel count than laid out re-lays the meter out for
        it. */
    bool analyze(const velk::audio::Signal& window, int64_t position) override;
    /** True unless compact. */
    bool hasSettings() const override;
    /** Choices of scale and measurement mode, and text rows with suggestions for hold time, drop
        rate, scale threshold and low-level factor. */
    velk::PropertyRepresentationList createSettingsProperties() override;
    /** Reads the six settings; a missing value, one of another type or one that is no number takes
        the initial value. */
    void applySettings() override;

    /** 1 sample peak, 4 true peak. */
    void setOversampling(int factor);
    void setPeakHoldTime(float seconds);

    /** The scale: mode, threshold (scale dB; levels below it are compressed) and minimum (scale dB at
        the bottom). The threshold lies between the minimum and the scale's full scale; a threshold
        that is no number becomes the minimum, a minimum that is no number is ignored. A mode
        outside the table changes nothing else. Resets the meter. */
    void setMeterScale(LevelMeterMode mode, float threshold, float minimum);

    /** The position of a linear level on the scale: 0 at the minimum, 1 at full scale (0 dBFS);
        above 1 for louder levels. On a scale without range (minimum, threshold and full scale
        equal) 1 from full scale up, else 0. */
    float levelToPosition(float level) const;

    /** A linear level as the readouts show it: 20 log10 (level) + offset with two decimals, or "-∞"
        below -192. */
    static juce::String formatLevel(float level, float offset);

    void setCompact(bool shouldBeCompact);
    bool isCompact() const noexcept { return compact; }

    /** Horizontal or vertical; automatic resolves to vertical when the meter is at least as high
        as wide. */
    int getOrientation() const;

    LevelMeterMode getMeterMode() const noexcept { return meterMode; }
    float getScaleOffset() const noexcept { return scaleOffset; }
    float getScaleThreshold() const noexcept { return scaleThreshold; }
    float getScaleMinimum() const noexcept { return scaleMinimum; }
    float getLowLevelScale() const noexcept { return lowLevelScale; }
    int getOversampling() const { return measurement.getOversampling(); }
    velk::audio::LevelMeasurement::Levels getLevels() const { return measurement.getLevels(); }

    const std::vector<juce::Rectangle<int>>& getBarBounds() const noexcept { return barBounds; }
    const std::vector<juce::Rectangle<int>>& getClipBounds() const noexcept { return clipBounds; }
    const std::vector<juce::Rectangle<int>>& getReadoutBounds() const noexcept { return readoutBounds; }
    juce::Rectangle<int> getCaptionBounds() const noexcept { return captionBounds; }
    Axis& getAxis() noexcept { return *axis; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;

private:
    struct CachedColours
    {
        juce::Colour background, barBackground, warning, over, normal;
    };

    void updateScale();
    void updateLayout();
    void updateColours();
    void paintBar(juce::Graphics& g, std::size_t channel, const velk::audio::LevelMeasurement::Levels& levels,
                  bool isVertical) const;
    void paintCaption(juce::Graphics& g, float overallMaximum) const;

    velk::audio::LevelMeasurement measurement;

    LevelMeterMode meterMode = LevelMeterModes::DigitalFullScale;
    float scaleOffset = 0.0f;
    float scaleThreshold = -100.0f;
    float scaleMinimum = -100.0f;
    float warningLevel = -14.0f;
    float overLevel = -10.0f;
    float lowLevelScale = 0.25f;

    int orientation = automatic;
    bool compact = false;
    int margin = 12;
    int labelSize = 30;
    std::vector<juce::Rectangle<int>> barBounds;
    std::vector<juce::Rectangle<int>> clipBounds;
    std::vector<juce::Rectangle<int>> readoutBounds;
    juce::Rectangle<int> captionBounds;
    std::unique_ptr<Axis> axis;
    CachedColours colours;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LevelMeter)
};
