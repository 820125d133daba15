#pragma once

#include "engine/core/BaseValueMapping.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <list>
#include <memory>
#include <vector>

/** How an axis generates its ticks. */
enum class AxisTickMode
{
    linear = 0,  ///< numbers at steps of 1, 2 or 5 × 10^n, found in the mapped space
    decibel = 1, ///< decibel labels on a linear amplitude range, "-∞" at amplitude 0
    custom = 2   ///< the owner's labels, thinned where they would overlap
};

/** Labels one edge of a plot: a value range laid out through a value mapping, short tick lines with
    their labels and a title. Tick positions run from 0 to 1 along the axis and are placed between
    two end margins. Optionally interactive: dragging zooms or pans the range.

    Message thread only; rebuilding the ticks (every setter, resized) allocates.
    @see velk::BaseValueMapping, CurveEditor */
class Axis : public juce::Component
{
public:
    enum ColourIds
    {
        tickColourId = 0x2001100, ///< tick lines
        textColourId = 0x2001101  ///< labels and title
    };

    /** The edge of the plot an axis labels: left and right axes are vertical, with position 0 at
        the bottom. */
    enum Side
    {
        leftSide = 0,
        topSide = 1,
        rightSide = 2,
        bottomSide = 3
    };

    struct Range
    {
        double min = 0.0;
        double max = 0.0;
    };

    struct Tick
    {
        juce::String label;
        float position = 0.0f; ///< 0 to 1 along the axis
    };

    using TickList = std::list<Tick>;

    /** Hears of mouse zooms and pans and of double clicks (interactive axes only). */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void rangeChanged(Range newRange) { juce::ignoreUnused(newRange); }
        virtual void doubleClicked() {}
    };

    Axis();
    ~Axis() override;

    /** Each setter rebuilds the ticks and repaints, except where it says otherwise. */
    void setRange(Range newRange);
    void setValueMapping(std::shared_ptr<velk::BaseValueMapping> newMapping);
    /** One of Side; other values are ignored. */
    void setSide(int newSide);
    void setEndMargin(int newEndMargin);
    void setTickMode(AxisTickMode newMode);
    /** Switches to AxisTickMode::custom with these labels. */
    void setCustomTicks(const TickList& newTicks);
    /** Stores the title and repaints; the ticks stay. */
    void setTitle(const juce::String& newTitle);
    /** Enables zooming and panning with the mouse, which the axis then catches. */
    void setInteractive(bool shouldBeInteractive);
    /** The values zooming and panning may not leave; an empty range (min >= max) sets no limits. */
    void setRangeLimits(Range newLimits);

    /** Listeners are not owned; a listener must be removed before it is deleted. */
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    Range getRange() const { return range; }
    int getSide() const { return side; }
    AxisTickMode getTickMode() const { return tickMode; }
    const TickList& getTicks() const { return ticks; }
    /** The positions of the current ticks, in list order (where displays draw grid lines). */
    std::vector<float> getTickPositions() const;

    /** Rebuilds the ticks for the tick mode. */
    void updateTicks();

    /** A tick label: with the decimals that the step needs, or the nearest integer (halves away
        from zero) for steps of 1 and more. */
    static juce::String formatTickLabel(double value, double step);

    // juce::Component
    void paint(juce::Graphics& g) override;
    void resized() override;
    bool hitTest(int x, int y) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    juce::MouseCursor getMouseCursor() override;

private:
    bool isVertical() const { return side == leftSide || side == rightSide; }
    bool hasArea() const { return getWidth() > 0 && getHeight() > 0; }
    const velk::BaseValueMapping& getMapping();

    void buildLinearTicks();
    void buildDecibelTicks();
    void buildCustomTicks();

    double getMinimumSpacing(float widestLabel) const;
    double getMappedSpan(double value, double delta, double f0, double f1) const;
    double findTickStep(double value, double minimumSpacing, double f0, double f1) const;
    float toPixel(float position) const;
    int getHitZone(juce::Point<int> point) const;
    template <typename Callback>
    void notifyListeners(Callback&& callback);

    std::list<Listener*> listeners;
    AxisTickMode tickMode = AxisTickMode::linear;
    int side = leftSide;
    Range range{0.0, 100.0};
    TickList ticks;
    TickList customTicks;
    int endMargin = 17;
    int fontHeight = 12;
    juce::String title;
    std::shared_ptr<velk::BaseValueMapping> valueMapping;
    juce::Font font{12.0f};
    int tickLength = 6;
    int labelGap = 2;
    bool interactive = false;
    int dragMode = 0; // 0 none, 1 start end, 2 far end, 3 pan
    Range dragStartRange;
    Range rangeLimits;
    double minimumSpan = 1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Axis)
};
