/*
 * Shows measured levels as bars with markers, readouts and a caption. Windows arrive in analyze,
 * which passes them to the measurement; paint later takes one snapshot of its levels and draws it
 * into rectangles that updateLayout has prepared. levelToPosition is the one mapping from level to
 * place, shared by the axis labels and the bars, so both agree on any scale. Changes of settings
 * run through applySettings into setMeterScale, which rebuilds the labels and restarts the levels.
 * The layout has to follow the channel count, because painting indexes levels and rectangles by
 * the same channel.
 */
#include "displays/LevelMeter.h"

#include "displays/Axis.h"
#include "displays/DisplayColours.h"
#include "editor/properties/MultipleChoiceRepresentation.h"
#include "editor/properties/TextEditorRepresentation.h"
#include "engine/core/MathHelpers.h"
#include "engine/core/TranslationFunction.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{

// The offset is also the scale value of 0 dBFS, so subtracting it turns a scale value back into
// dBFS. In the row with offset 20 the warning zone starts at 0 - 20 = -20 dBFS and the top zone at
// 4 - 20 = -16 dBFS.
struct ScaleRow
{
    float offset;  // a level in dBFS reads this much higher on the scale
    float warning; // zone boundaries in scale dB
    float over;
};

// By LevelMeterMode; the inverted meter's zones start at the scale minimum.
constexpr ScaleRow scaleTable[] = {{0.0f, -14.0f, -10.0f},
                                   {20.0f, 0.0f, 4.0f},
                                   {14.0f, 0.0f, 4.0f},
                                   {12.0f, 0.0f, 4.0f},
                                   {0.0f, 0.0f, 0.0f}};

constexpr float silentReadout = -192.0f; // scale dB below which the readouts show "-∞"
constexpr int markerSize = 2;

// The bytes go through CharPointer_UTF8 because juce::String's plain char constructor expects
// ASCII.
const juce::String minusInfinity = juce::String("-") + juce::String(juce::CharPointer_UTF8("\xe2\x88\x9e"));

/** The background made opaque and brightened: every component moves a sixth of the way to white. */
juce::Colour brightenedOpaque(juce::Colour colour)
{
    // Black becomes 255 - 255 * 5 / 6 = 42 after truncation, while 255 stays 255, so the result
    // cannot leave the byte range.
    const auto brighten = [](juce::uint8 c)
    { return static_cast<juce::uint8>(255.0 - (255.0 - static_cast<double>(c)) * 0.8333333); };
    return juce::Colour(brighten(colour.getRed()), brighten(colour.getGreen()), brighten(colour.getBlue()));
}

} // namespace

LevelMeter::LevelMeter()
{
    setName(juce::translate("Level Meter"));

    settings.setProperty(
        meterScaleKey,
        std::make_shared<Variant::VariantImpl<LevelMeterMode>>(LevelMeterModes::DigitalFullScale), false);
    settings.setProperty(measurementModeKey,
                         std::make_shared<Variant::VariantImpl<MeasurementMode>>(LevelMeterModes::TruePeak),
                         false);
    settings.setProperty(peakHoldTimeKey, makeFloatVariant(3.0f), false);
    settings.setProperty(dropRateKey, makeFloatVariant(48.0f), false);
    settings.setProperty(midLevelKey, makeFloatVariant(-20.0f), false);
    settings.setProperty(lowLevelScaleKey, makeIntVariant(4), false);
    settingsKeys = {{"METERSCALE-ID", meterScaleKey},  {"MEASUREMENT-MODE", measurementModeKey},
                    {"PEAKHOLDTIME", peakHoldTimeKey}, {"DROPRATE", dropRateKey},
                    {"MIDLEVEL", midLevelKey},         {"LOWLEVELSCALE", lowLevelScaleKey}};

    // The axis must exist before setMeterScale, which hands it a range and ticks. updateLayout
    // returns early here, as the component has no size yet.
    axis = std::make_unique<Axis>();
    addAndMakeVisible(*axis);
    setMeterScale(LevelMeterModes::DigitalFullScale, -100.0f, -100.0f);
    updateLayout();
    updateColours();
}

// Defined here, where Axis is a complete type; the header only declares it, and the unique_ptr
// needs the full type to delete it.
LevelMeter::~LevelMeter() = default;

