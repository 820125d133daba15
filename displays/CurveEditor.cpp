/*
 * Draws curves and draggable handles over a grid and turns mouse input into handle moves,
 * selections and listener calls. Positions are kept normalised, with y running upwards, and are
 * converted to pixels for drawing and hit tests and back for mouse input. mouseDown picks the
 * current handle and a drag mode, mouseDrag acts on that mode, and mouseUp reports the end and
 * resets it. While a handle is pressed or dragged, callbacks get a copy they may alter, which is
 * then stored. Curves are guarded by curveLock; handles have no lock, so they belong to the thread
 * that paints and handles the mouse.
 */
#include "displays/CurveEditor.h"

#include "displays/Axis.h"
#include "displays/DisplayColours.h"
#include "displays/ListenerCalls.h"
#include "editor/BaseTheme.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{

// A press that moves further than this (rounded to whole pixels) starts a drag.
constexpr int dragThreshold = 3;

constexpr float readoutFontHeight = 13.0f;

// Colours for a look-and-feel that is no theme: the dark theme's.
const juce::Colour defaultBackground(0xff232429);
const juce::Colour defaultFrame(0xff4c4c4c);
const juce::Colour defaultGrid(0xff4c4c4c);
const juce::Colour defaultMarker(0xffffffff);

/** Clamps into [low, high]; NaN gives low. */
float clampPosition(float value, float low, float high)
{
    // Negated because a comparison with NaN is false: NaN fails the test and leaves here, where a
    // plain value < low would let it through.
    if (!(value >= low))
        return low;
    return std::min(value, high);
}

/** The hover colour: red, green and blue a third of the way to white. */
juce::Colour lightened(juce::Colour colour)
{
    // Shrinks the distance to 255 by a third: 0 becomes 85, 105 becomes 155 and 255 stays. Alpha
    // is passed on unchanged.
    const auto channel = [](juce::uint8 c)
    { return static_cast<juce::uint8>(255.0f - static_cast<float>(255 - c) * 0.6666667f); };
    return juce::Colour(channel(colour.getRed()), channel(colour.getGreen()), channel(colour.getBlue()),
                        colour.getAlpha());
}

/** A handle's size as it is hit and drawn: at most 1e6 pixels, which covers any editor, and 0 for a
    size that is no number. A path scaled far beyond that takes the renderer seconds to fill. */
float getHandleSize(const CurvePoint& point)
{
    return clampPosition(point.size, 0.0f, 1.0e6f);
}

/** The half-width in whole pixels of the square that hits a handle. */
int getHitHalfWidth(const CurvePoint& point)
{
    // The full size counts as the half-width, so a handle of size 8 is hit in a square 16 pixels
    // wide. A size below 1 truncates to 0 and can't be hit.
    return static_cast<int>(getHandleSize(point));
}

} // namespace

// The defaults do nothing, so a listener overrides only the events it needs.
void CurveEditor::Listener::dragStarted(CurveEditor*, int, CurvePoint&) {}
void CurveEditor::Listener::dragEnded(CurveEditor*) {}
void CurveEditor::Listener::pointMoved(CurveEditor*, int, CurvePoint&) {}
void CurveEditor::Listener::pointSelected(CurveEditor*, int) {}
void CurveEditor::Listener::pointDoubleClicked(CurveEditor*, int, const CurvePoint&) {}
void CurveEditor::Listener::backgroundDoubleClicked(CurveEditor*, const juce::Point<float>&) {}
void CurveEditor::Listener::backgroundClicked(CurveEditor*, const juce::Point<float>&,
                                              const juce::ModifierKeys&)
{
}

void CurveEditor::Listener::getReadoutText(CurveEditor*, const juce::Point<float>&, juce::String& text)
{
    text.clear();
}

CurveEditor::CurveEditor()
{
    setSize(320, 200);
}

CurveEditor::~CurveEditor() = default;

// The editor's own hooks, empty here. They run before the listeners hear of the same event, except
// getReadoutText, which is asked only when the listeners leave the text empty.
void CurveEditor::pointMoved(int, CurvePoint&) {}
void CurveEditor::selectPoint(int) {}
void CurveEditor::pointDoubleClicked(int, const CurvePoint&) {}
void CurveEditor::backgroundDoubleClicked(const juce::Point<float>&) {}
void CurveEditor::backgroundClicked(const juce::Point<float>&, const juce::ModifierKeys&) {}

