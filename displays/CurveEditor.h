#pragma once

#include "displays/Curve.h"
#include "displays/CurvePoint.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class Axis;

/** An interactive curve display: curves (polylines, optionally filled) and draggable handles over a
    grid, in normalised coordinates (x 0 left to 1 right, y 0 bottom to 1 top). It knows nothing of
    what the curves mean; every edit goes to its subclass through the virtual hooks and then to the
    listeners. A press on a handle makes it current; a drag of more than 3 pixels moves it (Alt keeps
    its x, Alt+Shift its y). With the rubber band, a press on empty space selects the selectable
    handles it spans; with the readout, Alt shows a crosshair and a text for the mouse position.

    The curve table has its own lock: setCurve may be called from any thread. Everything else is
    message-thread only; painting and mouse handling allocate.
    @see CurvePoint, Curve, Axis */
class CurveEditor : public juce::Component
{
public:
    enum ColourIds
    {
        backgroundColourId = 0x2001300,
        frameColourId = 0x2001301,
        gridColourId = 0x2001302,
        markerColourId = 0x2001303 ///< the text of handle labels
    };

    /** Hears of every edit. Each notification goes to the listeners from the last added to the first;
        a listener may remove itself or others during a call. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The mouse went down on a handle; the record is stored after the call. */
        virtual void dragStarted(CurveEditor* editor, int id, CurvePoint& point);
        /** The mouse went up while a handle was current. */
        virtual void dragEnded(CurveEditor* editor);
        /** A handle was pressed or moved; the record is stored after the call. */
        virtual void pointMoved(CurveEditor* editor, int id, CurvePoint& point);
        /** The current handle changed (-1: none). */
        virtual void pointSelected(CurveEditor* editor, int id);
        virtual void pointDoubleClicked(CurveEditor* editor, int id, const CurvePoint& point);
        /** At a normalised position. */
        virtual void backgroundDoubleClicked(CurveEditor* editor, const juce::Point<float>& position);
        /** Released at a normalised position with no handle current. */
        virtual void backgroundClicked(CurveEditor* editor, const juce::Point<float>& position,
                                       const juce::ModifierKeys& mods);
        /** The Alt readout's text for a normalised position; by default none. */
        virtual void getReadoutText(CurveEditor* editor, const juce::Point<float>& position,
                                    juce::String& text);
    };

    CurveEditor();
    ~CurveEditor() override;

    /** Ignores null and listeners already added. Listeners are not owned. */
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    /** Inserts or replaces a curve; no repaint. Any thread. */
    void setCurve(int id, const Curve& curve);
    /** Repaints when there was such a curve. */
    void removeCurve(int id);
    /** Whether there is a curve of that id. Any thread. */
    bool hasCurve(int id) const;
    /** A copy of the curve, or the default curve when there is none. Any thread; allocates. */
    Curve getCurve(int id) const;

    /** Inserts or replaces a handle; no repaint. */
    void setPoint(int id, const CurvePoint& point);
    /** A copy of the handle, or the default record when there is none. */
    CurvePoint getPoint(int id) const;
    void removePoint(int id);
    /** Takes every handle out of the group selection. */
    void clearSelection();
    /** The id of the handle under a pixel, or -1. */
    int findPointAt(juce::Point<int> pixel) const;
    /** The current (pressed or last selected) handle, or -1. */
    int getSelectedPoint() const { return selectedPoint; }
    /** 0 idle, 1 pressed on a handle, 2 dragging a handle, 3 drawing the rubber band. */
    int getDragMode() const { return dragMode; }

    /** The text of the readout, such as the one shown beside a dragged handle. */
    void setReadoutText(const juce::String& text);
    const juce::String& getReadout() const { return readoutText; }
    /** Normalised y of horizontal lines and x of vertical lines; no repaint. */
    void setGridLines(const std::vector<float>& horizontal, const std::vector<float>& vertical);
    const std::vector<float>& getHorizontalGridLines() const { return horizontalGridLines; }
    const std::vector<float>& getVerticalGridLines() const { return verticalGridLines; }
    /** Axes whose tick positions replace the vertical (x) and horizontal (y) grid lines; not owned,
        null for none. */
    void setGridAxes(Axis* vertical, Axis* horizontal);
    /** Inner margins of the plotting area in pixels. */
    void setMargins(float x, float y);

    void setRubberBandEnabled(bool enabled) { rubberBandEnabled = enabled; }
    void setReadoutEnabled(bool enabled) { readoutEnabled = enabled; }

    /** Pixel and normalised coordinates; the pixel-to-normalised ones are clamped to [0, 1] and
        give 0 when the plotting area has no extent. */
    float toPixelX(float x) const;
    float toPixelY(float y) const;
    float toNormalisedX(float pixelX) const;
    float toNormalisedY(float pixelY) const;

    // juce::Component
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void modifierKeysChanged(const juce::ModifierKeys& mods) override;

protected:
    /** A handle is being dragged; called before the listeners, and the record it leaves is stored. */
    virtual void pointMoved(int id, CurvePoint& point);
    /** The current handle changed (-1: none). */
    virtual void selectPoint(int id);
    virtual void pointDoubleClicked(int id, const CurvePoint& point);
    /** At a normalised position. */
    virtual void backgroundDoubleClicked(const juce::Point<float>& position);
    /** Released at a normalised position with no handle current. */
    virtual void backgroundClicked(const juce::Point<float>& position, const juce::ModifierKeys& mods);
    /** The Alt readout's text when no listener gave one; by default none. */
    virtual void getReadoutText(const juce::Point<float>& position, juce::String& text);

    /** Shows the Alt readout (crosshair and text) at a pixel, or hides it. */
    void updateReadout(bool show, juce::Point<int> position);

    /** The ids of all handles, in map order. Allocates. */
    std::vector<int> getPointIds() const;

    bool rubberBandEnabled = false;
    bool readoutEnabled = false;

private:
    template <typename Callback>
    void notifyListeners(Callback&& callback);
    void setCurrentPoint(int id);
    juce::Point<float> toNormalised(juce::Point<float> pixel) const;

    void paintGrid(juce::Graphics& g);
    void paintCurves(juce::Graphics& g);
    void paintMarkers(juce::Graphics& g);
    void paintReadout(juce::Graphics& g);
    void paintInnerShadow(juce::Graphics& g);

    juce::Array<Listener*> listeners;
    juce::HashMap<int, Curve> curves;
    mutable juce::CriticalSection curveLock;
    float marginX = 0.0f;
    float marginY = 0.0f;
    juce::HashMap<int, CurvePoint> points;
    int selectedPoint = -1;
    int hoverPoint = -1;
    int dragMode = 0; // 0 idle, 1 pressed on a handle, 2 dragging a handle, 3 rubber band
    juce::Point<int> rubberBandStart;
    juce::Rectangle<int> rubberBand;
    juce::String readoutText;
    bool readoutVisible = false;
    juce::Point<float> readoutPosition;
    bool crosshairVisible = false;
    Axis* verticalGridAxis = nullptr;
    Axis* horizontalGridAxis = nullptr;
    std::vector<float> horizontalGridLines;
    std::vector<float> verticalGridLines;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CurveEditor)
};
