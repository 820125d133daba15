/*
 * Drives a curve editor with synthetic mouse events and checks its state, its notifications and
 * its rendered pixels. The recording editor and the recording listeners append to one shared log,
 * so a test can compare the order of calls across hooks and listeners. Expected pixels follow from
 * the editor's size: at 101 × 101, x maps to 1 + 100x and y to 101 - 100y. Themes, listeners and
 * axes are locals of a test while the editor belongs to the fixture and outlives them, so each
 * test detaches what it attached before it ends.
 */
#include "displays/CurveEditor.h"
#include "displays/Axis.h"
#include "editor/DarkTheme.h"
#include "editor/SteelTheme.h"

#include "support/ComponentSnapshot.h"
#include "support/PixelProbes.h"
#include "support/ScopedDefaultLookAndFeel.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

using Calls = std::vector<std::string>;

/** Writes every hook call into a shared log. */
class RecordingEditor : public CurveEditor
{
public:
    // Keeps a reference to the log, which must therefore outlive the editor.
    explicit RecordingEditor(Calls& callLog)
        : log(callLog)
    {
    }

    /** Rewrites a dragged record, as a subclass may: y snaps to tenths. */
    bool snapY = false;

    using CurveEditor::setReadoutEnabled;

protected:
    // Logs first and then edits the record through its reference. With snapY a y of 0.34 becomes
    // round(3.4) / 10 = 0.3, which lets a test see whether the editor stores what the hook leaves
    // behind.
    void pointMoved(int id, CurvePoint& point) override
    {
        log.push_back("editor.pointMoved " + std::to_string(id));
        if (snapY)
            point.y = std::round(point.y * 10.0f) / 10.0f;
    }
    void selectPoint(int id) override { log.push_back("editor.selectPoint " + std::to_string(id)); }
    void pointDoubleClicked(int id, const CurvePoint&) override
    {
        log.push_back("editor.pointDoubleClicked " + std::to_string(id));
    }
    void backgroundDoubleClicked(const juce::Point<float>& position) override
    {
        log.push_back("editor.backgroundDoubleClicked " + position.toString().toStdString());
    }
    void backgroundClicked(const juce::Point<float>& position, const juce::ModifierKeys&) override
    {
        log.push_back("editor.backgroundClicked " + position.toString().toStdString());
    }
    // Supplies a text without logging, so a readout request appears in the log solely through the
    // listener.
    void getReadoutText(const juce::Point<float>&, juce::String& text) override { text = "own"; }

private:
    Calls& log;
};

/** Writes every notification into a shared log under its name. */
class RecordingListener : public CurveEditor::Listener
{
public:
    RecordingListener(std::string listenerName, Calls& callLog)
        : name(std::move(listenerName))
        , log(callLog)
    {
    }

    /** Removes itself from the editor on its first pointSelected. */
    bool leaveOnSelection = false;
    juce::String readoutText;

    // Besides logging, recolours the record through its reference, so a test can check that a
    // listener's change reaches the stored point.
    void dragStarted(CurveEditor*, int id, CurvePoint& point) override
    {
        record("dragStarted " + std::to_string(id));
        point.colour = juce::Colours::red;
    }
    void dragEnded(CurveEditor*) override { record("dragEnded"); }
    void pointMoved(CurveEditor*, int id, CurvePoint&) override
    {
        record("pointMoved " + std::to_string(id));
    }
    void pointSelected(CurveEditor* editor, int id) override
    {
        record("pointSelected " + std::to_string(id));
        // Removes itself while the editor is still going through its listeners, the case in which
        // a careless loop would skip a neighbour or call a listener that has gone.
        if (leaveOnSelection)
            editor->removeListener(this);
    }
    void pointDoubleClicked(CurveEditor*, int id, const CurvePoint&) override
    {
        record("pointDoubleClicked " + std::to_string(id));
    }
    void backgroundDoubleClicked(CurveEditor*, const juce::Point<float>& position) override
    {
        record("backgroundDoubleClicked " + position.toString().toStdString());
    }
    void backgroundClicked(CurveEditor*, const juce::Point<float>& position,
                           const juce::ModifierKeys& mods) override
    {
        // The suffix shows that the modifier keys reached the listener; the editor's own hook logs
        // the position alone.
        record("backgroundClicked " + position.toString().toStdString() +
               (mods.isShiftDown() ? " shift" : ""));
    }
    void getReadoutText(CurveEditor*, const juce::Point<float>&, juce::String& text) override
    {
        record("getReadoutText");
        text = readoutText;
    }

private:
    void record(const std::string& call) { log.push_back(name + "." + call); }

    std::string name;
    Calls& log;
};

juce::Array<juce::Point<float>> polyline(std::initializer_list<juce::Point<float>> points)
{
    return juce::Array<juce::Point<float>>(points);
}