void CurveEditor::getReadoutText(const juce::Point<float>&, juce::String& text)
{
    text.clear();
}

template <typename Callback>
void CurveEditor::notifyListeners(Callback&& callback)
{
    callListenersLastFirst(listeners, std::forward<Callback>(callback));
}

void CurveEditor::addListener(Listener* listener)
{
    // Null and repeated registrations are ignored, so a listener is held once however often it is
    // added.
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere(listener);
}

void CurveEditor::removeListener(Listener* listener)
{
    listeners.removeAllInstancesOf(listener);
}

// Adds the curve or replaces the one with this id. Unlike removeCurve it doesn't repaint, so the
// caller must do that once its curves are set.
void CurveEditor::setCurve(int id, const Curve& curve)
{
    const juce::ScopedLock lock(curveLock);
    curves.set(id, curve);
}

void CurveEditor::removeCurve(int id)
{
    // Carries the answer out of the locked block, so that repaint is called with the lock released
    // and only when a curve really went.
    bool removed = false;
    {
        const juce::ScopedLock lock(curveLock);
        removed = curves.contains(id);
        curves.remove(id);
    }
    if (removed)
        repaint();
}

bool CurveEditor::hasCurve(int id) const
{
    const juce::ScopedLock lock(curveLock);
    return curves.contains(id);
}

// Returns a copy, so changes need a setCurve to take effect. An unknown id gives a default Curve,
// which has no points and therefore draws nothing.
Curve CurveEditor::getCurve(int id) const
{
    const juce::ScopedLock lock(curveLock);
    return curves.contains(id) ? curves[id] : Curve();
}

// Stores a copy and neither locks nor repaints. The mouse handlers call repaint themselves after
// storing; other callers have to do the same.
void CurveEditor::setPoint(int id, const CurvePoint& point)
{
    points.set(id, point);
}

// An unknown id gives a default CurvePoint. mouseDown relies on this when the press hits no handle
// and the id is -1.
CurvePoint CurveEditor::getPoint(int id) const
{
    return points.contains(id) ? points[id] : CurvePoint();
}

void CurveEditor::removePoint(int id)
{
    points.remove(id);
}

// Clears the selected flag of the handles but leaves selectedPoint alone: the flag marks members
// of a selection, while selectedPoint is the one handle that a drag moves.
void CurveEditor::clearSelection()
{
    for (const int id : getPointIds())
    {
        auto point = points[id];
        point.selected = false;
        points.set(id, point);
    }
}

// During a handle drag nobody is asked for text, so the drag readout shows what was last stored
// here, for example by a listener in pointMoved. Doesn't repaint.
void CurveEditor::setReadoutText(const juce::String& text)
{
    readoutText = text;
}

void CurveEditor::setGridLines(const std::vector<float>& horizontal, const std::vector<float>& vertical)
{
    horizontalGridLines = horizontal;
    verticalGridLines = vertical;
}

// An axis takes precedence over the lines from setGridLines, separately for each direction; null
// goes back to them. The first axis places the vertical lines. The ticks are fetched at each
// paint, so the axes must still exist then.
void CurveEditor::setGridAxes(Axis* vertical, Axis* horizontal)
{
    verticalGridAxis = vertical;
    horizontalGridAxis = horizontal;
}

void CurveEditor::setMargins(float x, float y)
{
    marginX = x;
    marginY = y;
}

// A snapshot of the ids, so that callers can store or remove handles while looping without
// disturbing a map iterator.
std::vector<int> CurveEditor::getPointIds() const
{
    std::vector<int> ids;
    for (juce::HashMap<int, CurvePoint>::Iterator i(points); i.next();)
        ids.push_back(i.getKey());
    return ids;
}

// The plotting area starts one pixel in from the left and top edges (plus the margins) and ends on
// the last pixel, so that positions 0 and 1 land on the frame's inside.

