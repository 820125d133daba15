/*
 * Draws a scale along one edge of a plot and lets the mouse drag its range. Nearly all changes
 * follow one path: state is stored, updateTicks rebuilds the tick list with the builder for the
 * current mode, and a repaint draws it. Ticks hold a label and a position as a fraction of the
 * axis, which only toPixel turns into pixels. A drag works on mapped values, converts the result
 * back, takes the same path and then tells the listeners.
 */
#include "displays/Axis.h"

#include "displays/DisplayColours.h"
#include "engine/core/IdentityValueMapping.h"
#include "engine/core/MathHelpers.h"

#include <algorithm>
#include <cmath>

namespace
{

// Every tick walk ends after this many steps whatever the range, mapping and size: more ticks than
// any axis can show.
constexpr int maximumTickSteps = 1024;

// Scaling a start step by 2, 2.5, 2 ... this often crosses the whole double range.
constexpr int maximumStepScalings = 2048;

const juce::Colour defaultAxisColour(0xffc3c6cc);

// Empty and reversed ranges fail as well as NaN and infinite ends, so code past this test may
// divide by max - min.
bool isFiniteRange(Axis::Range range)
{
    return std::isfinite(range.min) && std::isfinite(range.max) && range.max > range.min;
}

} // namespace

Axis::Axis() = default;

Axis::~Axis() = default;

// Stores the range unchecked: the linear and decibel builders make no ticks for an unusable one,
// and paint draws nothing unless max is above min. The drag limits are not applied here and
// listeners are not told; only a drag does both.
void Axis::setRange(Range newRange)
{
    range = newRange;
    updateTicks();
    repaint();
}

// Null is allowed: getMapping puts an identity mapping in its place at the next use. The axis does
// not notice later changes inside a shared mapping, so its ticks stay as they were until something
// rebuilds them.
void Axis::setValueMapping(std::shared_ptr<velk::BaseValueMapping> newMapping)
{
    valueMapping = std::move(newMapping);
    updateTicks();
    repaint();
}

// An unknown side is ignored and the old one kept. The test relies on leftSide and bottomSide
// being the lowest and highest of the side constants.
void Axis::setSide(int newSide)
{
    if (newSide < leftSide || newSide > bottomSide)
        return;
    side = newSide;
    updateTicks();
    repaint();
}

void Axis::setEndMargin(int newEndMargin)
{
    endMargin = newEndMargin;
    updateTicks();
    repaint();
}

void Axis::setTickMode(AxisTickMode newMode)
{
    tickMode = newMode;
    updateTicks();
    repaint();
}

void Axis::setCustomTicks(const TickList& newTicks)
{
    tickMode = AxisTickMode::custom;
    if (&newTicks != &customTicks)
        customTicks = newTicks;
    updateTicks();
    repaint();
}

void Axis::setTitle(const juce::String& newTitle)
{
    title = newTitle;
    repaint();
}

// Clearing the drag mode ends a drag in progress: further mouseDrag calls do nothing until the
// next mouseDown picks a zone.
void Axis::setInteractive(bool shouldBeInteractive)
{
    interactive = shouldBeInteractive;
    dragMode = 0;
}

// Takes effect at the next drag event; the present range is not moved inside the limits. Limits
// whose min is not below their max switch the clamping off.
void Axis::setRangeLimits(Range newLimits)
{
    rangeLimits = newLimits;
}

