/*
 * Draws equaliser bands as draggable handles over their response curves and turns mouse edits back
 * into band settings. The band table is the source: handles, curves and the readout are rebuilt
 * from it after a change. A drag runs the other way, from the moved handle to a changed copy of
 * the band, through the listeners, which may alter it, and into the table, after which the handle
 * is placed anew. The selected band alone has extra handles for bandwidth, slope and resonance,
 * under ids beyond the band range. Positions depend on the ranges and the width, so a change of
 * either rebuilds them.
 */
#include "displays/EqualizerCurveEditor.h"

#include "displays/Axis.h"
#include "displays/DisplayColours.h"
#include "displays/ListenerCalls.h"
#include "editor/BaseTheme.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace
{

using velk::audio::Signal;

// Colours for a look-and-feel that is no theme: the dark theme's.
const juce::Colour defaultBandCurve(0xffffffff);
const juce::Colour defaultCurveFill(0x26eeac18);
const juce::Colour defaultBackground(0xff232429);

const juce::Colour bypassedColour = juce::Colours::white.withAlpha(static_cast<juce::uint8>(0x80));

/** The line colours of the left, right and side sums (the main sum's comes from the look-and-feel). */
const juce::Colour groupColours[] = {
    juce::Colour(0xffff0000).withAlpha(static_cast<juce::uint8>(0x80)),
    juce::Colour(0xff008000).withAlpha(static_cast<juce::uint8>(0x80)),
    juce::Colour(0xff4682b4).withAlpha(static_cast<juce::uint8>(0xcc)),
};

/** The stand-off of the bandwidth and slope handles from the edges they mark, in pixels. */
constexpr float handleOffsetPixels = 9.0f;
constexpr float handleSize = 12.0f;
constexpr float edgeHandleSize = 24.0f;

/** The keyboard strip: its height and how far a press must lie below the top edge to hit it. */
constexpr float noteStripHeight = 22.0f;
constexpr float noteStripHitHeight = 24.0f;

/** Note names from A, for the note index modulo 12 (index 0 is A0). */
const char* const noteNames[] = {"A", "Bb", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "Ab"};

/** Whether a band type draws and edits a gain. */
bool hasGain(EqualizerBandType type)
{
    return type == EqualizerBandType::lowShelf || type == EqualizerBandType::peak ||
           type == EqualizerBandType::highShelf || type == EqualizerBandType::tilt;
}

/** Whether a band type has a bandwidth (peak, notch, band pass). */
bool hasWidth(EqualizerBandType type)
{
    return type == EqualizerBandType::peak || type == EqualizerBandType::bandStop ||
           type == EqualizerBandType::bandPass;
}

/** Off, or any value beyond the known kinds: a flat response and no handle. */
bool isOff(EqualizerBandType type)
{
    const auto value = static_cast<int>(type);
    // Everything from off upwards counts as off, so a kind numbered above it would get no handle.
    return value < 0 || value >= static_cast<int>(EqualizerBandType::off);
}

/** The semitones from the reference to a frequency, rounded; none for frequencies that are no
    positive number or lie absurdly far away. */
std::optional<int> nearestSemitone(double frequency, double reference)
{
    // Twelve times the base-2 logarithm of the ratio: with a reference of 440 Hz, 880 Hz gives 12
    // and 450 Hz gives 0.39, rounded to 0.
    const double semitones = std::round(12.0 * std::log(frequency / reference) / std::log(2.0));
    // Written as a negated comparison so that a NaN, from a negative frequency, fails it too. A
    // frequency of 0 gives minus infinity and is also turned away; what remains fits the cast to
    // int.
    if (!(std::abs(semitones) < 100000.0))
        return std::nullopt;
    return static_cast<int>(semitones);
}

/** Whether a format holds exactly one conversion of a floating-point number with at most two digits
    of precision ("%.2f") and otherwise only literal percent signs: what a translation of such a
    format may safely hold. */
bool isSingleNumberFormat(const juce::String& format)
{
    int conversions = 0;
    for (auto p = format.getCharPointer(); !p.isEmpty();)
    {
        if (p.getAndAdvance() != '%')
            continue;
        if (*p == '%')
        {
            ++p;
            continue;
        }
        // A width or flag before the point is not accepted, so "%5.1f" fails at the 5. A third
        // digit of precision fails at the test for f below.
        if (*p == '.')
        {
            ++p;
            for (int digits = 0; digits < 2 && juce::CharacterFunctions::isDigit(*p); ++digits)
                ++p;
        }
        // A percent sign at the end of the text is also refused here, because p then stands on the
        // terminating null.
        if (*p != 'f')
            return false;
        ++p;
        ++conversions;
    }
    return conversions == 1;
}

/** The number in the translated format, or in the English one when the translation is no safe
    format for one number. */
juce::String formatTranslated(const char* englishFormat, double value)
{
    // The number is passed as a double, so a translation asking for another type, such as "%d",
    // would read the argument wrongly; such a text gives way to the English format.
    const auto translated = juce::translate(englishFormat);
    return juce::String::formatted(
        isSingleNumberFormat(translated) ? translated : juce::String(englishFormat), value);
}

juce::String formatGain(float gain)
{
    // Starts with a comma because the callers append it to a frequency text.
    return juce::String::formatted(", %.1f dB", static_cast<double>(gain));
}

/** The ratio between a slope handle and its band edge for a slope (dB per octave): 12 / slope + 1; a
    slope of 0 or less puts the handle infinitely far out. */
float getSlopeRatio(float slope)
{
    // A slope of 12 gives a ratio of 2, so the handle stands an octave from its edge; 24 gives 1.5
    // and moves it closer.
    return slope > 0.0f ? 12.0f / slope + 1.0f : std::numeric_limits<float>::infinity();
}

/** The inverse, for a handle at ratio r >= 1 from its edge: 12 / (r - 1), at most the steepest
    handle slope (which also stands for a handle on the edge, where the formula has no value). */
float getSlopeForRatio(float ratio)
{
    const float excess = ratio - 1.0f;
    // Testing before dividing keeps a ratio of 1 from dividing by zero. Slopes above the maximum
    // do not survive a drag, since their ratio comes back as the maximum.
    if (excess > 12.0f / EqualizerCurveEditor::maximumHandleSlope)
        return 12.0f / excess;
    return EqualizerCurveEditor::maximumHandleSlope;
}

} // namespace