float CurveEditor::toPixelX(float x) const
{
    // With width 320 and no margin the extent is 319, so x 0 lands on 1 and x 1 on 320. Clamping
    // to -2..2 lets outlying points be drawn off screen while keeping infinities and NaN out of
    // the path.
    const auto extent = static_cast<float>(getWidth()) - 1.0f - 2.0f * marginX;
    return extent * clampPosition(x, -2.0f, 2.0f) + 1.0f + marginX;
}

float CurveEditor::toPixelY(float y) const
{
    // Flips the axis, as pixels run downwards: with height 200 and no margin, y 1 lands on 1, y
    // 0.5 on 100.5 and y 0 on 200.
    const auto extent = static_cast<float>(getHeight()) - 1.0f - 2.0f * marginY;
    return extent * (1.0f - clampPosition(y, -2.0f, 2.0f)) + 1.0f + marginY;
}

float CurveEditor::toNormalisedX(float pixelX) const
{
    const auto extent = static_cast<float>(getWidth()) - 1.0f - 2.0f * marginX;
    // A component that is too small, or eaten up by its margins, has no plotting area; returning 0
    // avoids dividing by zero or by a negative extent.
    if (!(extent > 0.0f))
        return 0.0f;
    // The inverse of toPixelX, but limited to 0..1: a handle dragged past the edge stops there.
    // With width 320 and no margin, pixel 160.5 gives 159.5 / 319 = 0.5.
    return clampPosition((pixelX - 1.0f - marginX) / extent, 0.0f, 1.0f);
}

float CurveEditor::toNormalisedY(float pixelY) const
{
    const auto extent = static_cast<float>(getHeight()) - 1.0f - 2.0f * marginY;
    if (!(extent > 0.0f))
        return 0.0f;
    return clampPosition(1.0f - (pixelY - 1.0f - marginY) / extent, 0.0f, 1.0f);
}

juce::Point<float> CurveEditor::toNormalised(juce::Point<float> pixel) const
{
    return {toNormalisedX(pixel.x), toNormalisedY(pixel.y)};
}

int CurveEditor::findPointAt(juce::Point<int> pixel) const
{
    // The handle whose hit square holds the pixel and whose centre is nearest (in whole pixels);
    // on a tie the first in map order.
    int best = -1;
    int bestDistance = 0;
    for (juce::HashMap<int, CurvePoint>::Iterator i(points); i.next();)
    {
        const auto& point = i.getValue();
        const int s = getHitHalfWidth(point);
        const auto px = static_cast<int>(toPixelX(point.x));
        const auto py = static_cast<int>(toPixelY(point.y));
        // The square includes its left and top edges but not its right and bottom ones: size 8 at
        // pixel 100 is hit from 92 to 107.
        if (pixel.x < px - s || pixel.x >= px + s || pixel.y < py - s || pixel.y >= py + s)
            continue;
        // Truncated, so near misses tie: offsets (3, 4) and (3, 5) both count as 5, and the handle
        // met first wins.
        const auto distance = static_cast<int>(std::hypot(pixel.x - px, pixel.y - py));
        if (best < 0 || distance < bestDistance)
        {
            best = i.getKey();
            bestDistance = distance;
        }
    }
    return best;
}

// Makes a handle the current one, or none for -1. selectedPoint is set before anyone is told, so
// callbacks already see the new value.
void CurveEditor::setCurrentPoint(int id)
{
    selectedPoint = id;
    selectPoint(id);
    notifyListeners([this, id](Listener& listener) { listener.pointSelected(this, id); });
}