void LevelMeter::prepare(const velk::audio::ChannelFormat& newFormat)
{
    // The base comes first, since the layout reads the channel count from getFormat() and the
    // measurement takes the window length.
    BaseAnalyzer::prepare(newFormat);
    updateLayout();
    measurement.prepare(newFormat, getWindowLength());
    reset();
}

// setMeterScale ends here as well, so a change of scale also discards the held peaks and the
// overall maximum.
void LevelMeter::reset()
{
    BaseAnalyzer::reset();
    measurement.reset();
    repaint();
}

void LevelMeter::resetMaximum(bool keep)
{
    if (keep)
        return;
    measurement.clearMaximum();
    repaint();
}

bool LevelMeter::analyze(const velk::audio::Signal& window, int64_t)
{
    const bool running = measurement.measure(window);
    // The measurement follows blocks of another channel count; the bars follow it.
    const int channels = measurement.getNumChannels();
    // Until the layout matches the measurement's channel count, paint draws only the background.
    // The format has to be adopted before updateLayout, which reads the count from it; the sample
    // rate is carried over.
    if (channels != getFormat().getNumChannels())
    {
        velk::audio::ChannelFormat adapted;
        adapted.setDefaultLayout(channels);
        adapted.setSampleRate(getSampleRate());
        adoptFormat(adapted);
        updateLayout();
    }
    return running;
}

bool LevelMeter::hasSettings() const
{
    return !compact;
}

velk::PropertyRepresentationList LevelMeter::createSettingsProperties()
{
    // Labels go through the engine's translation, option texts through the framework's. The
    // inverted meter is not offered.
    using ScaleChoice = velk::MultipleChoiceRepresentation<LevelMeterMode>;
    using MeasurementChoice = velk::MultipleChoiceRepresentation<MeasurementMode>;
    velk::PropertyRepresentationList rows;
    rows.push_back(std::make_shared<ScaleChoice>(
        meterScaleKey, translateText("Meter scales"),
        ScaleChoice::Choices{
            {juce::translate("Digital full-scale").toStdString(), LevelMeterModes::DigitalFullScale},
            {juce::translate("K-20 (K-System large theater)").toStdString(), LevelMeterModes::K20},
            {juce::translate("K-14 (K-System home theater)").toStdString(), LevelMeterModes::K14},
            {juce::translate("K-12 (K-System broadcast)").toStdString(), LevelMeterModes::K12}}));
    rows.push_back(std::make_shared<MeasurementChoice>(
        measurementModeKey, translateText("Measurement mode"),
        MeasurementChoice::Choices{
            {juce::translate("Sample peak").toStdString(), LevelMeterModes::SamplePeak},
            {juce::translate("True peak").toStdString(), LevelMeterModes::TruePeak}}));
    // The strings are suggestions, not limits. applySettings bounds the hold time to 0 to 60 s,
    // the drop rate to 0 or more and the low-level factor to 1 to 64, and setMeterScale bounds the
    // threshold.
    rows.push_back(velk::makeTextEditorRepresentation(peakHoldTimeKey, translateText("Peak hold time (s)"),
                                                      {"3", "5", "10", "30", "60"}));
    rows.push_back(velk::makeTextEditorRepresentation(dropRateKey, translateText("Level drop rate (dB/s)"),
                                                      {"24", "48", "72", "96"}));
    rows.push_back(
        velk::makeTextEditorRepresentation(midLevelKey, translateText("Level Scale Threshold (dB)"),
                                           {"-16", "-20", "-24", "-28", "-32", "-36", "-40", "-48"}));
    rows.push_back(velk::makeTextEditorRepresentation(
        lowLevelScaleKey, translateText("Downscaling factor for low levels"), {"1", "2", "4", "6", "8"}));
    return rows;
}