void EqualizerCurveEditor::Listener::bandChanged(EqualizerCurveEditor*, int, EqualizerBand&) {}
void EqualizerCurveEditor::Listener::bandDoubleClicked(EqualizerCurveEditor*, int) {}
void EqualizerCurveEditor::Listener::bandSelected(EqualizerCurveEditor*, int) {}
void EqualizerCurveEditor::Listener::backgroundDoubleClicked(EqualizerCurveEditor*, float, float) {}
void EqualizerCurveEditor::Listener::bandFlagsChanged(EqualizerCurveEditor*, bool, bool) {}
void EqualizerCurveEditor::Listener::bandGesture(bool, EqualizerCurveEditor*, int) {}

EqualizerCurveEditor::EqualizerCurveEditor()
{
    handleOffset = handleOffsetPixels / static_cast<float>(getWidth());
    updateGrid();
}

EqualizerCurveEditor::~EqualizerCurveEditor()
{
    bands.clear();
    listeners.clear();
}

template <typename Callback>
void EqualizerCurveEditor::notifyListeners(Callback&& callback)
{
    callListenersLastFirst(listeners, std::forward<Callback>(callback));
}

void EqualizerCurveEditor::addListener(Listener* listener)
{
    if (listener == nullptr)
        return;
    listeners.addIfNotAlreadyThere(listener);
    // A listener that also implements the base editor's interface is registered there too, so one
    // call brings it both band and handle notifications.
    if (auto* curveListener = dynamic_cast<CurveEditor::Listener*>(listener))
        CurveEditor::addListener(curveListener);
}

void EqualizerCurveEditor::removeListener(Listener* listener)
{
    listeners.removeAllInstancesOf(listener);
    // The cast inspects the object itself, so a listener must be removed while it still exists.
    if (auto* curveListener = dynamic_cast<CurveEditor::Listener*>(listener))
        CurveEditor::removeListener(curveListener);
}

//==============================================================================
// Bands and ranges

void EqualizerCurveEditor::setBand(int id, const EqualizerBand& band)
{
    // Ids beyond the band range would share the extra handles' ids or stand for "no band".
    if (id < 0 || id > maximumBandId)
        return;
    // The test for presence comes first because the map's index operator gives a default record
    // for a missing id, and a new band equal to the defaults would otherwise pass for one already
    // stored.
    if (bands.contains(id) && bands[id] == band)
        return;
    // Stored before the listeners are called: one that answers by setting the same band again
    // meets the equality test above, and the recursion ends there.
    bands.set(id, band);
    notifyListeners(
        [this, id, &band](Listener& listener)
        {
            // The listeners get separate copies here, so their changes are dropped; in the mouse
            // edits they share one record and their changes are kept.
            auto copy = band;
            listener.bandChanged(this, id, copy);
        });
    // With nothing selected yet, the first band that is not off becomes the selected one. This
    // must come before the updates below, which build the extra handles and the band curve for the
    // selection.
    if (selectedBand < 0 && !isOff(band.type))
        selectBand(id);
    updateHandles();
    updateCurves();
    updateInfoText();
}

EqualizerBand EqualizerCurveEditor::getBand(int id) const
{
    return bands.contains(id) ? bands[id] : EqualizerBand();
}

bool EqualizerCurveEditor::hasBand(int id) const
{
    return bands.contains(id);
}

void EqualizerCurveEditor::selectBand(int id)
{
    // The id is taken unchecked and nothing is redrawn here; setBand and selectPoint rebuild the
    // handles and curves after this call.
    selectedBand = id;
    notifyListeners([this, id](Listener& listener) { listener.bandSelected(this, id); });
}

void EqualizerCurveEditor::setGainRange(float min, float max)
{
    // An empty range would make gainToY divide by zero. The negation also turns away values that
    // are no number.
    if (!(std::isfinite(min) && std::isfinite(max) && min < max))
        return;
    gainMin = min;
    gainMax = max;
    updateGrid();
    updateHandles();
    updateCurves();
}

void EqualizerCurveEditor::setFrequencyRange(float min, float max)
{
    // The scale is logarithmic, so the lower end must lie above 0. It needs no finiteness test of
    // its own, since it must also be less than a finite upper end.
    if (!(min > 0.0f && std::isfinite(max) && min < max))
        return;
    frequencyMin = min;
    frequencyMax = max;
    // Grid lines, handles, curves and the zone are stored in normalised positions of the old
    // range, so all four have to be rebuilt.
    updateGrid();
    updateHandles();
    updateCurves();
    updateNyquistZone();
    repaint();
}

void EqualizerCurveEditor::setEdgeHandles(bool useEdgeHandles)
{
    edgeHandles = useEdgeHandles;
    updateHandles();
    repaint();
}

void EqualizerCurveEditor::setResonanceHandleEnabled(bool enabled)
{
    resonanceHandleEnabled = enabled;
    updateHandles();
    repaint();
}