void CurveEditor::mouseDown(const juce::MouseEvent& event)
{
    const int hit = findPointAt(event.getPosition());
    if (hit != selectedPoint)
    {
        // A press on an unselected but selectable handle without Ctrl or Shift starts a new
        // selection, so the old one is dropped. Pressing a handle that is already selected keeps
        // the group.
        const auto hitPoint = getPoint(hit);
        if (!hitPoint.selected && hitPoint.selectable && !event.mods.isCtrlDown() &&
            !event.mods.isShiftDown() && rubberBandEnabled)
            clearSelection();
        setCurrentPoint(hit);
    }

    if (selectedPoint < 0)
    {
        // Without a rubber band the drag mode stays 0, so dragging over the background does
        // nothing; mouseUp still reports the click.
        if (!rubberBandEnabled)
            return;
        // Drag modes: 0 idle, 1 handle pressed but not yet moved far enough, 2 handle being
        // dragged, 3 rubber band.
        dragMode = 3;
        setCurrentPoint(-1);
        clearSelection();
        rubberBandStart = event.getPosition();
        rubberBand = {rubberBandStart.x, rubberBandStart.y, 0, 0};
    }
    else
    {
        dragMode = 1;
        const int id = selectedPoint;
        // Both rounds of callbacks work on this copy, and setPoint stores it afterwards. A
        // listener must therefore change the reference it is given; its own setPoint for the same
        // id would be overwritten.
        auto point = getPoint(id);
        point.selected = point.selectable && rubberBandEnabled;
        notifyListeners([this, id, &point](Listener& listener) { listener.dragStarted(this, id, point); });
        notifyListeners([this, id, &point](Listener& listener) { listener.pointMoved(this, id, point); });
        setPoint(id, point);
    }
    setMouseCursor(juce::MouseCursor::NormalCursor);
    // Takes down the Alt crosshair. If a handle was pressed, the coming paint turns the readout on
    // again in its drag form.
    crosshairVisible = false;
    readoutVisible = false;
    repaint();
}

void CurveEditor::mouseDrag(const juce::MouseEvent& event)
{
    // A distance of 3 still counts as a click, 4 starts the drag. This event then falls through to
    // the next block and moves the handle at once; moving back within the threshold doesn't end
    // the drag.
    if (dragMode == 1 && selectedPoint >= 0 && event.getDistanceFromDragStart() > dragThreshold)
        dragMode = 2;

    if (dragMode == 2 && selectedPoint >= 0)
    {
        // Alt keeps x (vertical moves only), Alt+Shift keeps y (horizontal moves only).
        const int id = selectedPoint;
        // The coordinate that isn't updated keeps its stored value. The other follows the mouse
        // itself, so the handle's centre jumps to the pointer, wherever in the handle it was
        // grabbed.
        auto point = getPoint(id);
        const bool alt = event.mods.isAltDown();
        const bool shift = event.mods.isShiftDown();
        if (!(alt && !shift))
            point.x = toNormalisedX(event.position.x);
        if (!(alt && shift))
            point.y = toNormalisedY(event.position.y);
        // The editor's own hook sees the new position first, then the listeners, and only the
        // result is stored, so either can snap or limit the move.
        pointMoved(id, point);
        notifyListeners([this, id, &point](Listener& listener) { listener.pointMoved(this, id, point); });
        setPoint(id, point);
        repaint();
    }
    else if (dragMode == 3)
    {
        const auto position = event.getPosition();
        // Taken from the smaller corner with absolute sizes, so that the band can be pulled in any
        // direction: from (100, 80) to (60, 120) it starts at (60, 80) and is 40 by 40.
        rubberBand = {std::min(rubberBandStart.x, position.x), std::min(rubberBandStart.y, position.y),
                      std::abs(position.x - rubberBandStart.x), std::abs(position.y - rubberBandStart.y)};
        for (const int id : getPointIds())
        {
            // The ids are a snapshot, and setCurrentPoint below runs callbacks that may remove
            // handles, so each id is checked again; otherwise a removed handle would be stored
            // back.
            if (!points.contains(id))
                continue;
            auto point = points[id];
            const juce::Point<int> pixel(juce::roundToInt(toPixelX(point.x)),
                                         juce::roundToInt(toPixelY(point.y)));
            if (rubberBand.contains(pixel))
            {
                point.selected = point.selectable;
                // The first handle caught becomes the current one; after that selectedPoint is no
                // longer negative and later ones only join the selection.
                if (selectedPoint < 0)
                    setCurrentPoint(id);
            }
            else
            {
                // The selection is worked out afresh on each move, so a handle drops out when the
                // band shrinks away from it.
                point.selected = false;
            }
            setPoint(id, point);
        }
        repaint();
    }
}