/** A handle of the given size at a normalised position. */
CurvePoint handle(float x, float y, float size = 8.0f, bool selectable = false)
{
    // The colour is fixed because the painting test compares pixels with it and with its hovered
    // shade. Handles are not selectable unless asked for, so a rubber band passes them over.
    CurvePoint point;
    point.x = x;
    point.y = y;
    point.size = size;
    point.colour = juce::Colour(0xff4682b4);
    point.selectable = selectable;
    return point;
}

/** 101 × 101 pixels: a plotting area of 100 pixels from pixel 1, so normalised 0.01 is one pixel. */
class CurveEditorTest : public ::testing::Test
{
protected:
    CurveEditorTest() { editor.setSize(101, 101); }

    // The order of these members matters: the editor refers to the log and the mouse to the
    // editor, so each is built after the one it needs and destroyed before it.
    Calls calls;
    RecordingEditor editor{calls};
    SyntheticMouse mouse{editor};
};

} // namespace

TEST_F(CurveEditorTest, ConvertsBetweenPixelsAndNormalisedPositions)
{
    // The area is 101 - 1 = 100 pixels wide and starts at pixel 1, hence 1 for x = 0 and 101 for x
    // = 1.
    EXPECT_FLOAT_EQ(editor.toPixelX(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(editor.toPixelX(1.0f), 101.0f);
    EXPECT_FLOAT_EQ(editor.toPixelY(0.0f), 101.0f) << "y grows upwards";
    EXPECT_FLOAT_EQ(editor.toPixelY(1.0f), 1.0f);
    // Both arguments end at pixel 1 + 2 × 100 = 201. Drawing may thus run past the area, while the
    // opposite conversion below stops at its edges.
    EXPECT_FLOAT_EQ(editor.toPixelX(5.0f), editor.toPixelX(2.0f)) << "drawn at most 2 beyond the area";
    EXPECT_FLOAT_EQ(editor.toNormalisedX(-50.0f), 0.0f) << "input is clamped to the area";
    // A pixel above the top edge reads as 1, not 0, because y grows upwards.
    EXPECT_FLOAT_EQ(editor.toNormalisedY(-50.0f), 1.0f);

    // Inside the area the conversions invert each other, with margins too.
    editor.setMargins(10.0f, 5.0f);
    // The round trip includes both ends, 0 and 1, where a margin counted in just one direction
    // would show first.
    for (const float v : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        EXPECT_NEAR(editor.toNormalisedX(editor.toPixelX(v)), v, 1.0e-6f);
        EXPECT_NEAR(editor.toNormalisedY(editor.toPixelY(v)), v, 1.0e-6f);
    }
    // The left margin of 10 moves the start of the area from pixel 1 to pixel 11.
    EXPECT_FLOAT_EQ(editor.toPixelX(0.0f), 11.0f);
}

TEST_F(CurveEditorTest, AnEditorWithoutAreaGivesNoNotANumber)
{
    // Widths and heights of 1 (and 0) leave no plotting area: every position reads as 0.
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{1, 50}, std::pair{50, 1}, std::pair{0, 0}})
    {
        // With a width of 1 the area is 1 - 1 = 0 pixels wide, and with 0 it is -1. Dividing by
        // such a width would give infinity, not-a-number or a mirrored position.
        editor.setSize(width, height);
        for (const float pixel : {-3.0f, 0.0f, 0.5f, 1.0f, 2.0f})
        {
            EXPECT_TRUE(std::isfinite(editor.toNormalisedX(pixel))) << width << " x " << height;
            EXPECT_TRUE(std::isfinite(editor.toNormalisedY(pixel))) << width << " x " << height;
        }

        editor.setPoint(1, handle(0.5f, 0.5f, 20.0f));
        mouse.down({editor.toPixelX(0.5f), editor.toPixelY(0.5f)});
        // The drag below must act on the handle. Without a selected handle it would leave the
        // point untouched and the check for finite values would prove nothing.
        ASSERT_EQ(editor.getSelectedPoint(), 1);
        mouse.drag({9.0f, 9.0f});
        mouse.up({9.0f, 9.0f});
        const auto moved = editor.getPoint(1);
        EXPECT_TRUE(std::isfinite(moved.x) && std::isfinite(moved.y)) << width << " x " << height;
        // Clicks on empty space put normalised positions into the log as text, so the search for
        // "nan" after the loop covers the positions passed to the hook as well.
        mouse.click({-40.0f, -40.0f});
        mouse.doubleClick({-40.0f, -40.0f});
    }
    for (const auto& call : calls)
        EXPECT_EQ(call.find("nan"), std::string::npos) << call;
}