void EqualizerCurveEditor::setNoteStripEnabled(bool enabled)
{
    noteStripEnabled = enabled;
    repaint();
}

void EqualizerCurveEditor::setSampleRate(double newSampleRate)
{
    sampleRate = newSampleRate;
    updateNyquistZone();
}

void EqualizerCurveEditor::setGainAxis(Axis* axis)
{
    // The axis is labelled at once through updateGrid and again whenever a range changes; null
    // detaches it.
    gainAxis = axis;
    updateGrid();
}

void EqualizerCurveEditor::setLevelAxis(Axis* axis)
{
    levelAxis = axis;
    updateGrid();
}

// The ranges are valid (setGainRange, setFrequencyRange): no division by zero here. Frequencies of 0
// or less give minus infinity or no number, which the drawing puts below the left edge.

float EqualizerCurveEditor::frequencyToX(float frequency) const
{
    // The share of the range's decades below the frequency: from 20 to 20000 Hz there are three,
    // so 200 Hz, one decade up, lies at 1/3.
    return static_cast<float>(std::log10(static_cast<double>(frequency) / frequencyMin) /
                              std::log10(static_cast<double>(frequencyMax) / frequencyMin));
}

float EqualizerCurveEditor::xToFrequency(float x) const
{
    // The inverse of frequencyToX: in a range of 20 to 20000 Hz an x of 1/3 gives 200 Hz.
    // Positions outside 0 to 1 are extended, not clamped.
    return static_cast<float>(
        frequencyMin * std::pow(10.0, static_cast<double>(x) *
                                          std::log10(static_cast<double>(frequencyMax) / frequencyMin)));
}

float EqualizerCurveEditor::gainToY(float gain) const
{
    // From -12 to 12 dB, a gain of 6 lies at 18/24 = 0.75. Gains beyond the range give values
    // outside 0 to 1.
    return (gain - gainMin) / (gainMax - gainMin);
}

float EqualizerCurveEditor::yToGain(float y) const
{
    return gainMin + (gainMax - gainMin) * y;
}

//==============================================================================
// Grid, handles and curves

void EqualizerCurveEditor::updateGrid()
{
    // Vertical lines at 10, 20 ... 90, 100, 200 ... Hz within the range, the end itself excluded.
    std::vector<float> vertical;
    if (frequencyGridEnabled && frequencyMax > 10.0f)
    {
        // The first frequency at or above the upper end clears this flag and so ends both loops;
        // frequencies under the lower end are merely skipped. A range of 20 to 100 Hz gives lines
        // at 20, 30 ... 90.
        bool below = true;
        for (double decade = 10.0; below; decade *= 10.0)
            for (int k = 1; k <= 9 && below; ++k)
            {
                const double frequency = k * decade;
                below = frequency < frequencyMax;
                if (below && frequencyMin <= frequency)
                    vertical.push_back(frequencyToX(static_cast<float>(frequency)));
            }
    }
    std::vector<float> horizontal;
    // The step is a fraction of the height and must be above 0 for the loop to end. A step of 0.25
    // gives lines at 0.25, 0.5 and 0.75, with none on the edges.
    for (int k = 1; static_cast<float>(k) * gainGridStep < 1.0f; ++k)
        horizontal.push_back(static_cast<float>(k) * gainGridStep);
    setGridLines(horizontal, vertical);

    // Labels are whole numbers, so a small range gets fewer of them: -3 to 3 dB in six steps
    // labels each dB, where twelve steps would repeat rounded values. From -12 to 12 dB, twelve
    // steps are 2 dB apart.
    if (gainAxis != nullptr)
        updateGainLabels(gainAxis, gainMin, gainMax, gainMax < 6.0f ? 6 : 12);
    // A deep level range gets six wide steps: -90 to 0 dB is labelled every 15 dB.
    if (levelAxis != nullptr)
        updateGainLabels(levelAxis, levelMin, levelMax, levelMin <= -90.0f ? 6 : 12);
}

void EqualizerCurveEditor::updateGainLabels(Axis* axis, float min, float max, int steps)
{
    Axis::TickList ticks;
    for (int k = 0; k <= steps; ++k)
    {
        const float position = static_cast<float>(k) / static_cast<float>(steps);
        // The text is rounded but the tick keeps its exact position, so labels of an uneven range
        // can be up to half a dB off their ticks.
        ticks.push_back({juce::String(juce::roundToInt(min + (max - min) * position)), position});
    }
    axis->setCustomTicks(ticks);
}