// Null and repeated listeners are ignored, so one listener is called once per event. The list
// holds plain pointers and owns nothing: a listener must be removed before it is destroyed.
void Axis::addListener(Listener* listener)
{
    if (listener != nullptr && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void Axis::removeListener(Listener* listener)
{
    listeners.remove(listener);
}

// Walks a copy of the list, so a listener added during the call first hears the next event. The
// axis must survive each callback, because the live list is read again after it.
template <typename Callback>
void Axis::notifyListeners(Callback&& callback)
{
    // A listener may remove itself or others during the call; removed ones are not called.
    for (auto* listener : std::list<Listener*>(listeners))
        if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
            callback(*listener);
}

// Fractions of the axis in the order of the ticks, before the end margin is applied. The order
// need not be ascending: a decibel axis with both signs lists zero first, then the negative side
// outwards, then the positive side.
std::vector<float> Axis::getTickPositions() const
{
    std::vector<float> positions;
    positions.reserve(ticks.size());
    for (const auto& tick : ticks)
        positions.push_back(tick.position);
    return positions;
}

// Creates the identity mapping on demand. The const helpers getMappedSpan and findTickStep read
// valueMapping directly, so this must have been called before them.
const velk::BaseValueMapping& Axis::getMapping()
{
    if (valueMapping == nullptr)
        valueMapping = std::make_shared<velk::IdentityValueMapping>();
    return *valueMapping;
}

void Axis::updateTicks()
{
    switch (tickMode)
    {
    case AxisTickMode::linear:
        buildLinearTicks();
        break;
    case AxisTickMode::decibel:
        buildDecibelTicks();
        break;
    case AxisTickMode::custom:
        buildCustomTicks();
        break;
    }
}

void Axis::resized()
{
    // The minimum spacing is a fraction of the component's size, so a new size can change which
    // ticks fit.
    updateTicks();
}

// The step decides the decimals: 0.05 has a logarithm of about -1.3, whose floor is -2, so labels
// get two decimals; steps of 1 or more give whole numbers.
juce::String Axis::formatTickLabel(double value, double step)
{
    // A step that is no positive number needs no decimals.
    const double decimals = step > 0.0 && std::isfinite(step) ? -std::floor(std::log10(step)) : 0.0;
    if (decimals >= 1.0)
    {
        // A value that shows as zero shows without a sign ("0.0", never "-0.0").
        const bool showsAsZero = std::abs(value) * std::pow(10.0, decimals) < 0.5;
        return juce::String(showsAsZero ? 0.0 : value, static_cast<int>(decimals));
    }
    return juce::String(static_cast<juce::int64>(velk::roundToInt64(value)));
}

double Axis::getMinimumSpacing(float widestLabel) const
{
    if (isVertical())
        return 2.0 * fontHeight / getHeight();
    return 2.5 * widestLabel / getWidth();
}

// The share of the axis between value and value + delta, with delta in unmapped units. With an
// identity mapping over 0 to 10, a delta of 0.5 gives 0.05. It varies with the value when the
// mapping is not linear.
double Axis::getMappedSpan(double value, double delta, double f0, double f1) const
{
    const auto& mapping = *valueMapping;
    return (mapping.forward(value + delta) - f0) / (f1 - f0) - (mapping.forward(value) - f0) / (f1 - f0);
}

double Axis::findTickStep(double value, double minimumSpacing, double f0, double f1) const
{
    // Start at the power of ten that spans about a hundredth of the axis at the value (a
    // logarithmic mapping makes that depend on the value), then walk 1, 2, 5, 10, 20, 50 ... times
    // the start until the step spans the minimum spacing. 0 when no step does.
    const double startSpan = std::abs(getMappedSpan(value, 0.001, f0, f1));
    if (!std::isfinite(startSpan) || startSpan <= 0.0)
        return 0.0;
    // For 0 to 100 with an identity mapping, 0.001 spans 0.00001 of the axis, so the start is
    // 10^(2 - 2) = 1. With a minimum spacing of 0.15 the walk tries 1, 2, 5 and 10 and returns 20,
    // which spans 0.2.
    double step = std::pow(10.0, std::nearbyint(std::log10(0.001 / startSpan)) - 2.0);

    static constexpr double factors[] = {2.0, 2.5, 2.0};
    for (int i = 0; i < maximumStepScalings; ++i)
    {
        if (!std::isfinite(step) || step <= 0.0)
            return 0.0;
        const double span = std::abs(getMappedSpan(value, step, f0, f1));
        // NaN fails the comparison below, so without this test the walk would go on through steps
        // that have no mapped value.
        if (std::isnan(span))
            return 0.0;
        if (span >= minimumSpacing)
            return step;
        step *= factors[i % 3];
    }
    return 0.0;
}

void Axis::buildLinearTicks()
{
    ticks.clear();
    if (!hasArea() || !isFiniteRange(range))
        return;

    const auto& mapping = getMapping();
    const double f0 = mapping.forward(range.min);
    const double f1 = mapping.forward(range.max);
    // Equal mapped ends would make every position a division by zero.
    if (!std::isfinite(f0) || !std::isfinite(f1) || f0 == f1)
        return;

    // The step depends on the label width and the label width on the step's decimals. A
    // provisional step at a spacing of 0.1 breaks the circle: it only formats the two end labels
    // for measuring.
    const double labelStep = findTickStep(range.min, 0.1, f0, f1);
    const float widestLabel = std::max(font.getStringWidthFloat(formatTickLabel(range.min, labelStep)),
                                       font.getStringWidthFloat(formatTickLabel(range.max, labelStep)));
    const double spacing = getMinimumSpacing(widestLabel);
    double step = findTickStep(range.min, spacing, f0, f1);
    if (step <= 0.0)
        return;

    // Start at the first multiple of the step at or above the minimum: below it a logarithmic
    // mapping may have no value at all (0 Hz).
    double t = std::ceil(range.min / step) * step;
    for (int i = 0; i < maximumTickSteps && t <= range.max; ++i)
    {
        const auto position = static_cast<float>((mapping.forward(t) - f0) / (f1 - f0));
        // Drops ticks that rounding puts just outside the axis, and those with a NaN position,
        // which fails both comparisons.
        if (position >= 0.0f && position <= 1.0f)
            ticks.push_back({formatTickLabel(t, step), position});

        // The step may grow along the axis (logarithmic mappings). The next tick is the next
        // multiple of the new step, or the one after when the next lies within 0.95 of the last
        // step (which also steps over a multiple that rounding put just below t).
        const double nextStep = findTickStep(t, spacing, f0, f1);
        if (nextStep <= 0.0)
            return;
        // From t = 140 with a last step of 20 and a new step of 50, k is 2; the next multiple,
        // 150, lies within 19 of t, so the walk goes on to 200. From t = 180 it takes 200
        // directly.
        const double k = std::trunc(t / nextStep);
        const double next =
            t + 0.95 * step > (k + 1.0) * nextStep ? (k + 2.0) * nextStep : (k + 1.0) * nextStep;
        // Ends the walk when adding the step no longer moves t, or when next is NaN, which the
        // negated comparison also catches.
        if (!(next > t))
            return;
        t = next;
        step = nextStep;
    }
}

// Takes the range as linear amplitudes and labels them in decibels. Positions are linear in
// amplitude, and the value mapping plays no part.
void Axis::buildDecibelTicks()
{
    ticks.clear();
    // Entering decibel mode discards the custom list, so a return to custom mode needs a new
    // setCustomTicks call.
    customTicks.clear();
    if (!hasArea() || !isFiniteRange(range))
        return;

    const double spacing =
        isVertical() ? getMinimumSpacing(0.0f) : getMinimumSpacing(font.getStringWidthFloat("-0.0"));
    const double width = range.max - range.min;
    const auto positionOf = [this, width](double amplitude) { return (amplitude - range.min) / width; };

    if (range.min <= 0.0 && range.max >= 0.0)
    {
        // Both signs: "-∞" at amplitude 0, then each side outwards from it, in whole decibels from
        // -96 dB.
        const auto toDecibels = [](double amplitude)
        {
            const double decibels = std::round(20.0 * std::log10(std::abs(amplitude)));
            // Amplitude 0 gives minus infinity, which this turns into -96 before the cast to int,
            // where it would be undefined.
            return decibels < -95.0 ? -96 : static_cast<int>(decibels);
        };
        const double zero = positionOf(0.0);
        ticks.push_back({juce::String("-") + juce::String(juce::CharPointer_UTF8("\xe2\x88\x9e")),
                         static_cast<float>(zero)});
        for (const double sign : {-1.0, 1.0})
        {
            const int last = toDecibels(sign < 0.0 ? range.min : range.max);
            // Each side measures its first gap from the zero mark, which keeps labels clear of it.
            // For -1 to 1 with a spacing of 0.1, zero is at 0.5 and the positive side gets -13,
            // -7, -3 and 0.
            double lastPosition = zero;
            for (int decibels = -96; decibels <= last; ++decibels)
            {
                const double position = positionOf(sign * std::pow(10.0, decibels / 20.0));
                if (position >= 0.0 && position <= 1.0 && std::abs(position - lastPosition) > spacing)
                {
                    ticks.push_back({juce::String(decibels), static_cast<float>(position)});
                    lastPosition = position;
                }
            }
        }
        return;
    }

    // One sign: steps of 10^n dB that suit the decibel span, walked from the minimum's end.
    const auto decibelsMin = static_cast<float>(20.0 * std::log10(std::abs(range.min)));
    const auto decibelsMax = static_cast<float>(20.0 * std::log10(std::abs(range.max)));
    // For 0.1 to 1 the span is 20 dB; with a spacing of 0.1, log10(2) - 1 rounds to -1 and the
    // unit is 0.1 dB. Candidates are deliberately finer than the labels; the spacing test in the
    // loop thins them.
    const double unit =
        std::pow(10.0, std::round(std::log10(std::abs(decibelsMax - decibelsMin) * spacing) - 1.0));
    // Ends whose decibel values are equal give log10(0), hence a unit of 0, which would never
    // advance the walk.
    if (!std::isfinite(unit) || unit <= 0.0)
        return;
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(unit))));
    // On a negative range the minimum is the louder end, so the walk runs downwards: -1 to -0.1
    // goes from 0 dB towards -20 dB. Multiplying both sides of the loop test by the sign lets one
    // condition serve both directions.
    const double sign = range.min > 0.0 ? 1.0 : -1.0;
    double lastPosition = -1.0;
    double v = std::trunc(decibelsMin / unit) * unit;
    for (int i = 0; i < maximumTickSteps && v * sign < sign * decibelsMax; ++i, v += unit * sign)
    {
        const double position = positionOf(sign * std::pow(10.0, v / 20.0));
        if (position >= 0.0 && position <= 1.0 && std::abs(position - lastPosition) > spacing)
        {
            // Truncating a small negative start can give -0.0; this replaces it so that the label
            // has no minus sign.
            ticks.push_back({juce::String(v == 0.0 ? 0.0 : v, decimals), static_cast<float>(position)});
            lastPosition = position;
        }
    }
}