TEST_F(CurveEditorTest, FindsTheNearestHandleAndTheFirstInMapOrderOnATie)
{
    // A handle of size 6 at pixel (51, 51) is hit from 45 to 56 inclusive.
    editor.setPoint(1, handle(0.5f, 0.5f, 6.0f));
    struct Row
    {
        int x, y, hit;
    };
    // The hit range reaches the handle's size to each side and leaves out the far end: 51 - 6 = 45
    // is hit and 44 is not, 51 + 6 = 57 is not and 56 is.
    for (const auto& row : {Row{51, 51, 1}, Row{45, 51, 1}, Row{44, 51, -1}, Row{56, 51, 1}, Row{57, 51, -1},
                            Row{51, 45, 1}, Row{51, 57, -1}})
        EXPECT_EQ(editor.findPointAt({row.x, row.y}), row.hit) << row.x << ", " << row.y;

    // Handles 7 and 3 both 3 whole pixels from the mouse at (51, 51): 7 at pixel (48, 51), 3 at
    // (54, 52), 3.16 pixels away. The map holds 3 before 7, whichever was set first. A handle of
    // size 0 is never hit.
    for (const bool threeFirst : {true, false})
    {
        // Handle 1 lies exactly under the mouse and would win outright. Handles 3 and 7 go too, so
        // that the second pass really inserts them in the other order; in the first pass they do
        // not exist yet and removing them must do no harm.
        editor.removePoint(1);
        editor.removePoint(3);
        editor.removePoint(7);
        // The positions fall on half pixels: 1 + 47.5 = 48.5 for the left handle, 1 + 53.5 = 54.5
        // and 101 - 48.5 = 52.5 for the right one. Float rounding therefore cannot push either
        // into a neighbouring whole pixel when the fraction is dropped.
        const auto left = handle(0.475f, 0.5f, 6.0f);
        const auto right = handle(0.535f, 0.485f, 6.0f);
        if (threeFirst)
        {
            editor.setPoint(3, right);
            editor.setPoint(7, left);
        }
        else
        {
            editor.setPoint(7, left);
            editor.setPoint(3, right);
        }
        // At pixel 52 this handle is one pixel from the mouse, nearer than both others, so a
        // search by distance alone would return it.
        editor.setPoint(5, handle(0.51f, 0.5f, 0.0f));
        EXPECT_EQ(editor.findPointAt({51, 51}), 3) << (threeFirst ? "3 set first" : "7 set first");
    }

    // A strictly nearer handle wins whatever its place.
    editor.setPoint(9, handle(0.5f, 0.5f, 6.0f));
    // Handle 9 comes last in map order but is 0 pixels away, so order decides between equal
    // distances and nothing else.
    EXPECT_EQ(editor.findPointAt({51, 51}), 9);

    // A handle whose position or size is no number is drawn at the edge and never hit.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    editor.setPoint(11, handle(nan, nan, 6.0f));
    editor.setPoint(12, handle(0.2f, 0.2f, nan));
    editor.setPoint(13, handle(0.8f, 0.8f, 1.0e30f));
    // These checks exclude one id instead of expecting -1, because handle 13 is large enough to be
    // hit at each of these pixels.
    for (const auto pixel : {juce::Point<int>{0, 0}, juce::Point<int>{-100, 201}, juce::Point<int>{21, 81}})
        EXPECT_NE(editor.findPointAt(pixel), 11) << pixel.toString();
    // The pixel is the exact centre of handle 12: 1 + 20 = 21 and 101 - 20 = 81. Its size alone
    // keeps it from being hit.
    EXPECT_NE(editor.findPointAt({21, 81}), 12);
    EXPECT_EQ(editor.findPointAt({90, 10}), 13) << "a huge handle is hit everywhere";
    // Painting has to cope with the same three records; the check asks for a valid image and
    // nothing about its contents.
    EXPECT_TRUE(renderSnapshot(editor, "curve-editor-odd-handles").isValid());
}