void EqualizerCurveEditor::updateHandles()
{
    // The extra handles are rebuilt from nothing because the selected band's type decides which of
    // them exist. The loop relies on their ids being consecutive, from the lower bandwidth handle
    // to the resonance handle.
    for (int id = lowerBandwidthHandle; id <= resonanceHandle; ++id)
        removePoint(id);
    // Handles whose band is gone are removed, but those from firstForeignHandle upwards do not
    // belong to this class and stay. The ids come as a separate list, so removing handles does not
    // disturb the loop.
    for (const int id : getPointIds())
        if (!bands.contains(id) && id < firstForeignHandle)
            removePoint(id);

    static const char* const channelLabels[] = {"", "M", "S", "L", "R"};
    for (juce::HashMap<int, EqualizerBand>::Iterator i(bands); i.next();)
    {
        const int id = i.getKey();
        const auto& band = i.getValue();
        if (isOff(band.type))
        {
            removePoint(id);
            continue;
        }
        // Starts from the stored handle so that its group selection survives the rebuild; a new
        // handle starts from the default record.
        auto point = getPoint(id);
        const auto channel = static_cast<int>(band.channel);
        point.label = channel > 0 && channel < 5 ? channelLabels[channel] : "";
        point.colour = band.bypassed ? bypassedColour : band.colour;
        // Unturned, the triangle points down, so at the top edge it points into the plot.
        point.rotation = 0;
        point.x = frequencyToX(band.frequency);
        point.selectable = true;
        // The group selection exists only with the rubber band; without it the flag is cleared.
        // With it, the selected band counts as a member.
        point.selected = rubberBandEnabled && (point.selected || id == selectedBand);
        if (hasGain(band.type))
        {
            point.shape = CurvePoint::circle;
            point.size = handleSize;
            point.y = gainToY(band.gain);
            point.guides = 0;
        }
        else
        {
            // Without a gain the height means nothing, so the handle sits at a fixed one, the top
            // edge or the middle, and a vertical guide marks its frequency.
            point.guides = CurvePoint::verticalGuide;
            point.shape = edgeHandles ? CurvePoint::triangle : CurvePoint::square;
            point.size = edgeHandles ? edgeHandleSize : handleSize;
            point.y = edgeHandles ? 1.0f : 0.5f;
        }
        setPoint(id, point);
    }

    if (!isBand(selectedBand))
        return;
    const auto band = bands[selectedBand];
    if (isOff(band.type))
        return;
    const auto type = band.type;
    // Half the bandwidth lies on either side of the centre: 2 octaves around 1000 Hz give a factor
    // of 2 and edges at 500 and 2000 Hz.
    const float edge = std::pow(2.0f, band.bandwidth * 0.5f);
    const float lower = band.frequency / edge;
    const float upper = band.frequency * edge;
    const float ratio = getSlopeRatio(band.slope);
    const float y = gainToY(band.gain);
    const auto colour = band.bypassed ? bypassedColour : band.colour;
    const auto addHandle = [this, colour](int id, float x, float handleY, int shape, int rotation)
    {
        // A fresh record, not the stored one, so the extra handles keep the default of not being
        // selectable and stay out of the group selection.
        CurvePoint point;
        point.x = x;
        point.y = handleY;
        point.size = handleSize;
        point.shape = shape;
        point.rotation = rotation;
        point.colour = colour;
        setPoint(id, point);
    };
    const int slopeShape = edgeHandles ? CurvePoint::triangle : CurvePoint::arrow;

    if (hasWidth(type))
    {
        // A rotation of 1 points the triangle left and 3 points it right, so both point away from
        // the centre, each moved outwards by the stand-off.
        addHandle(lowerBandwidthHandle, frequencyToX(lower) - handleOffset, y, CurvePoint::triangle, 1);
        addHandle(upperBandwidthHandle, frequencyToX(upper) + handleOffset, y, CurvePoint::triangle, 3);
    }
    if (!band.slopeFixed)
    {
        // Bands with a width get both slope handles, measured from their edges. The others get
        // one, measured from their frequency: below it for a high shelf or low pass, above it for
        // a low shelf, high pass or tilt. An upper edge of 2000 Hz with a slope of 12 puts the
        // handle at 4000 Hz plus the stand-off.
        const bool lowerSlope =
            hasWidth(type) || type == EqualizerBandType::highShelf || type == EqualizerBandType::lowPass;
        const bool upperSlope = hasWidth(type) || type == EqualizerBandType::lowShelf ||
                                type == EqualizerBandType::highPass || type == EqualizerBandType::tilt;
        if (lowerSlope)
            addHandle(lowerSlopeHandle,
                      frequencyToX((hasWidth(type) ? lower : band.frequency) / ratio) - handleOffset, y,
                      slopeShape, 1);
        if (upperSlope)
            addHandle(upperSlopeHandle,
                      frequencyToX((hasWidth(type) ? upper : band.frequency) * ratio) + handleOffset, y,
                      slopeShape, 3);
    }
    if (resonanceHandleEnabled && !hasWidth(type) && type != EqualizerBandType::tilt)
    {
        const float x = frequencyToX(band.frequency);
        // Resonance extends the gain away from 0 dB: a gain of -6 with a resonance of 3 stands at
        // -9 dB, less the stand-off. moveExtraHandle undoes the same sum, so the two must change
        // together.
        if (band.gain >= 0.0f)
            addHandle(resonanceHandle, x, gainToY(band.gain + band.resonance) + 4.0f * handleOffset,
                      CurvePoint::arrow, 2);
        else
            addHandle(resonanceHandle, x, gainToY(band.gain - band.resonance) - 4.0f * handleOffset,
                      CurvePoint::arrow, 0);
    }
}