// Positions are used as given, with no test against the range or against 0 to 1. Each tick is
// compared only with the last one kept, so overlaps are reliably found when the list is in order
// of position.
void Axis::buildCustomTicks()
{
    ticks.clear();
    if (!hasArea())
        return;

    float widestLabel = 0.0f;
    if (!isVertical())
        for (const auto& tick : customTicks)
            widestLabel = std::max(widestLabel, font.getStringWidthFloat(tick.label));
    const double spacing = getMinimumSpacing(widestLabel);

    // Overlapping labels are dropped; the earlier one wins.
    double lastPosition = -1.0;
    for (const auto& tick : customTicks)
    {
        if (std::abs(tick.position - lastPosition) > spacing)
        {
            ticks.push_back(tick);
            lastPosition = tick.position;
        }
    }
}

float Axis::toPixel(float position) const
{
    const auto margin = static_cast<float>(endMargin);
    if (isVertical())
    {
        const auto height = static_cast<float>(getHeight());
        // Pixel rows grow downwards, so the fraction is flipped: with a height of 200 and a margin
        // of 10, position 0 lands at 190 and position 1 at 10.
        return height - margin - (height - 2.0f * margin) * position;
    }
    return margin + (static_cast<float>(getWidth()) - 2.0f * margin) * position;
}