TEST_F(CurveEditorTest, DragsAHandleOnlyPastThreePixelsAndFreezesAnAxisWithAlt)
{
    struct Row
    {
        const char* what;
        // The offset in pixels from the press at the handle's centre. A positive dy points down
        // and so lowers y.
        float dx, dy;
        juce::ModifierKeys mods;
        // The expected position. The distance is rounded to whole pixels and must exceed 3, after
        // which the full offset counts with nothing taken off for the threshold: (3, 2) is 3.6
        // pixels, rounds to 4 and gives 0.5 + 0.03 = 0.53 and 0.5 - 0.02 = 0.48.
        float x, y;
    };
    const Row rows[] = {
        {"3 pixels right", 3.0f, 0.0f, {}, 0.5f, 0.5f},
        {"3 pixels down", 0.0f, 3.0f, {}, 0.5f, 0.5f},
        {"2.83 pixels rounds to 3", 2.0f, 2.0f, {}, 0.5f, 0.5f},
        {"4 pixels right", 4.0f, 0.0f, {}, 0.54f, 0.5f},
        {"3.6 pixels rounds to 4", 3.0f, 2.0f, {}, 0.53f, 0.48f},
        {"Alt keeps x", 10.0f, 10.0f, SyntheticMouse::alt(), 0.5f, 0.4f},
        {"Alt+Shift keeps y", 10.0f, 10.0f, SyntheticMouse::altShift(), 0.6f, 0.5f},
        {"Shift alone changes nothing", 10.0f, 10.0f, SyntheticMouse::shift(), 0.6f, 0.4f},
        {"Ctrl changes nothing", 10.0f, 10.0f, SyntheticMouse::ctrl(), 0.6f, 0.4f},
        {"beyond the area", 200.0f, -200.0f, {}, 1.0f, 1.0f},
    };
    for (const auto& row : rows)
    {
        // Puts the handle back in the middle, since the row before may have moved it away from the
        // pixel that is pressed next.
        editor.setPoint(1, handle(0.5f, 0.5f));
        mouse.down({51.0f, 51.0f}, row.mods);
        mouse.drag({51.0f + row.dx, 51.0f + row.dy}, row.mods);
        // Read while the button is still down, so the stored position follows the drag and does
        // not wait for the release.
        const auto point = editor.getPoint(1);
        EXPECT_NEAR(point.x, row.x, 1.0e-5f) << row.what;
        EXPECT_NEAR(point.y, row.y, 1.0e-5f) << row.what;
        mouse.up({51.0f + row.dx, 51.0f + row.dy}, row.mods);
    }

    // Once the drag has started the handle follows the mouse back inside the 3 pixels.
    editor.setPoint(1, handle(0.5f, 0.5f));
    mouse.down({51.0f, 51.0f});
    mouse.drag({55.0f, 51.0f});
    // This is 2 pixels from the press, too little to start a drag, yet the handle goes to 0.5 +
    // 0.02 = 0.52.
    mouse.drag({53.0f, 51.0f});
    EXPECT_NEAR(editor.getPoint(1).x, 0.52f, 1.0e-5f);
    mouse.up({53.0f, 51.0f});

    // What the subclass leaves in the record is stored.
    editor.snapY = true;
    mouse.down({53.0f, 51.0f});
    // 16 pixels down from y = 0.5 gives 0.34, which the hook rounds to 0.3 before the record is
    // stored.
    mouse.drag({53.0f, 67.0f});
    EXPECT_FLOAT_EQ(editor.getPoint(1).y, 0.3f) << "0.34 snapped to tenths";
    mouse.up({53.0f, 67.0f});
}

TEST_F(CurveEditorTest, NotifiesTheHooksFirstAndThenTheListenersLastAddedFirst)
{
    RecordingListener first("first", calls);
    RecordingListener second("second", calls);
    editor.addListener(&first);
    editor.addListener(&second);
    // Adding a listener again must neither double its calls nor move it to the front of the order,
    // and the null pointer after it must be ignored. The exact log below would show either.
    editor.addListener(&first);
    editor.addListener(nullptr);
    editor.setPoint(4, handle(0.5f, 0.5f));

    mouse.down({51.0f, 51.0f});
    mouse.drag({61.0f, 51.0f});
    mouse.up({61.0f, 51.0f});
    // The press gives the selection, hook first, then dragStarted and a pointMoved that goes to
    // the listeners without the hook. The drag of 10 pixels brings the editor's pointMoved
    // followed by the listeners', and the release brings dragEnded.
    EXPECT_EQ(calls, (Calls{"editor.selectPoint 4", "second.pointSelected 4", "first.pointSelected 4",
                            "second.dragStarted 4", "first.dragStarted 4", "second.pointMoved 4",
                            "first.pointMoved 4", "editor.pointMoved 4", "second.pointMoved 4",
                            "first.pointMoved 4", "second.dragEnded", "first.dragEnded"}));
    EXPECT_EQ(editor.getPoint(4).colour, juce::Colours::red) << "the record a listener changed is stored";

    // The current handle stays after the release: a second press on it selects nothing anew, and
    // its double click goes to the hook and then the listeners.
    calls.clear();
    // The drag moved the handle from pixel 51 to 61, so it is pressed at its new place.
    mouse.down({61.0f, 51.0f});
    mouse.doubleClick({61.0f, 51.0f});
    mouse.up({61.0f, 51.0f});
    EXPECT_EQ(calls,
              (Calls{"second.dragStarted 4", "first.dragStarted 4", "second.pointMoved 4",
                     "first.pointMoved 4", "editor.pointDoubleClicked 4", "second.pointDoubleClicked 4",
                     "first.pointDoubleClicked 4", "second.dragEnded", "first.dragEnded"}));

    // Empty space: the current handle becomes none; click and double click report the normalised
    // position; a triple click reports nothing.
    calls.clear();
    mouse.down({11.0f, 91.0f});
    // The release lies elsewhere than the press on purpose. The log holds 0.2, 0.2, from (21 - 1)
    // / 100 and (101 - 81) / 100, and not the 0.1, 0.1 of the press, so position and modifiers are
    // those of the release.
    mouse.up({21.0f, 81.0f}, SyntheticMouse::shift());
    mouse.doubleClick({21.0f, 81.0f});
    mouse.doubleClick({21.0f, 81.0f}, 3);
    EXPECT_EQ(calls,
              (Calls{"editor.selectPoint -1", "second.pointSelected -1", "first.pointSelected -1",
                     "editor.backgroundClicked 0.2, 0.2", "second.backgroundClicked 0.2, 0.2 shift",
                     "first.backgroundClicked 0.2, 0.2 shift", "editor.backgroundDoubleClicked 0.2, 0.2",
                     "second.backgroundDoubleClicked 0.2, 0.2", "first.backgroundDoubleClicked 0.2, 0.2"}));

    // A listener that removes itself during its call: the others are still called, it is not
    // called again.
    calls.clear();
    second.leaveOnSelection = true;
    // Handle 4 has to be selected anew for pointSelected to be sent; the background press above
    // made the current handle none. The click at (1, 1) then sends pointSelected with -1, which
    // the removed listener must not receive.
    mouse.click({61.0f, 51.0f});
    mouse.click({1.0f, 1.0f});
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "second.pointSelected 4"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "first.pointSelected 4"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "second.pointSelected -1"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "first.pointSelected -1"), 1);
    // The second listener has already removed itself, so one removal is enough before both go out
    // of scope.
    editor.removeListener(&first);
}