void LevelMeter::applySettings()
{
    // Needed ahead of the bounds below: std::max and std::clamp compare, and a NaN as their first
    // argument would pass through them unchanged.
    const auto finiteOr = [](float value, float fallback) { return std::isfinite(value) ? value : fallback; };
    measurement.setDropRate(std::max(finiteOr(settings.getFloat(dropRateKey, 48.0f), 48.0f), 0.0f));
    setPeakHoldTime(std::clamp(finiteOr(settings.getFloat(peakHoldTimeKey, 3.0f), 3.0f), 0.0f, 60.0f));
    // The factor also selects the caption's wording, see paintCaption.
    setOversampling(settings.getMeasurementMode(measurementModeKey, LevelMeterModes::TruePeak) ==
                            LevelMeterModes::TruePeak
                        ? 4
                        : 1);
    // The low-level scale before the scale, so that the scale's labels are laid out with it.
    lowLevelScale = 1.0f / static_cast<float>(std::clamp(settings.getInt(lowLevelScaleKey, 1), 1, 64));
    // The threshold is in scale dB, so -20 means -20 dBFS on the digital scale but -40 dBFS on
    // K-20. This call also resets the meter, so applying settings restarts the levels even when no
    // value has changed.
    setMeterScale(settings.getLevelMeterMode(meterScaleKey),
                  finiteOr(settings.getFloat(midLevelKey, -20.0f), -20.0f), -100.0f);
}

void LevelMeter::setOversampling(int factor)
{
    measurement.setOversampling(factor);
}

void LevelMeter::setPeakHoldTime(float seconds)
{
    measurement.setPeakHoldTime(seconds);
}

void LevelMeter::setMeterScale(LevelMeterMode mode, float threshold, float minimum)
{
    meterMode = mode;
    // Guards the index into scaleTable, whose rows must stay in the order of the modes. For a mode
    // outside it the previous range stays, but the labels are still rebuilt and the meter reset.
    if (mode >= LevelMeterModes::DigitalFullScale && mode <= LevelMeterModes::Inverted)
    {
        const ScaleRow& row = scaleTable[static_cast<int>(mode)];
        // The minimum is settled before the threshold, which falls back on it.
        if (std::isfinite(minimum))
            scaleMinimum = minimum;
        scaleThreshold = std::isfinite(threshold) ? threshold : scaleMinimum;
        scaleOffset = row.offset;
        const bool inverted = mode == LevelMeterModes::Inverted;
        warningLevel = inverted ? scaleMinimum : row.warning;
        overLevel = inverted ? scaleMinimum : row.over;
        // With a minimum of -100 on K-14, a threshold of -120 becomes -100 and one of 20 becomes
        // 14.
        if (scaleMinimum > scaleThreshold)
            scaleThreshold = scaleMinimum;
        else
            scaleThreshold = std::min(scaleThreshold, scaleOffset);
    }
    measurement.setInverted(mode == LevelMeterModes::Inverted);
    // Must follow the assignments above, because the labels are placed by levelToPosition from
    // these fields.
    updateScale();
    reset();
}

// With minimum -100, threshold -20, offset 0 and a low-level scale of 0.25, the compressed part is
// 80 * 0.25 = 20 long and the whole 20 + 20 = 40. A level of -60 dBFS then sits at 40 * 0.25 / 40
// = 0.25, -20 at 0.5 by either formula, and -10 at (10 + 20) / 40 = 0.75. Louder levels pass 1, as
// +4 dB gives 1.1, so painting clamps the result.
float LevelMeter::levelToPosition(float level) const
{
    // Scale values: A the level's, M the minimum, T the threshold, O full scale. Below T one decibel
    // takes s times the length of one above it; E is the compressed range's length, F the whole.
    const float x = level > 0.0f ? level : 0.0f;
    const float offset = scaleOffset;
    const float minimum = scaleMinimum;
    const float threshold = scaleThreshold;
    const float s = lowLevelScale;
    // Zero skips the logarithm and takes the minimum. Quiet levels are held at the minimum too, on
    // K-20 with a minimum of -100 from -120 dBFS down, so the position does not turn negative.
    const float a = x > 0.0f ? offset + std::max(velk::gainToDecibels(x), minimum - offset) : minimum;
    const float e = (threshold - minimum) * s;
    const float f = e + offset - threshold;
    // Written as a negation so that a NaN length lands here too, and a zero length is never
    // divided by.
    if (!(f > 0.0f))
        return x >= 1.0f ? 1.0f : 0.0f;
    return a <= threshold ? (a - minimum) * s / f : (a - threshold + e) / f;
}