void Axis::paint(juce::Graphics& g)
{
    // Applies in custom mode too: without a rising range neither ticks nor title are drawn. The
    // negated form also stops on NaN.
    if (!(range.max - range.min > 0.0))
        return;

    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    const auto length = static_cast<float>(tickLength);
    const auto labelHeight = static_cast<float>(fontHeight);
    const auto tickColour = findDisplayColour(*this, tickColourId, defaultAxisColour);
    const auto textColour = findDisplayColour(*this, textColourId, defaultAxisColour);
    g.setFont(font);

    for (const auto& tick : ticks)
    {
        const float p = toPixel(tick.position);
        // Rounded up because the text rectangle below takes whole pixels, and cutting off the
        // fraction would make it narrower than the text.
        const float labelWidth = std::ceil(font.getStringWidthFloat(tick.label));
        juce::Line<float> line;
        juce::Point<float> label;
        switch (side)
        {
        // Ticks start at the edge opposite the axis's side, so a left axis draws from its right
        // edge, with the label beyond the tick's outer end.
        case leftSide:
            line = {width, p, width - length, p};
            label = {width - length - labelWidth - static_cast<float>(labelGap), p - labelHeight / 2.0f};
            break;
        case topSide:
            line = {p, height - length, p, height};
            label = {p - labelWidth / 2.0f, height - length - labelHeight};
            break;
        case rightSide:
            line = {0.0f, p, length, p};
            label = {length + static_cast<float>(labelGap), p - labelHeight / 2.0f};
            break;
        default:
            line = {p, 0.0f, p, length};
            label = {p - labelWidth / 2.0f, length};
            break;
        }
        g.setColour(tickColour);
        g.drawLine(line, 0.5f);
        g.setColour(textColour);
        g.drawText(tick.label,
                   juce::Rectangle<int>(static_cast<int>(label.x), static_cast<int>(label.y),
                                        static_cast<int>(labelWidth), fontHeight),
                   juce::Justification::centredLeft, false);
    }

    if (title.isEmpty())
        return;
    // Titles of vertical axes read from bottom to top.
    const juce::Graphics::ScopedSaveState state(g);
    g.setColour(textColour);
    const int w = getWidth();
    const int h = getHeight();
    if (isVertical())
    {
        // After this quarter turn a point (x, y) lands at (y, -x). The text's x is therefore minus
        // the pixel row, which is why -h / 2 centres it, and its baseline is a pixel column.
        g.addTransform(juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi));
        g.drawSingleLineText(title, -h / 2, side == leftSide ? fontHeight : w - fontHeight,
                             juce::Justification::horizontallyCentred);
    }
    else
    {
        const int baseline = side == topSide ? static_cast<int>(fontHeight * 1.6f) : h - fontHeight;
        g.drawSingleLineText(title, w / 2, baseline, juce::Justification::horizontallyCentred);
    }
}