TEST_F(CurveEditorTest, TheRubberBandSelectsTheSelectableHandlesItSpans)
{
    editor.setRubberBandEnabled(true);
    RecordingListener listener("listener", calls);
    editor.addListener(&listener);
    editor.setPoint(1, handle(0.2f, 0.8f, 8.0f, true));  // pixel (21, 21)
    editor.setPoint(2, handle(0.4f, 0.6f, 8.0f, true));  // pixel (41, 41)
    editor.setPoint(3, handle(0.3f, 0.7f, 8.0f, false)); // pixel (31, 31), not selectable
    editor.setPoint(4, handle(0.8f, 0.2f, 8.0f, true));  // pixel (81, 81), outside the band

    // The press has to miss the handles or it would start a drag instead of a band. The nearest
    // one, at pixel 21 with size 8, begins at 13.
    mouse.down({10.0f, 10.0f});
    mouse.drag({50.0f, 50.0f});
    mouse.up({50.0f, 50.0f});
    EXPECT_TRUE(editor.getPoint(1).selected);
    EXPECT_TRUE(editor.getPoint(2).selected);
    EXPECT_FALSE(editor.getPoint(3).selected) << "not selectable";
    EXPECT_FALSE(editor.getPoint(4).selected);
    EXPECT_EQ(editor.getSelectedPoint(), 1) << "the first spanned handle in map order becomes current";
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "listener.dragEnded"), 1);
    // The release at (50, 50) would read as 49 / 100 and 51 / 100. A band that caught handles ends
    // with dragEnded and no background click.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "listener.backgroundClicked 0.49, 0.51"), 0);

    // Shift keeps the group while another of its handles is pressed; a plain press on a handle
    // outside it starts a new one.
    mouse.click({41.0f, 41.0f}, SyntheticMouse::shift());
    EXPECT_TRUE(editor.getPoint(1).selected && editor.getPoint(2).selected);
    // A press without Shift on a handle outside the group replaces the group: 1 and 2 lose their
    // selection and 4 gains it.
    mouse.click({81.0f, 81.0f});
    EXPECT_FALSE(editor.getPoint(1).selected || editor.getPoint(2).selected);
    EXPECT_TRUE(editor.getPoint(4).selected);

    // A band over nothing clears the group and reports the release as a background click.
    calls.clear();
    // The band spans pixels 60 to 70 across and 10 to 20 down, where no handle lies.
    mouse.down({60.0f, 10.0f});
    mouse.drag({70.0f, 20.0f});
    mouse.up({70.0f, 20.0f});
    EXPECT_FALSE(editor.getPoint(4).selected);
    EXPECT_EQ(editor.getSelectedPoint(), -1);
    // The release at (70, 20) gives 69 / 100 and (101 - 20) / 100 = 0.81. Comparing the last entry
    // shows that the click is reported after the selection has been cleared.
    EXPECT_EQ(calls.back(), "listener.backgroundClicked 0.69, 0.81");
    editor.removeListener(&listener);
}

TEST_F(CurveEditorTest, ShowsTheAltReadoutOnlyWhenEnabled)
{
    // Drawn with the dark theme: the crosshair is grey 0xff808080 over the dark background.
    DarkTheme theme;
    editor.setLookAndFeel(&theme);
    RecordingListener listener("listener", calls);
    editor.addListener(&listener);
    const juce::Colour grey(0xff808080);
    // Draws the editor afresh at each call and counts exact grey on 40 pixels of row 20, the row
    // of the mouse. The strip starts 30 pixels to the right of the mouse, clear of the vertical
    // line and the text box.
    const auto crosshairPixels = [&]
    {
        const auto image = editor.createComponentSnapshot(editor.getLocalBounds());
        return countPixelsNear(image, {60, 20, 40, 1}, grey, 0);
    };

    mouse.move({30.0f, 20.0f}, SyntheticMouse::alt());
    EXPECT_EQ(crosshairPixels(), 0) << "disabled";
    EXPECT_TRUE(calls.empty()) << "no text asked for";

    editor.setReadoutEnabled(true);
    mouse.move({30.0f, 20.0f}, SyntheticMouse::alt());
    EXPECT_EQ(crosshairPixels(), 40) << "the horizontal line";
    // One mouse move and one drawing together ask for the text exactly once.
    EXPECT_EQ(calls, (Calls{"listener.getReadoutText"}));
    const auto withText = renderSnapshot(editor, "curve-editor-readout");
    // The region begins one pixel to the right of the crosshair and ends above its horizontal
    // line, so the line itself adds nothing to the count.
    EXPECT_GT(countPixelsNear(withText, {31, 1, 20, 13}, grey, 0), 20) << "the box of the editor's own text";

    // A move without Alt is enough to take the readout away, even at the same position.
    mouse.move({30.0f, 20.0f});
    EXPECT_EQ(crosshairPixels(), 0) << "released Alt";
    editor.removeListener(&listener);
    editor.setLookAndFeel(nullptr);
}