void LevelMeter::updateScale()
{
    axis->setRange({scaleMinimum, scaleOffset});
    // The axis drops labels that would overlap an earlier one: handed over from the top down, full
    // scale always keeps its label. Values below the minimum would all sit at the bottom, where only
    // the minimum's own label belongs.
    Axis::TickList labels;
    // Labels take the same path as levels: scale dB to gain, then to a position. On K-14 the
    // values 20, 18 and 16 come out above 1 and are dropped.
    const auto addLabel = [&](int value)
    {
        const float position = levelToPosition(velk::decibelsToGain(static_cast<float>(value) - scaleOffset));
        if (position >= 0.0f && position <= 1.0f && static_cast<float>(value) >= scaleMinimum)
            labels.push_back({juce::String(value), position});
    };
    // The two loops together keep the order loudest first: steps of 2 dB down to -18, then steps
    // of 10 dB from -20.
    for (int value = 20; value >= -18; value -= 2)
        addLabel(value);
    for (int value = -20; value >= -100; value -= 10)
        addLabel(value);
    axis->setCustomTicks(labels);
}

// The size does not change here, so JUCE would not call resized by itself; the direct call
// recomputes the rectangles.
void LevelMeter::setCompact(bool shouldBeCompact)
{
    compact = shouldBeCompact;
    resized(); // the settings button shows only outside the compact form
}

int LevelMeter::getOrientation() const
{
    if (orientation != automatic)
        return orientation;
    return getHeight() >= getWidth() ? vertical : horizontal;
}

void LevelMeter::resized()
{
    BaseAnalyzer::resized();
    updateLayout();
}

// Rebuilds the three rectangle lists in step, one entry per channel in each, which lets paintBar
// use one index for all of them. Needed after a change of size, channel count or compact form.
void LevelMeter::updateLayout()
{
    const int width = getWidth();
    const int height = getHeight();
    // Without a size the previous rectangles stay; resized brings the layout up to date later.
    if (width < 1 || height < 1)
        return;
    const int channels = getFormat().getNumChannels();
    const bool isVertical = getOrientation() == vertical;

    // Label size, margin, readout size, edge and gap between bars.
    int readoutSize = 0;
    int edge = 0;
    int gap = 1;
    if (compact)
    {
        labelSize = 0;
        margin = 1;
        captionBounds = {};
    }
    else
    {
        labelSize = isVertical ? 30 : 18;
        margin = 12;
        readoutSize = isVertical ? 18 : 36;
        edge = 8;
        gap = 8;
        captionBounds = juce::Rectangle<int>(labelSize, height - 18, width - labelSize, 18);
    }
    getSettingsButton().setVisible(!compact);

    barBounds.clear();
    clipBounds.clear();
    readoutBounds.clear();
    // Keeps the divisions below valid when the format has no channels; the loops then add no bars.
    const int count = std::max(channels, 1);
    if (isVertical)
    {
        // Each share includes the margin to the right of its bar. At width 130 with two channels
        // it is (130 - 12 - 30) / 2 = 44, so the bars start at 42 and 86, are 32 wide, and the
        // last ends 12 before the edge.
        const int per = (width - margin - labelSize) / count;
        for (int i = 0; i < channels; ++i)
        {
            const juce::Rectangle<int> bar(labelSize + margin + i * per, margin + edge,
                                           std::max(per - margin, 1),
                                           height - 2 * edge - 2 * margin - readoutSize);
            barBounds.push_back(bar);
            // The strip takes 4 of the 8 edge pixels and leaves the other 4 as a gap to the bar.
            // In the compact form the edge is 0 and the strip comes out empty.
            clipBounds.emplace_back(bar.getX(), margin, bar.getWidth(), std::max(edge - 4, 0));
            readoutBounds.emplace_back(bar.getX() - 3, bar.getBottom(), std::max(bar.getWidth() + 6, 0),
                                       readoutSize);
        }
        axis->setBounds(margin, edge, labelSize, height - 2 * edge - readoutSize);
        axis->setSide(Axis::leftSide);
    }
    else
    {
        const int length = width - 2 * margin - readoutSize - edge;
        // Here the gaps are taken off before the division. At height 100 with two channels the
        // share is (100 - 24 - 8 - 18 - 8) / 2 = 21, so the bars start at 12 and 41 and the axis
        // follows at 62, where the last one ends.
        const int per = (height - 2 * margin - (channels - 1) * gap - labelSize - edge) / count;
        for (int i = 0; i < channels; ++i)
        {
            const juce::Rectangle<int> bar(margin + readoutSize, margin + i * (gap + per), length,
                                           std::max(per, 1));
            barBounds.push_back(bar);
            clipBounds.emplace_back(width - edge - margin + 4, bar.getY(), std::max(edge - 4, 0),
                                    bar.getHeight());
            // In the compact form the readout size is 0 and this width negative, which paintBar
            // treats as no readout.
            readoutBounds.emplace_back(margin, bar.getY(), readoutSize - 4, bar.getHeight());
        }
        axis->setBounds(readoutSize, height - margin - labelSize - edge, length + 2 * margin, labelSize);
        axis->setSide(Axis::bottomSide);
    }
    axis->setVisible(!compact);
    // The axis reaches one margin beyond the bars at both ends, in either orientation, so its
    // scale has to be inset to line up with them.
    axis->setEndMargin(margin + 1);
    repaint();
}