void CurveEditor::mouseUp(const juce::MouseEvent& event)
{
    readoutVisible = false;
    // No current handle means a click on the background, reported in normalised coordinates.
    if (selectedPoint < 0)
    {
        const auto position = toNormalised(event.position);
        backgroundClicked(position, event.mods);
        notifyListeners([this, &position, &event](Listener& listener)
                        { listener.backgroundClicked(this, position, event.mods); });
    }
    else
    {
        // Sent even when the handle never moved, because dragStarted already went out with the
        // press. dragMode is reset only after the listeners have returned.
        notifyListeners([this](Listener& listener) { listener.dragEnded(this); });
        repaint();
    }
    if (dragMode != 0)
    {
        dragMode = 0;
        repaint();
    }
}

void CurveEditor::mouseDoubleClick(const juce::MouseEvent& event)
{
    // Further quick clicks raise the count to 3 and more; dropping them makes a double-click act
    // once.
    if (event.getNumberOfClicks() > 2)
        return;
    if (selectedPoint < 0)
    {
        const auto position = toNormalised(event.position);
        backgroundDoubleClicked(position);
        notifyListeners([this, &position](Listener& listener)
                        { listener.backgroundDoubleClicked(this, position); });
    }
    else
    {
        // The current handle was set by the press of this click, so no new hit test is needed. The
        // copy is not stored afterwards: a callback that wants to change the handle must call
        // setPoint.
        const int id = selectedPoint;
        const auto point = getPoint(id);
        pointDoubleClicked(id, point);
        notifyListeners([this, id, &point](Listener& listener)
                        { listener.pointDoubleClicked(this, id, point); });
    }
}

void CurveEditor::mouseMove(const juce::MouseEvent& event)
{
    // Hover and crosshair belong to the idle state; while a drag mode is set both are left as they
    // are.
    if (dragMode == 0)
    {
        const int hover = findPointAt(event.getPosition());
        if (hover != hoverPoint)
        {
            hoverPoint = hover;
            repaint();
        }
        updateReadout(event.mods.isAltDown(), event.getPosition());
    }
    if (readoutVisible)
        repaint();
}

void CurveEditor::mouseExit(const juce::MouseEvent&)
{
    // The mouse has left: no handle lies under it any more.
    hoverPoint = -1;
    dragMode = 0;
    readoutVisible = false;
    repaint();
}

// Shows or hides the crosshair as soon as Alt changes, without waiting for a mouse move. There is
// no mouse event here, so the position is asked for. During a drag the crosshair stays off.
void CurveEditor::modifierKeysChanged(const juce::ModifierKeys& mods)
{
    updateReadout(mods.isAltDown() && dragMode == 0, getMouseXYRelative());
}

// Switches the crosshair form of the readout. crosshairVisible tells paintReadout which layout to
// use, as the drag readout shares readoutVisible, the text and the position.
void CurveEditor::updateReadout(bool show, juce::Point<int> position)
{
    if (!show || !readoutEnabled)
    {
        setMouseCursor(juce::MouseCursor::NormalCursor);
        crosshairVisible = false;
        readoutVisible = false;
        repaint();
        return;
    }

    // The focus keeps modifier changes arriving while the readout shows (only a showing component
    // can take it).
    if (isShowing())
        grabKeyboardFocus();
    crosshairVisible = true;
    readoutVisible = true;
    setMouseCursor(juce::MouseCursor::NoCursor);
    readoutPosition = position.toFloat();
    const auto normalised = toNormalised(readoutPosition);
    // The listeners all write the same string, so the last one called decides. The editor's own
    // getReadoutText fills in only if that leaves it empty.
    notifyListeners([this, &normalised](Listener& listener)
                    { listener.getReadoutText(this, normalised, readoutText); });
    if (readoutText.isEmpty())
        getReadoutText(normalised, readoutText);
    repaint();
}