void EqualizerCurveEditor::updateCurves()
{
    // One response value per pixel column, on a logarithmic frequency grid.
    const int count = std::max(0, getWidth());
    // The columns divide the width from 0 up to, but not including, 1. At a width of 500 in a
    // range of 20 to 20000 Hz, column 250 is x 0.5, or about 632 Hz. A width of 0 gives an empty
    // list and no division.
    std::vector<float> frequencies(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        frequencies[static_cast<std::size_t>(i)] =
            xToFrequency(static_cast<float>(i) / static_cast<float>(count));
    // The group sums and the band response used further down come from this computation, so it has
    // to run before them.
    responses.compute(bands, frequencies);

    const auto toPoints = [this, count](const Signal& magnitude)
    {
        juce::Array<juce::Point<float>> polyline;
        polyline.ensureStorageAllocated(count);
        // The values are linear magnitudes, so 1 becomes 0 dB and 2 about 6 dB. The loop reads one
        // value per column without a length test; the signal must hold at least that many.
        const float* values = magnitude.getReadPointer(0);
        for (int i = 0; i < count; ++i)
            polyline.add(
                {static_cast<float>(i) / static_cast<float>(count), gainToY(20.0f * std::log10(values[i]))});
        return polyline;
    };

    auto* theme = dynamic_cast<BaseTheme*>(&getLookAndFeel());
    const float thickness = theme != nullptr ? theme->getCurveLineThickness() : 1.0f;
    const auto fill = findDisplayColour(*this, curveColourId, defaultCurveFill);
    for (int group = 0; group < EqualizerResponses::groupCount; ++group)
    {
        // The ids of the sum curves follow each other in the order of the groups, starting with
        // the left one.
        const int id = leftSumCurve + group;
        // A group that is not needed, or any soloed band, leaves the signal empty, and the branch
        // below then removes the old curve so that no outdated sum stays on display.
        const auto sum = responses.isGroupNeeded(group) && !responses.isAnyBandSoloed()
                             ? responses.computeGroupSum(group)
                             : Signal();
        if (sum.isEmpty())
        {
            removeCurve(id);
            continue;
        }
        // The groups other than the main one index groupColours directly, so their order must stay
        // left, right, side.
        const auto line = group == EqualizerResponses::mainGroup
                              ? findDisplayColour(*this, bandCurveColourId, defaultBandCurve)
                              : groupColours[group];
        setCurve(id, Curve(toPoints(sum), line, fill, thickness));
    }

    // The selected band's own curve does not depend on the solo test above, so it is still drawn
    // while the sums are hidden.
    const auto* response = responses.getBandResponse(selectedBand);
    if (response == nullptr || response->isEmpty())
    {
        removeCurve(selectedBandCurve);
        return;
    }
    const auto band = bands[selectedBand];
    const auto base = band.bypassed ? bypassedColour : band.colour;
    // These stand when the look-and-feel is no theme: a line in the band's colour and a
    // transparent fill.
    auto line = base;
    auto bandFill = juce::Colour(0x00000000);
    if (theme != nullptr)
        theme->getCurveFillColours(base, line, bandFill);
    Curve curve(toPoints(*response), line, bandFill, 0.5f);
    // The middle of the display is 0 dB when the gain range is symmetric, so boosts and cuts fill
    // towards it; a soloed band fills from the bottom instead.
    curve.fillBaseline = band.solo ? 0.0f : 0.5f;
    setCurve(selectedBandCurve, curve);
}

void EqualizerCurveEditor::updateNyquistZone()
{
    // Frequencies above half the sample rate cannot be represented: at 44100 Hz the zone starts at
    // 22050 Hz, provided the display reaches that far. An unset rate of 0 shows no zone.
    if (sampleRate > 0.0 && frequencyMax > sampleRate / 2.0)
    {
        const float x = frequencyToX(static_cast<float>(sampleRate / 2.0));
        // A rectangle from the edge frequency to the right edge, filled from the bottom.
        const juce::Array<juce::Point<float>> zone{juce::Point<float>(0.0f, 0.0f),
                                                   juce::Point<float>(x, 0.0f), juce::Point<float>(x, 1.0f),
                                                   juce::Point<float>(1.0f, 1.0f)};
        setCurve(nyquistCurve,
                 Curve(zone, juce::Colour(0x00000000),
                       juce::Colour(0xffff0000).withAlpha(static_cast<juce::uint8>(0x33)), 1.5f));
    }
    else
    {
        removeCurve(nyquistCurve);
    }
    // Setting a curve does not repaint, and setSampleRate relies on this call to show the change.
    repaint();
}

//==============================================================================
// Painting and size

void EqualizerCurveEditor::paint(juce::Graphics& g)
{
    // The strip goes on after the base has painted, so it covers the curves and handles at the
    // lower edge.
    CurveEditor::paint(g);
    if (noteStripEnabled)
        paintNoteStrip(g);
}

void EqualizerCurveEditor::paintNoteStrip(juce::Graphics& g)
{
    const auto width = static_cast<float>(getWidth());
    // Two pixels stay free at either side and one below. In a component at most 4 pixels wide the
    // strip is empty and painting ends here.
    const juce::Rectangle<float> strip(2.0f, static_cast<float>(getHeight()) - 23.0f, width - 4.0f,
                                       noteStripHeight);
    if (strip.isEmpty())
        return;
    g.setColour(findDisplayColour(*this, backgroundColourId, defaultBackground));
    g.fillRect(strip);

    const auto low = nearestSemitone(frequencyMin, referenceFrequency);
    const auto high = nearestSemitone(frequencyMax, referenceFrequency);
    if (!low || !high)
        return;

    // The selected band's key: octave and semitone above its A.
    std::optional<int> selectedNote;
    juce::Colour dotColour;
    if (isBand(selectedBand))
    {
        const auto band = bands[selectedBand];
        // Adding 48 counts from the A four octaves below the reference, which makes the reference
        // itself 48: octave 4, semitone 0 in the numbering of the loop below.
        if (const auto n = nearestSemitone(band.frequency, referenceFrequency))
            selectedNote = *n + 48;
        dotColour = band.colour;
    }
    std::optional<juce::Rectangle<float>> dotKey;

    // Seven white keys of equal logarithmic width per octave, from A; a black key after every white
    // key but the second and the fifth. Semitones from A by key: white 0 2 3 5 7 8 10, black 1 4 6 9 11.
    static const int whiteSemitones[] = {0, 2, 3, 5, 7, 8, 10};
    const double keyRatio = std::pow(2.0, 1.0 / 7.0);
    juce::RectangleList<float> whiteKeys;
    juce::RectangleList<float> blackKeys;
    // The bounds are chosen to cover the range in whole octaves, and keys outside the strip are
    // cut away below. With a reference of 440 Hz, 20 to 20000 Hz gives semitones -54 and 66 and so
    // octaves -1 to 9.
    for (int octave = (*low + 37) / 12; octave < (*high + 59) / 12; ++octave)
    {
        const double a = referenceFrequency * std::pow(2.0, octave - 4);
        for (int k = 0; k < 7; ++k)
        {
            // Dividing by the square root of the key ratio puts the note in the middle of its key.
            // With equal widths this is exact for A alone: the E key is centred at 1.486 times A,
            // while the note lies at 1.498 times.
            const double start = a * std::pow(keyRatio, k) / std::sqrt(keyRatio);
            const float left = frequencyToX(static_cast<float>(start)) * width;
            const float right = frequencyToX(static_cast<float>(start * keyRatio)) * width;
            const float span = right - left;
            // Half a pixel less on either side leaves a dark line of one pixel between
            // neighbouring white keys.
            const auto white = juce::Rectangle<float>(left + 0.5f, strip.getY() + 0.5f, span - 1.0f,
                                                      strip.getHeight() - 1.0f)
                                   .getIntersection(strip);
            if (!white.isEmpty())
                whiteKeys.add(white);
            const int semitone = whiteSemitones[k];
            if (selectedNote && *selectedNote == 12 * octave + semitone)
                dotKey = white;
            // B to C and E to F are single semitones, so no black key lies between them.
            if (k == 1 || k == 4)
                continue;
            // From three quarters of this white key to one quarter of the next, so the black key
            // straddles their border; it takes the upper half of the strip.
            const auto black = juce::Rectangle<float>(left + 0.75f * span, strip.getY() + 0.5f, 0.5f * span,
                                                      strip.getHeight() / 2.0f)
                                   .getIntersection(strip);
            if (!black.isEmpty())
                blackKeys.add(black);
            if (selectedNote && *selectedNote == 12 * octave + semitone + 1)
                dotKey = black;
        }
    }
    g.setColour(juce::Colours::white);
    g.fillRectList(whiteKeys);
    g.setColour(juce::Colours::black);
    g.fillRectList(blackKeys);
    // The key is empty when the band's note lies outside the displayed range, and then there is no
    // dot. It is painted last so that no key covers it.
    if (dotKey && !dotKey->isEmpty())
    {
        g.setColour(dotColour);
        g.fillEllipse(dotKey->getCentreX() - 2.0f, dotKey->getBottom() - 6.0f, 4.0f, 4.0f);
    }
}

void EqualizerCurveEditor::resized()
{
    // A stand-off of 9 pixels as a fraction of the width: 0.01 at 900 pixels. It must be set
    // before the handles are rebuilt with it.
    handleOffset = getWidth() > 0 ? handleOffsetPixels / static_cast<float>(getWidth()) : 0.0f;
    // The curves hold one point per pixel column and the handles stand off by pixels.
    updateHandles();
    updateCurves();
}

void EqualizerCurveEditor::colourChanged()
{
    // Curves take their colours when they are built, so a repaint alone would show the old ones.
    updateCurves();
}

//==============================================================================
// Editing

void EqualizerCurveEditor::selectPoint(int id)
{
    // Pressing an extra handle or empty space leaves the selected band as it is; otherwise the
    // extra handles would vanish as soon as one was pressed.
    if (id >= 0 && id <= maximumBandId)
    {
        if (id != selectedBand && isBand(id))
            selectBand(id);
        updateHandles();
        updateCurves();
        repaint();
    }
    // Needed for other ids too, because the text depends on which handle is current and not just
    // on the band.
    updateInfoText();
}

void EqualizerCurveEditor::pointMoved(int id, CurvePoint& point)
{
    // The base stores whatever record is left in point, so both paths end a band edit by reading
    // the rebuilt handle back into it.
    if (isBand(id))
        moveBandHandle(id, point);
    else
        moveExtraHandle(id, point);
}

void EqualizerCurveEditor::moveBandHandle(int id, CurvePoint& point)
{
    // Works on a copy, so that setBand can still compare the result with the stored band and
    // notice the change.
    auto band = bands[id];
    band.frequency = xToFrequency(point.x);
    switch (band.type)
    {
    case EqualizerBandType::highPass:
    case EqualizerBandType::lowPass:
        // These types have no gain to edit, so the vertical part of the drag is discarded.
        point.y = 1.0f;
        band.gain = 0.0f;
        break;
    case EqualizerBandType::bandStop:
    case EqualizerBandType::bandPass:
        point.y = 0.5f;
        band.gain = 0.0f;
        break;
    case EqualizerBandType::lowShelf:
    case EqualizerBandType::peak:
    case EqualizerBandType::highShelf:
    case EqualizerBandType::tilt:
    case EqualizerBandType::off:
    default:
        band.gain = yToGain(point.y);
        break;
    }
    // The listeners share this record, so each sees what the one before it changed, and a limit
    // applied there ends up in the stored band. setBand then sends the final values once more if
    // they differ from the table.
    notifyListeners([this, id, &band](Listener& listener) { listener.bandChanged(this, id, band); });
    setBand(id, band);
    // The handle goes where the band, as the listeners left it, places it.
    point = getPoint(id);
    // Needed here because setBand returns early when a listener has already stored the same
    // values.
    repaint();
    updateInfoText();
}

void EqualizerCurveEditor::moveExtraHandle(int id, CurvePoint& point)
{
    // Handles that are neither a band nor one of the extra ones keep the position they were
    // dragged to.
    if (!isBand(selectedBand) || id < lowerBandwidthHandle || id > resonanceHandle)
    {
        updateInfoText();
        return;
    }
    auto band = bands[selectedBand];
    const float centre = band.frequency;
    const bool upper = id == upperBandwidthHandle || id == upperSlopeHandle;
    const bool bandwidthHandle = id == lowerBandwidthHandle || id == upperBandwidthHandle;

    // The frequency under the handle without its stand-off, and its ratio to the reference: the
    // band's centre, or for the slope of a band with a width the edge on the handle's side.
    const float frequency = xToFrequency(upper ? point.x - handleOffset : point.x + handleOffset);
    float reference = centre;
    // A slope handle of a band with a width is measured from an edge: at 1000 Hz with 2 octaves, a
    // handle above the centre is measured from 2000 Hz.
    if (!bandwidthHandle && hasWidth(band.type))
    {
        const float edge = std::pow(2.0f, band.bandwidth / 2.0f);
        reference = frequency > centre ? centre * edge : centre / edge;
    }
    float ratio = 1.0f;
    // A handle dragged across the centre keeps the ratio of 1, which means a bandwidth of 0 or the
    // steepest handle slope, so the two sides cannot swap.
    if (reference > 0.0f && frequency > 0.0f)
    {
        if (upper && frequency > centre)
            ratio = frequency / reference;
        else if (!upper && frequency < centre)
            ratio = reference / frequency;
    }
    // Between the centre and the edge the quotient falls below 1, and a slope handle there counts
    // as lying on the edge.
    ratio = std::max(ratio, 1.0f);

    if (id == resonanceHandle)
    {
        const float range = gainMax - gainMin;
        // The inverse of the placement in updateHandles. From -12 to 12 dB with a gain of 0, a
        // height of 0.625 after removing the stand-off is 3 dB of resonance. Past the gain, the
        // result turns negative.
        band.resonance = band.gain >= 0.0f ? (point.y - 4.0f * handleOffset) * range + gainMin - band.gain
                                           : band.gain - ((point.y + 4.0f * handleOffset) * range + gainMin);
    }
    else if (bandwidthHandle)
    {
        // Twice the distance from the centre in octaves: a handle at 2000 Hz for a centre of 1000
        // Hz gives 2 octaves. The ratio is at least 1, so the result is not negative.
        band.bandwidth = 2.0f * std::log2(ratio);
    }
    else
    {
        band.slope = getSlopeForRatio(ratio);
    }

    // Remembered before the listeners run, since one of them may select another band.
    const int bandId = selectedBand;
    notifyListeners([this, bandId, &band](Listener& listener) { listener.bandChanged(this, bandId, band); });
    setBand(bandId, band);
    // setBand may have returned early, so the handles are rebuilt here in any case; a handle
    // dragged too far then returns to where the band places it.
    updateHandles();
    point = getPoint(id);
    updateInfoText();
}

void EqualizerCurveEditor::pointDoubleClicked(int id, const CurvePoint&)
{
    if (isBand(id))
        notifyListeners([this, id](Listener& listener) { listener.bandDoubleClicked(this, id); });
}

void EqualizerCurveEditor::backgroundDoubleClicked(const juce::Point<float>& position)
{
    const float frequency = xToFrequency(position.x);
    const float gain = yToGain(position.y);
    notifyListeners([this, frequency, gain](Listener& listener)
                    { listener.backgroundDoubleClicked(this, frequency, gain); });
}

void EqualizerCurveEditor::mouseDown(const juce::MouseEvent& event)
{
    // Cleared first, so that after a press on the strip or without a band the release does not
    // restore flags from an earlier press.
    pressedBandId = -1;
    // A press on the strip is kept from the base, so it neither picks a handle nor starts a rubber
    // band.
    if (noteStripEnabled && event.position.y > static_cast<float>(getHeight()) - noteStripHitHeight)
    {
        if (isBand(selectedBand))
            snapToSemitone(event.position.x);
        return;
    }

    // The base may select another band through selectPoint, so it must run before the selected
    // band is recorded below.
    CurveEditor::mouseDown(event);
    if (!isBand(selectedBand))
        return;
    pressedBandId = selectedBand;
    // Copied before the listeners are asked, because they may set the flags at once and mouseUp
    // needs the earlier ones.
    pressedBand = bands[selectedBand];

    // Ctrl or the right button asks for solo, Shift for bypass, while the button is held.
    const auto& mods = event.mods;
    // The right button means solo even together with Shift; Ctrl and Shift together ask for
    // nothing.
    const bool solo = (mods.isCtrlDown() && !mods.isShiftDown()) || mods.isRightButtonDown();
    const bool bypass = mods.isShiftDown() && !mods.isCtrlDown() && !mods.isRightButtonDown();
    // Asks just when a flag would change. The editor does not set the flags itself; they take
    // effect when a listener puts them into the band.
    if ((solo && !pressedBand.solo) || (bypass && !pressedBand.bypassed))
        notifyListeners([this, solo, bypass](Listener& listener)
                        { listener.bandFlagsChanged(this, solo, bypass); });
}

void EqualizerCurveEditor::snapToSemitone(float pixelX)
{
    const auto width = static_cast<float>(getWidth());
    if (!(width > 0.0f))
        return;
    const double frequency =
        frequencyMin *
        std::pow(10.0, std::log10(static_cast<double>(frequencyMax) / frequencyMin) * pixelX / width);
    const auto n = nearestSemitone(frequency, referenceFrequency);
    if (!n)
        return;
    const int id = selectedBand;
    auto band = bands[id];
    // The added 48 and the subtracted 4 octaves cancel, leaving n / 12 octaves from the reference.
    // With 440 Hz, a press at 460 Hz is nearest to semitone 1 and gives about 466.2 Hz.
    band.frequency =
        static_cast<float>(referenceFrequency * std::pow(2.0, static_cast<double>(*n + 48) / 12.0 - 4.0));
    notifyListeners([this, id, &band](Listener& listener) { listener.bandChanged(this, id, band); });
    // Goes straight into the table, so the listeners are not told a second time as they would be
    // by setBand; the updates it would have made follow by hand.
    bands.set(id, band);
    // The display follows at once: the owner's later setBand with these values would change nothing.
    updateHandles();
    updateCurves();
    updateInfoText();
    repaint();
}

void EqualizerCurveEditor::mouseUp(const juce::MouseEvent& event)
{
    CurveEditor::mouseUp(event);
    // The flags go back to what they were at the press of this band.
    if (pressedBandId < 0 || pressedBandId != selectedBand || !isBand(selectedBand))
        return;
    // Compares with the band as it is now: if no listener acted on the request at the press, the
    // flags are equal and nothing is sent.
    const auto band = bands[selectedBand];
    if (band.solo != pressedBand.solo || band.bypassed != pressedBand.bypassed)
    {
        const bool solo = pressedBand.solo;
        const bool bypassed = pressedBand.bypassed;
        notifyListeners([this, solo, bypassed](Listener& listener)
                        { listener.bandFlagsChanged(this, solo, bypassed); });
    }
}

void EqualizerCurveEditor::modifierKeysChanged(const juce::ModifierKeys& mods)
{
    // Keys count while a handle is really being dragged; the flags asked for at the press itself
    // come from mouseDown.
    if (getDragMode() != 2 || !isBand(selectedBand))
        return;
    // Letting go of the key falls back to the state at the press, so a band that was already
    // soloed stays so whatever keys are held.
    const bool solo = (mods.isCtrlDown() && !mods.isShiftDown()) || pressedBand.solo;
    const bool bypassed = (mods.isShiftDown() && !mods.isCtrlDown()) || pressedBand.bypassed;
    const auto band = bands[selectedBand];
    if (solo != band.solo || bypassed != band.bypassed)
        notifyListeners([this, solo, bypassed](Listener& listener)
                        { listener.bandFlagsChanged(this, solo, bypassed); });
}

void EqualizerCurveEditor::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (selectedBand < 0)
        return;
    const int id = selectedBand;
    auto band = getBand(id);
    const float dx = wheel.deltaX;
    const float dy = wheel.deltaY;
    if (hasWidth(band.type))
    {
        // With a width, Ctrl turns the wheel into slope, Shift into gain, and neither into
        // bandwidth, with sideways movement for the slope. A vertical delta of 0.5 adds 0.25
        // octaves or 3 dB per octave. No limit is applied here; the listeners can apply one before
        // the band is stored.
        if (event.mods.isCtrlDown())
        {
            band.slope += 6.0f * dy;
        }
        else if (event.mods.isShiftDown())
        {
            band.gain += dy;
        }
        else
        {
            band.bandwidth += 0.5f * dy;
            band.slope += 6.0f * dx;
        }
    }
    else if (!isOff(band.type) && !band.slopeFixed)
    {
        band.slope += 6.0f * dy;
    }

    // A wheel step has no press and release, so the change is enclosed in a start and an end
    // notification, which must keep this order.
    notifyListeners([this, id](Listener& listener) { listener.bandGesture(true, this, id); });
    notifyListeners([this, id, &band](Listener& listener) { listener.bandChanged(this, id, band); });
    notifyListeners([this, id](Listener& listener) { listener.bandGesture(false, this, id); });
    setBand(id, band);
    repaint();
}