TEST_F(CurveEditorTest, KeepsTheDragReadoutInsideTheEdges)
{
    // The readout box (white at alpha 128) is centred under a handle in the upper half, and moved
    // in at the edges.
    struct Row
    {
        const char* what;
        float x;
        int boxStart;
    };
    editor.setSize(201, 101);
    editor.setReadoutText("1000.0 Hz (B5)");
    // Measured instead of written as a number, because the width depends on the font the machine
    // provides. The box is the text width rounded up plus 2 pixels.
    const int textWidth =
        static_cast<int>(std::ceil(juce::Font(13.0f).getStringWidthFloat("1000.0 Hz (B5)"))) + 2;
    // The area is 200 pixels wide here. In the middle the box is centred on pixel 101. At 0.98 the
    // handle is at pixel 197 and the box is pushed left to end at 201; at 0.02 it is at pixel 5
    // and the box is pushed right.
    for (const auto& row :
         {Row{"middle", 0.5f, 101 - textWidth / 2}, Row{"right edge", 0.98f, 201 - textWidth},
          Row{"left edge (column 0 is the frame's)", 0.02f, 1}})
    {
        editor.setPoint(1, handle(row.x, 0.8f));
        const auto px = editor.toPixelX(row.x);
        mouse.down({px, editor.toPixelY(0.8f)});
        // Taken while the button is held: a press shows the readout even before the mouse has
        // moved.
        const auto image = renderSnapshot(editor, "curve-editor-drag-readout");
        // Handle at y 21, size 8: the box's top is 21 + 16 + 8 - 6.5, truncated: 38.
        const auto isBox = [](juce::Colour c) { return c.getBrightness() > 0.5f; };
        // Six rows below the box's top at 38, and well below the handle around row 21, so the
        // first bright pixel belongs to the box and not to the handle.
        const int boxRow = 44;
        int first = -1;
        for (int x = 0; x < image.getWidth() && first < 0; ++x)
            if (isBox(image.getPixelAt(x, boxRow)))
                first = x;
        EXPECT_EQ(first, row.boxStart) << row.what;
        mouse.up({px, editor.toPixelY(0.8f)});
        // The next row sets the handle at another place, and the scan expects a single box.
        editor.removePoint(1);
    }
}

TEST_F(CurveEditorTest, DrawsCurvesFromEdgeToEdgeAndFillsThemToTheirBaseline)
{
    const juce::Colour background(0xff232429);
    const juce::Colour line(0xffff0000);
    const juce::Colour fill(0xff00ff00);
    // Shows the curve for one snapshot and removes it again, so no drawing carries over into the
    // next check.
    const auto render = [&](const Curve& curve)
    {
        editor.setCurve(1, curve);
        const auto image = editor.createComponentSnapshot(editor.getLocalBounds());
        editor.removeCurve(1);
        return image;
    };
    DarkTheme theme;
    editor.setLookAndFeel(&theme);

    // One point draws nothing.
    const auto single = render(Curve(polyline({{0.5f, 0.5f}}), line, fill, 3.0f));
    // The region leaves out the frame at the edges. The wide tolerance of 60 also catches faint,
    // blended traces of either colour.
    EXPECT_EQ(countPixelsNear(single, {1, 1, 99, 99}, line, 60) +
                  countPixelsNear(single, {1, 1, 99, 99}, fill, 60),
              0);

    // Two points are a straight line across the whole width, whatever their x.
    const auto straight = render(Curve(polyline({{0.4f, 0.5f}, {0.6f, 0.5f}}), line, juce::Colour(), 3.0f));
    // The points lie at x 0.4 and 0.6, pixels 41 and 61, yet the line is expected at 10 and 99
    // too. Its row is 101 - 50 = 51.
    for (const int x : {10, 20, 50, 80, 99})
        EXPECT_TRUE(pixelNear(straight, x, 51, line, 10)) << x;
    EXPECT_TRUE(pixelNear(straight, 50, 70, background, 0)) << "no fill";

    // The middle points place the polyline; the fill reaches the baseline (0: the bottom, 1: the
    // top) and no line is drawn when its colour is transparent.
    Curve ramp(polyline({{0.0f, 0.2f}, {0.5f, 0.2f}, {0.5f, 0.8f}, {1.0f, 0.8f}}), juce::Colour(0x00000000),
               fill, 2.0f);
    const auto up = render(ramp);
    // The low half runs at 0.2, which is row 81: row 90 lies below the curve and row 60 above it.
    // The high half runs at 0.8, row 21, so at column 70 the same row 60 is below the curve and
    // filled.
    EXPECT_TRUE(pixelNear(up, 30, 90, fill, 0)) << "below the low half";
    EXPECT_TRUE(pixelNear(up, 30, 60, background, 0)) << "above the low half";
    EXPECT_TRUE(pixelNear(up, 70, 60, fill, 0));
    // Nothing but the baseline changes, so the two pixels at column 30 must swap: row 60 is filled
    // now and row 90 is background.
    ramp.fillBaseline = 1.0f;
    const auto down = render(ramp);
    EXPECT_TRUE(pixelNear(down, 30, 60, fill, 0)) << "above, down to the curve";
    EXPECT_TRUE(pixelNear(down, 30, 90, background, 0));
    editor.setLookAndFeel(nullptr);
}