void CurveEditor::paint(juce::Graphics& g)
{
    g.fillAll(findDisplayColour(*this, backgroundColourId, defaultBackground));
    paintGrid(g);

    if (dragMode == 3)
    {
        g.setColour(juce::Colours::white.withAlpha(static_cast<juce::uint8>(0x1a)));
        g.fillRect(rubberBand);
        g.setColour(juce::Colours::white.withAlpha(static_cast<juce::uint8>(0x4c)));
        g.drawRect(rubberBand, 1);
    }

    // Guides run across the whole component, margins included, and are drawn before the curves so
    // that these lie on top. guides is a bit mask: a handle can have both.
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    for (juce::HashMap<int, CurvePoint>::Iterator i(points); i.next();)
    {
        const auto& point = i.getValue();
        g.setColour(point.colour);
        if ((point.guides & CurvePoint::horizontalGuide) != 0)
            g.drawLine(0.0f, toPixelY(point.y), width, toPixelY(point.y), 1.0f);
        if ((point.guides & CurvePoint::verticalGuide) != 0)
            g.drawLine(toPixelX(point.x), 0.0f, toPixelX(point.x), height, 1.0f);
    }

    paintCurves(g);
    // Must come before the readoutVisible test, since paintMarkers sets that flag and the position
    // while a handle is held.
    paintMarkers(g);
    if (readoutVisible)
        paintReadout(g);

    g.setColour(findDisplayColour(*this, frameColourId, defaultFrame));
    g.drawRect(getLocalBounds(), 1);
    paintInnerShadow(g);
}

void CurveEditor::paintGrid(juce::Graphics& g)
{
    const auto vertical =
        verticalGridAxis != nullptr ? verticalGridAxis->getTickPositions() : verticalGridLines;
    const auto horizontal =
        horizontalGridAxis != nullptr ? horizontalGridAxis->getTickPositions() : horizontalGridLines;
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    g.setColour(findDisplayColour(*this, gridColourId, defaultGrid));
    for (const float x : vertical)
        g.drawLine(toPixelX(x), 0.0f, toPixelX(x), height, 0.5f);
    for (const float y : horizontal)
        g.drawLine(0.0f, toPixelY(y), width, toPixelY(y), 0.5f);
}

void CurveEditor::paintCurves(juce::Graphics& g)
{
    // The first and last points only set the heights at the two edges.
    const auto width = static_cast<float>(getWidth());
    // Held for the whole loop, which uses references into the map: a setCurve from another thread
    // waits until the painting is done.
    const juce::ScopedLock lock(curveLock);
    for (juce::HashMap<int, Curve>::Iterator i(curves); i.next();)
    {
        const auto& curve = i.getValue();
        const auto& curvePoints = curve.points;
        const int count = curvePoints.size();
        if (count < 2)
            continue;

        juce::Path line;
        // Starts and ends at the component's edges, whatever the x of the first and last points.
        // With two points the loop below is skipped and a single straight line remains.
        line.startNewSubPath(0.0f, toPixelY(curvePoints.getReference(0).y));
        for (int p = 1; p < count - 1; ++p)
            line.lineTo(toPixelX(curvePoints.getReference(p).x), toPixelY(curvePoints.getReference(p).y));
        line.lineTo(width, toPixelY(curvePoints.getReference(count - 1).y));

        if (curve.lineColour.getAlpha() != 0)
        {
            g.setColour(curve.lineColour);
            g.strokePath(line, juce::PathStrokeType(curve.lineThickness, juce::PathStrokeType::mitered,
                                                    juce::PathStrokeType::butt));
        }
        if (curve.fillColour.getAlpha() != 0)
        {
            // The margin is added outwards: a baseline of 0 reaches the bottom edge, 1 the top edge.
            const float base = toPixelY(curve.fillBaseline) - (2.0f * curve.fillBaseline - 1.0f) * marginY;
            // Closes the outline down the right edge and back along the baseline. With height 200
            // and marginY 10, baseline 0 gives 190 + 10 = 200 and baseline 1 gives 11 - 10 = 1; at
            // 0.5 the margin has no effect.
            juce::Path area(line);
            area.lineTo(width, base);
            area.lineTo(0.0f, base);
            area.closeSubPath();
            g.setColour(curve.fillColour);
            g.fillPath(area);
        }
    }
}