void LevelMeter::colourChanged()
{
    updateColours();
}

void LevelMeter::lookAndFeelChanged()
{
    updateColours();
}

// A new parent can bring another look and feel, and with it other colours.
void LevelMeter::parentHierarchyChanged()
{
    updateColours();
}

// Painting uses only these cached colours, so each event that can change them has to come through
// here. The bar background is derived from the background and must be set after it.
void LevelMeter::updateColours()
{
    colours.background = findDisplayColour(*this, backgroundColourId, juce::Colour(0xff16161c));
    colours.barBackground = brightenedOpaque(colours.background);
    colours.warning = findDisplayColour(*this, warningColourId, juce::Colour(0xffffde6f));
    colours.over = findDisplayColour(*this, overColourId, juce::Colour(0xffcd5c5c));
    colours.normal = findDisplayColour(*this, normalColourId, juce::Colour(0xff40d040));
    repaint();
}

void LevelMeter::paint(juce::Graphics& g)
{
    g.fillAll(colours.background);
    const auto levels = measurement.getLevels();
    // The measurement may already follow another channel count than the layout. Indexing the
    // levels by bar would then run out of range, so nothing but the background is drawn.
    if (levels.peak.size() != barBounds.size())
        return;
    const bool isVertical = getOrientation() == vertical;
    for (std::size_t channel = 0; channel < barBounds.size(); ++channel)
        paintBar(g, channel, levels, isVertical);
    paintCaption(g, levels.overallMaximum);
}