TEST_F(CurveEditorTest, PaintsGridMarkersFrameAndTheThemesInnerShadow)
{
    DarkTheme dark;
    SteelTheme steel;
    Axis axis;
    axis.setSize(40, 224);
    // Fifths of this range are steps of 10, which lie at 0.2, 0.4, 0.6 and 0.8 when normalised.
    // None falls on 0.5, so these lines cannot be confused with the fixed grid line below.
    axis.setRange({-50.0, 0.0});

    editor.setSize(201, 101);
    // The first list holds the horizontal lines: 0.5 is row 51, which is probed at column 180 to
    // the right of the handles.
    editor.setGridLines({0.5f}, {0.25f});
    editor.setPoint(1, handle(0.75f, 0.5f, 12.0f));
    auto labelled = handle(0.5f, 0.2f, 14.0f);
    labelled.label = "M";
    labelled.colour = juce::Colour(0xff000080);
    // The guides run through the marker's centre, column 1 + 100 = 101 and row 101 - 20 = 81, and
    // are probed away from the marker itself.
    labelled.guides = CurvePoint::horizontalGuide | CurvePoint::verticalGuide;
    editor.setPoint(2, labelled);
    auto selected = handle(0.25f, 0.8f, 12.0f, true);
    selected.selected = true;
    selected.shape = CurvePoint::square;
    editor.setPoint(3, selected);

    editor.setLookAndFeel(&dark);
    // Hovers over handle 1 at pixel (151, 51) without pressing; the hover stays until the mouse
    // moves elsewhere or leaves.
    mouse.move({editor.toPixelX(0.75f), editor.toPixelY(0.5f)});
    const auto image = renderSnapshot(editor, "curve-editor-dark");
    EXPECT_TRUE(pixelNear(image, 150, 90, juce::Colour(0xff232429), 0)) << "background";
    EXPECT_TRUE(pixelNear(image, 200, 50, juce::Colour(0xff4c4c4c), 0)) << "frame";
    EXPECT_TRUE(pixelNear(image, 100, 100, juce::Colour(0xff4c4c4c), 0)) << "frame, bottom";
    EXPECT_GT(image.getPixelAt(180, 51).getBrightness(), juce::Colour(0xff232429).getBrightness())
        << "the horizontal grid line";
    // Each channel goes a third of the way to 255. Red, for example, goes from 0x46 = 70 to 70 +
    // 185 / 3, about 131 = 0x83.
    EXPECT_TRUE(pixelNear(image, 151, 51, juce::Colour(0xff83abcd), 2))
        << "the hovered handle, a third of the way to white";
    // The square is centred on column 51 with size 12, so its left side is at 45 and column 44 is
    // just outside it, on the outline.
    EXPECT_TRUE(pixelNear(image, 44, 21, juce::Colours::white, 2)) << "the selected handle's outline";
    EXPECT_TRUE(pixelNear(image, 51, 21, juce::Colour(0xff4682b4), 2)) << "inside the outline";
    // The guides are blended with the grey background, so their exact colour is not tested, just
    // that blue clearly outweighs red.
    const auto bluish = [](juce::Colour c) { return c.getBlue() > c.getRed() + 30; };
    EXPECT_TRUE(bluish(image.getPixelAt(10, 81))) << "the horizontal guide";
    EXPECT_TRUE(bluish(image.getPixelAt(101, 95))) << "the vertical guide";
    // The marker is dark blue, so bright pixels within these 12 × 12 around its centre can come
    // from the letter alone.
    EXPECT_GT(countPixels(image, {96, 76, 12, 12}, [](juce::Colour c) { return c.getBrightness() > 0.8f; }),
              5)
        << "the label in the marker colour";
    // The dark theme's shadow darkens the inside of the top and left edges.
    EXPECT_LT(image.getPixelAt(130, 2).getBrightness(), juce::Colour(0xff232429).getBrightness());
    EXPECT_LT(image.getPixelAt(2, 40).getBrightness(), juce::Colour(0xff232429).getBrightness());

    // Grid axes replace the grid lines: the axis's fifths of -50 .. 0.
    editor.setGridAxes(nullptr, &axis);
    const auto withAxis = editor.createComponentSnapshot(editor.getLocalBounds());
    EXPECT_TRUE(pixelNear(withAxis, 180, 51, juce::Colour(0xff232429), 0)) << "no longer at 0.5";
    // 0.4 on a height of 100 is row 101 - 40 = 61, where the second of the axis's lines runs.
    EXPECT_GT(withAxis.getPixelAt(180, static_cast<int>(editor.toPixelY(0.4f))).getBrightness(),
              juce::Colour(0xff232429).getBrightness());
    // The axis is a local object and was handed over as a pointer, so the editor has to let go of
    // it before the test ends.
    editor.setGridAxes(nullptr, nullptr);

    // The steel theme: white inside, no shadow.
    editor.setLookAndFeel(&steel);
    // Without this exit handle 1 would still count as hovered and be drawn in the lightened
    // colour, and the check of its plain colour below would fail.
    mouse.exit({0.0f, 0.0f});
    const auto white = renderSnapshot(editor, "curve-editor-steel");
    EXPECT_TRUE(pixelNear(white, 130, 2, juce::Colours::white, 0)) << "no shadow";
    EXPECT_TRUE(pixelNear(white, 151, 51, juce::Colour(0xff4682b4), 2)) << "not hovered after the mouse left";
    editor.setLookAndFeel(nullptr);
}