// When this is false JUCE offers the mouse event to whatever lies behind the axis.
bool Axis::hitTest(int, int)
{
    return interactive;
}

int Axis::getHitZone(juce::Point<int> point) const
{
    // The plot's extent along the axis, with 8 pixels of grace around it: near its start end zone
    // 1, near its far end zone 2, between them zone 3 (pan). Both ends are told apart by x.
    const bool vertical = isVertical();
    const int x0 = vertical ? 0 : endMargin;
    const int y0 = vertical ? endMargin : 0;
    const int a = std::max(vertical ? getWidth() : getWidth() - 2 * endMargin, 0);
    const int b = std::max(vertical ? getHeight() - 2 * endMargin : getHeight(), 0);
    if (!juce::Rectangle<int>(x0 - 8, y0 - 8, a + 16, b + 16).contains(point))
        return 0;
    // On a horizontal axis 400 wide with a margin of 10, zone 1 covers x from 3 to 17 and zone 2
    // from 383 to 397. On a very short axis, where the two overlap, zone 1 wins.
    if (std::abs(x0 - point.x) < 8)
        return 1;
    if (std::abs(x0 + a - point.x) < 8)
        return 2;
    return 3;
}

void Axis::mouseDown(const juce::MouseEvent& event)
{
    if (!interactive)
        return;
    const auto& mapping = getMapping();
    // Kept in mapped values, so that equal mouse distances move a logarithmic axis by equal
    // distances on screen.
    dragStartRange = {mapping.forward(range.min), mapping.forward(range.max)};
    dragMode = getHitZone(event.getPosition());
}