//==============================================================================
// Readouts

juce::String EqualizerCurveEditor::formatFrequency(float hz) const
{
    auto text = juce::String::formatted("%.1f Hz", static_cast<double>(hz));
    const auto n = nearestSemitone(hz, referenceFrequency);
    // Notes below index 0 are left out, as a negative remainder would index outside the names. The
    // octave number changes at C, hence 57 instead of 48: with a reference of 440 Hz, semitone 0
    // is A4, 2 is B4 and 3 is C5.
    if (n && *n + 48 >= 0)
        text << " (" << noteNames[(*n + 48) % 12] << juce::String((*n + 57) / 12) << ")";
    return text;
}

void EqualizerCurveEditor::getReadoutText(const juce::Point<float>& position, juce::String& text)
{
    text = formatFrequency(xToFrequency(position.x)) + formatGain(yToGain(position.y));
}

void EqualizerCurveEditor::updateInfoText()
{
    if (!isBand(selectedBand))
    {
        setReadoutText({});
        return;
    }
    const auto band = bands[selectedBand];
    const int current = getSelectedPoint();
    // The text follows the current handle. When that is none, or not one of the selected band's,
    // no branch applies and the previous text stays.
    if (current == selectedBand)
    {
        if (isOff(band.type))
            setReadoutText({});
        else if (band.type == EqualizerBandType::highPass || band.type == EqualizerBandType::lowPass)
            setReadoutText(formatFrequency(band.frequency));
        else
            setReadoutText(formatFrequency(band.frequency) + formatGain(band.gain));
    }
    else if (current == lowerBandwidthHandle || current == upperBandwidthHandle)
    {
        setReadoutText(formatTranslated("%.2f oct.", static_cast<double>(band.bandwidth)));
    }
    else if (current == lowerSlopeHandle || current == upperSlopeHandle)
    {
        setReadoutText(formatTranslated("%.1f dB / oct.", static_cast<double>(band.slope)));
    }
    else if (current == resonanceHandle)
    {
        setReadoutText(formatTranslated("%.1f dB", static_cast<double>(band.resonance)));
    }
}