// Checks each marker's outline by its bounds and by one point inside and one outside. The paths
// are centred on the origin with a longest side of 1 and y growing downwards, so an apex at the
// top has a negative y.
TEST(CurvePoint, MarkerShapesTurnByQuarterTurns)
{
    struct Row
    {
        int shape, rotation;
        // An odd rotation swaps width and height: the triangle measures 1 × 0.5 at rotations 0 and
        // 2, and 0.5 × 1 at 1 and 3.
        juce::Rectangle<float> bounds;
        // Most outside points lie within the bounds, so they test the shape and not just its
        // extent. The circle's corner point (0.45, 0.45) is 0.64 from the centre, beyond the
        // radius of 0.5. In the triangle at rotation 0 the half width at y = 0.2 is 0.05, so 0.4
        // is outside.
        juce::Point<float> inside, outside;
    };
    // The triangle's apex: up by default (rotation 2), down at 0, left at 1, right at 3.
    const Row rows[] = {
        {CurvePoint::circle, 2, {-0.5f, -0.5f, 1.0f, 1.0f}, {0.0f, 0.0f}, {0.45f, 0.45f}},
        {CurvePoint::square, 2, {-0.5f, -0.5f, 1.0f, 1.0f}, {0.45f, 0.45f}, {0.55f, 0.0f}},
        {CurvePoint::triangle, 2, {-0.5f, -0.25f, 1.0f, 0.5f}, {0.0f, -0.2f}, {0.0f, 0.3f}},
        {CurvePoint::triangle, 0, {-0.5f, -0.25f, 1.0f, 0.5f}, {0.0f, 0.2f}, {0.4f, 0.2f}},
        {CurvePoint::triangle, 1, {-0.25f, -0.5f, 0.5f, 1.0f}, {-0.2f, 0.0f}, {-0.2f, 0.4f}},
        {CurvePoint::triangle, 3, {-0.25f, -0.5f, 0.5f, 1.0f}, {0.2f, 0.0f}, {0.2f, 0.4f}},
        // The arrow: a bar with a stem; turned half way the stem points up.
        {CurvePoint::arrow, 0, {-0.5f, -0.25f, 1.0f, 0.5f}, {0.0f, 0.2f}, {0.3f, 0.2f}},
        {CurvePoint::arrow, 2, {-0.5f, -0.25f, 1.0f, 0.5f}, {0.0f, -0.2f}, {0.3f, -0.2f}},
    };
    for (const auto& row : rows)
    {
        CurvePoint point;
        point.shape = row.shape;
        point.rotation = row.rotation;
        const auto path = point.createMarkerPath();
        const auto bounds = path.getBounds();
        const auto what = ::testing::Message() << "shape " << row.shape << ", rotation " << row.rotation;
        EXPECT_NEAR(bounds.getX(), row.bounds.getX(), 1.0e-5f) << what;
        EXPECT_NEAR(bounds.getY(), row.bounds.getY(), 1.0e-5f) << what;
        EXPECT_NEAR(bounds.getWidth(), row.bounds.getWidth(), 1.0e-5f) << what;
        EXPECT_NEAR(bounds.getHeight(), row.bounds.getHeight(), 1.0e-5f) << what;
        EXPECT_TRUE(path.contains(row.inside)) << what;
        EXPECT_FALSE(path.contains(row.outside)) << what;
    }

    // Numbers that stand for no shape, 0 among them, must give an empty path instead of falling
    // back to one of the known markers.
    for (const int unknown : {0, 5, -1})
    {
        CurvePoint point;
        point.shape = unknown;
        EXPECT_TRUE(point.createMarkerPath().isEmpty()) << unknown;
    }
}