void Axis::mouseDrag(const juce::MouseEvent& event)
{
    if (!interactive || dragMode == 0)
        return;

    const double extent = isVertical() ? getHeight() - 2.0 * endMargin : getWidth() - 2.0 * endMargin;
    if (extent <= 0.0)
        return;
    const int distance = isVertical() ? event.getDistanceFromDragStartY() : event.getDistanceFromDragStartX();
    // Measured from the start of the drag, not from the last event, so rounding does not build up.
    // With mapped ends 0 and 100 over 400 pixels, a distance of 40 gives 10: zone 1 yields 10 to
    // 100, zone 3 yields 10 to 110.
    const double delta = (dragStartRange.max - dragStartRange.min) * distance / extent;

    Range mapped = dragStartRange;
    // Moving one end stops minimumSpan short of the other, in mapped units, so the ends cannot
    // cross.
    if (dragMode == 1)
        mapped.min = std::min(dragStartRange.max - minimumSpan, dragStartRange.min + delta);
    else if (dragMode == 2)
        mapped.max = std::max(dragStartRange.min + minimumSpan, dragStartRange.max + delta);
    else
        mapped = {dragStartRange.min + delta, dragStartRange.max + delta};

    const auto& mapping = getMapping();
    if (rangeLimits.min < rangeLimits.max)
    {
        const double lo = mapping.forward(rangeLimits.min);
        const double hi = mapping.forward(rangeLimits.max);
        const double span = mapped.max - mapped.min;
        // A pan past a limit is pushed back with its span kept: with limits 0 to 100, 30 to 120
        // becomes 10 to 100. A span wider than the limits shrinks to them.
        if (mapped.max > hi)
            mapped = {std::max(lo, hi - span), hi};
        else if (mapped.min < lo)
            mapped = {lo, std::min(hi, lo + span)};
    }

    const Range newRange{mapping.inverse(mapped.min), mapping.inverse(mapped.max)};
    // The inverse mapping may overflow or bring both ends together; the previous range then stays
    // and listeners hear nothing.
    if (!isFiniteRange(newRange))
        return;
    range = newRange;
    updateTicks();
    repaint();
    // Comes last, so listeners find the ticks already rebuilt. The range is read afresh for each
    // call: if one listener sets another range, those after it receive that one.
    notifyListeners([this](Listener& listener) { listener.rangeChanged(range); });
}

void Axis::mouseUp(const juce::MouseEvent&)
{
    dragMode = 0;
}

void Axis::mouseDoubleClick(const juce::MouseEvent&)
{
    if (!interactive)
        return;
    notifyListeners([](Listener& listener) { listener.doubleClicked(); });
}

juce::MouseCursor Axis::getMouseCursor()
{
    if (!interactive)
        return juce::Component::getMouseCursor();
    // During a drag the zone chosen at mouseDown holds, so the cursor does not change when the
    // pointer leaves it.
    const int zone = dragMode != 0 ? dragMode : getHitZone(getMouseXYRelative());
    if (zone == 1 || zone == 2)
        return juce::MouseCursor::LeftRightResizeCursor;
    if (zone == 3)
        return juce::MouseCursor::DraggingHandCursor;
    return juce::MouseCursor::NormalCursor;
}