void LevelMeter::paintBar(juce::Graphics& g, std::size_t channel,
                          const velk::audio::LevelMeasurement::Levels& levels, bool isVertical) const
{
    const auto bar = barBounds[channel];
    // A meter too low for its margins gives bars of negative height; they are skipped together
    // with their readouts.
    if (bar.getWidth() <= 0 || bar.getHeight() <= 0)
        return;
    g.setColour(colours.barBackground);
    g.fillRect(bar);

    const auto position = [this](float level) { return std::clamp(levelToPosition(level), 0.0f, 1.0f); };
    // Zone boundaries are stored in scale dB, so the offset comes off before they become gains: on
    // K-20 the top zone starts at 4 - 20 = -16 dBFS.
    const float over = position(velk::decibelsToGain(overLevel - scaleOffset));
    const float warning = position(velk::decibelsToGain(warningLevel - scaleOffset));
    const float peak = position(levels.peak[channel]);
    const float held = position(levels.held[channel]);
    const float rms = position(levels.rms[channel]);

    // Positions run from the bottom (vertical) or the left (horizontal) of the bar.
    const auto pixel = [&](float p)
    {
        // Screen y grows downwards, hence 1 - p. For a bar at y 20 with height 242, a position of
        // 0.75 gives 20 + 60 = 80.
        return isVertical ? bar.getY() + static_cast<int>((1.0f - p) * static_cast<float>(bar.getHeight()))
                          : bar.getX() + static_cast<int>(p * static_cast<float>(bar.getWidth()));
    };
    // Both ends go through pixel, so neighbouring zones share the same rounded edge, without gap
    // or overlap.
    const auto fillSpan = [&](juce::Colour colour, float from, float to)
    {
        g.setColour(colour);
        if (isVertical)
            g.fillRect(bar.getX(), pixel(to), bar.getWidth(), pixel(from) - pixel(to));
        else
            g.fillRect(pixel(from), bar.getY(), pixel(to) - pixel(from), bar.getHeight());
    };
    // Markers lie inside the bar, on the quieter side of their level; none at the scale minimum.
    const auto fillMarker = [&](juce::Colour colour, float p)
    {
        if (!(p > 0.0f))
            return;
        g.setColour(colour);
        if (isVertical)
            g.fillRect(bar.getX(), std::max(bar.getY(), std::min(pixel(p), bar.getBottom() - markerSize)),
                       bar.getWidth(), markerSize);
        else
            g.fillRect(std::max(bar.getX(), std::min(pixel(p) - markerSize, bar.getRight() - markerSize)),
                       bar.getY(), markerSize, bar.getHeight());
    };

    // The bar hangs from full scale down to the level, so quieter minima draw longer bars. There
    // are no zones, and the clip strip is not drawn.
    if (meterMode == LevelMeterModes::Inverted)
    {
        fillSpan(colours.over, peak, 1.0f);
        fillMarker(colours.over, held);
        fillMarker(juce::Colours::white, rms);
    }
    else
    {
        // On the digital scale a peak of -12 dBFS fills the normal zone up to -14, the warning
        // zone from there to -12, and nothing of the top zone.
        fillSpan(colours.normal, 0.0f, std::min(peak, warning));
        if (peak > warning)
            fillSpan(colours.warning, warning, std::min(peak, over));
        if (peak > over)
            fillSpan(colours.over, over, peak);
        // A held level exactly on a boundary keeps the lower zone's colour, as the bar does.
        fillMarker(held > over ? colours.over : held > warning ? colours.warning : colours.normal, held);
        fillMarker(juce::Colours::white, rms);
        // Tests the linear level, so the strip lights from 0 dBFS on whatever the scale, and goes
        // dark once the held peak has dropped below it.
        g.setColour(levels.held[channel] >= 1.0f ? colours.over : colours.barBackground);
        g.fillRect(clipBounds[channel]);
    }

    const auto readout = readoutBounds[channel];
    if (readout.isEmpty())
        return;
    const float heldLevel = levels.held[channel];
    // Unlike the clip strip, this follows the scale: the text changes colour at scale 0, which on
    // K-20 is -20 dBFS or a gain of 0.1.
    g.setColour(heldLevel >= velk::decibelsToGain(-scaleOffset) ? colours.over : juce::Colours::white);
    g.drawText(formatLevel(heldLevel, scaleOffset), readout,
               isVertical ? juce::Justification::centredBottom : juce::Justification::centredRight, false);
}

void LevelMeter::paintCaption(juce::Graphics& g, float overallMaximum) const
{
    // Also covers the compact form, where the caption bounds are empty.
    if (captionBounds.getWidth() <= 96)
        return;
    const double decibels = 20.0 * std::log10(static_cast<double>(overallMaximum));
    const auto label =
        (getOversampling() >= 4 ? juce::translate("True peak") : juce::translate("Peak")) + ": ";
    g.setColour(decibels >= static_cast<double>(scaleOffset) ? colours.over : juce::Colours::white);
    // The offset of 0 makes the caption read in dBFS on every scale: on K-20 a level of 1 shows as
    // 20.00 in the readout and 0.00 here.
    g.drawText(label + formatLevel(overallMaximum, 0.0f), captionBounds, juce::Justification::centredTop,
               true);
}

juce::String LevelMeter::formatLevel(float level, float offset)
{
    // A level of 0.5 gives -6.02, or 13.98 with an offset of 20. Zero gives minus infinity, and a
    // negative level NaN; both fail the comparison below and show as minus infinity.
    const double decibels = 20.0 * std::log10(static_cast<double>(level)) + static_cast<double>(offset);
    return decibels >= silentReadout ? juce::String(decibels, 2) : minusInfinity;
}