void CurveEditor::paintMarkers(juce::Graphics& g)
{
    const auto markerTextColour = findDisplayColour(*this, markerColourId, defaultMarker);
    for (juce::HashMap<int, CurvePoint>::Iterator i(points); i.next();)
    {
        const int id = i.getKey();
        const auto& point = i.getValue();
        const float px = toPixelX(point.x);
        const float py = toPixelY(point.y);
        const float size = getHandleSize(point);
        // Scaled about the origin first and moved second; the other way round the position would
        // be multiplied by the size too.
        const auto transform = juce::AffineTransform::scale(size).translated(px, py);
        const auto marker = point.createMarkerPath();
        // Stroked before the fill, which covers the inner half of the line: with an opaque handle
        // colour a white rim of about 1.25 pixels stays visible.
        if (point.selected)
        {
            g.setColour(juce::Colours::white);
            g.strokePath(marker, juce::PathStrokeType(2.5f), transform);
        }
        g.setColour(id == hoverPoint ? lightened(point.colour) : point.colour);
        g.fillPath(marker, transform);

        if (point.label.isNotEmpty())
        {
            g.setColour(markerTextColour);
            g.setFont(juce::Font(size));
            g.drawText(point.label, juce::Rectangle<float>(px - size / 2.0f, py - size / 2.0f, size, size),
                       juce::Justification::centred, false);
        }

        // While a button is held the current handle carries the drag readout: below it in the upper
        // half, above it in the lower half.
        if (dragMode != 0 && id == selectedPoint)
        {
            // Set on each paint, so the readout follows the handle even after a modifier change
            // has hidden it. With size 8, a handle at pixel 50 in the upper half puts it at 50 +
            // 16 + 8 = 74, one at 150 in the lower half at 134.
            readoutVisible = true;
            readoutPosition = {px, point.y > 0.5f ? py + 2.0f * size + 8.0f : py - 2.0f * size};
        }
    }
}

void CurveEditor::paintReadout(juce::Graphics& g)
{
    if (readoutText.isEmpty())
        return;

    const juce::Font font(readoutFontHeight);
    const int width = getWidth();
    const int textWidth = static_cast<int>(std::ceil(font.getStringWidthFloat(readoutText))) + 2;
    const int textHeight = static_cast<int>(readoutFontHeight);
    const auto x0 = static_cast<int>(readoutPosition.x);
    juce::Rectangle<int> box;
    if (crosshairVisible)
    {
        // The box sits at the top, to the right of the vertical line if the text fits, otherwise
        // to its left. With width 320 and text 60 wide, x 250 gives a box at 251 and x 270 one at
        // 210.
        box = {static_cast<float>(width) > static_cast<float>(textWidth) + readoutPosition.x ? x0 + 1
                                                                                             : x0 - textWidth,
               1, textWidth, textHeight};
        g.setColour(juce::Colour(0xff808080));
        g.fillRect(0, static_cast<int>(readoutPosition.y), width, 1);
        g.fillRect(x0, 0, 1, getHeight());
        g.fillRect(box);
    }
    else
    {
        // Centred on the anchor, kept inside the right and then the left edge.
        box = {x0 - textWidth / 2, static_cast<int>(readoutPosition.y - 6.5f), textWidth, textHeight};
        // The left edge is checked last so that it wins when the text is wider than the component:
        // width 100 and text 120 give -20, then 0, and the start of the text stays readable.
        if (box.getRight() > width)
            box.setX(width - textWidth);
        if (box.getX() < 0)
            box.setX(0);
        g.setColour(juce::Colours::white.withAlpha(static_cast<juce::uint8>(128)));
        g.fillRect(box);
    }
    g.setColour(juce::Colours::black);
    g.setFont(font);
    g.drawText(readoutText, box, juce::Justification::topLeft, false);
}

void CurveEditor::paintInnerShadow(juce::Graphics& g)
{
    // The shadow colour comes from the theme, so under any other look-and-feel, or with a
    // transparent colour, nothing is drawn.
    auto* theme = dynamic_cast<BaseTheme*>(&getLookAndFeel());
    if (theme == nullptr)
        return;
    const auto shadow = theme->getInnerShadowColour();
    if (shadow.getAlpha() == 0)
        return;
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    // Fades from the top edge to nothing over 6 pixels, the height of the strip filled below; the
    // second gradient does the same from the left edge.
    g.setGradientFill(
        juce::ColourGradient(shadow, 0.0f, 0.0f, juce::Colours::transparentBlack, 0.0f, 6.0f, false));
    g.fillRect(0.0f, 0.0f, width, 6.0f);
    g.setGradientFill(
        juce::ColourGradient(shadow, 0.0f, 0.0f, juce::Colours::transparentBlack, 6.0f, 0.0f, false));
    g.fillRect(0.0f, 0.0f, 6.0f, height);
}
