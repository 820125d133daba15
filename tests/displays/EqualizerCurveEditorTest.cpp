#include "displays/EqualizerCurveEditor.h"
#include "displays/Axis.h"
#include "engine/chorus/Chorus.h"
#include "engine/chorus/PostEqualizerBandTable.h"
#include "engine/processors/ChannelFormat.h"

#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace
{

using Type = EqualizerBandType;
using Channel = EqualizerBandChannel;
using Calls = std::vector<std::string>;

EqualizerBand makeBand(Type type, float frequency, float gain = 0.0f, Channel channel = Channel::both)
{
    EqualizerBand band;
    band.type = type;
    band.frequency = frequency;
    band.gain = gain;
    band.channel = channel;
    band.colour = juce::Colour(0xffeeac18);
    return band;
}

std::string describe(const EqualizerBand& band)
{
    return juce::String::formatted("type %d f %.2f g %.2f bw %.2f slope %.2f res %.2f%s%s",
                                   static_cast<int>(band.type), static_cast<double>(band.frequency),
                                   static_cast<double>(band.gain), static_cast<double>(band.bandwidth),
                                   static_cast<double>(band.slope), static_cast<double>(band.resonance),
                                   band.solo ? " solo" : "", band.bypassed ? " bypassed" : "")
        .toStdString();
}

/** Writes every band notification into a log; may clamp the records it is handed, as the product
    does. Also a CurveEditor::Listener with the default callbacks, as the product is. */
class RecordingListener : public EqualizerCurveEditor::Listener, public CurveEditor::Listener
{
public:
    explicit RecordingListener(Calls& callLog)
        : log(callLog)
    {
    }

    /** When set, bandChanged limits the frequency to at most this. */
    float frequencyLimit = 0.0f;

    void bandChanged(EqualizerCurveEditor*, int id, EqualizerBand& band) override
    {
        if (frequencyLimit > 0.0f)
            band.frequency = std::min(band.frequency, frequencyLimit);
        log.push_back("bandChanged " + std::to_string(id));
    }
    void bandDoubleClicked(EqualizerCurveEditor*, int id) override
    {
        log.push_back("bandDoubleClicked " + std::to_string(id));
    }
    void bandSelected(EqualizerCurveEditor*, int id) override
    {
        log.push_back("bandSelected " + std::to_string(id));
    }
    // Both listener interfaces have a backgroundDoubleClicked; this one overrides the equaliser's.
    using CurveEditor::Listener::backgroundDoubleClicked;
    void backgroundDoubleClicked(EqualizerCurveEditor*, float frequency, float gain) override
    {
        log.push_back(juce::String::formatted("backgroundDoubleClicked %.0f Hz %.1f dB",
                                              static_cast<double>(frequency), static_cast<double>(gain))
                          .toStdString());
    }
    void bandFlagsChanged(EqualizerCurveEditor*, bool solo, bool bypassed) override
    {
        log.push_back(std::string("bandFlagsChanged") + (solo ? " solo" : "") +
                      (bypassed ? " bypassed" : ""));
    }
    void bandGesture(bool starting, EqualizerCurveEditor*, int id) override
    {
        log.push_back(std::string(starting ? "gesture start " : "gesture end ") + std::to_string(id));
    }

private:
    Calls& log;
};

/** The product's display at its first size: 424 x 160 pixels, 20 Hz to 24 kHz, -12 to 12 dB. */
class EqualizerCurveEditorTest : public ::testing::Test
{
protected:
    static constexpr float minFrequency = 20.0f;
    static constexpr float maxFrequency = 24000.0f;

    EqualizerCurveEditorTest()
    {
        editor.setSize(424, 160);
        editor.setGainRange(-12.0f, 12.0f);
        editor.setFrequencyRange(minFrequency, maxFrequency);
        editor.setEdgeHandles(false);
        editor.addListener(&listener);
    }

    static float frequencyToX(float frequency)
    {
        return static_cast<float>(std::log10(frequency / minFrequency) /
                                  std::log10(maxFrequency / minFrequency));
    }

    /** The pixel position of a handle. */
    juce::Point<float> pixelOf(int id) const
    {
        const auto point = editor.getPoint(id);
        return {editor.toPixelX(point.x), editor.toPixelY(point.y)};
    }

    juce::Point<float> pixelAt(float frequency, float gain) const
    {
        return {editor.toPixelX(frequencyToX(frequency)), editor.toPixelY((gain + 12.0f) / 24.0f)};
    }

    /** Presses a handle, drags it to a pixel and releases it there. */
    void drag(int id, juce::Point<float> to, juce::ModifierKeys mods = {})
    {
        const auto from = pixelOf(id);
        mouse.down(from, mods);
        ASSERT_EQ(editor.getSelectedPoint(), id) << "the press hits the handle";
        mouse.drag(to, mods);
        mouse.up(to, mods);
    }

    /** The ids of the channel sums that are drawn. */
    std::set<int> sumCurves() const
    {
        std::set<int> ids;
        for (int id = EqualizerCurveEditor::leftSumCurve; id <= EqualizerCurveEditor::mainSumCurve; ++id)
            if (editor.hasCurve(id))
                ids.insert(id);
        return ids;
    }

    /** The gain in dB that a curve shows at grid point i. */
    float curveGainAt(int curve, int i) const { return -12.0f + 24.0f * editor.getCurve(curve).points[i].y; }

    Calls calls;
    EqualizerCurveEditor editor;
    RecordingListener listener{calls};
    SyntheticMouse mouse{editor};
};

constexpr int left = EqualizerCurveEditor::leftSumCurve;
constexpr int right = EqualizerCurveEditor::rightSumCurve;
constexpr int side = EqualizerCurveEditor::sideSumCurve;
constexpr int main = EqualizerCurveEditor::mainSumCurve;

} // namespace

TEST_F(EqualizerCurveEditorTest, ChannelAssignmentsDecideWhichSumsAreDrawn)
{
    struct Case
    {
        std::vector<Channel> channels;
        std::set<int> sums;
    };
    const Case cases[] = {
        {{Channel::both, Channel::both}, {main}},
        {{Channel::mid}, {main}},
        {{Channel::both, Channel::side}, {side, main}},
        {{Channel::left}, {left, right, main}},
        {{Channel::right, Channel::both}, {left, right, main}},
        {{Channel::mid, Channel::side, Channel::left}, {left, right, side, main}},
    };
    for (const auto& c : cases)
    {
        EqualizerCurveEditor display;
        display.setSize(200, 100);
        for (std::size_t b = 0; b < c.channels.size(); ++b)
            display.setBand(static_cast<int>(b), makeBand(Type::peak, 1000.0f, 6.0f, c.channels[b]));
        std::set<int> drawn;
        for (int id = left; id <= main; ++id)
            if (display.hasCurve(id))
                drawn.insert(id);
        EXPECT_EQ(drawn, c.sums) << c.channels.size() << " bands, first on channel "
                                 << static_cast<int>(c.channels[0]);
        EXPECT_TRUE(display.hasCurve(EqualizerCurveEditor::selectedBandCurve));
    }
}

TEST_F(EqualizerCurveEditorTest, SumsWeighBandsByChannelAndSoloOrBypassHidesThem)
{
    // A +12 dB peak on mid: full in the main sum, at half weight on the left: (1 + H) / 2. A flat
    // band on the left brings the left sum into view.
    editor.setBand(0, makeBand(Type::peak, 1000.0f, 12.0f, Channel::mid));
    editor.setBand(1, makeBand(Type::highShelf, 5000.0f, 6.0f, Channel::side));
    editor.setBand(3, makeBand(Type::peak, 1000.0f, 0.0f, Channel::left));
    const int at1k = static_cast<int>(std::round(frequencyToX(1000.0f) * 424.0f));
    const float peak = std::pow(10.0f, curveGainAt(main, at1k) / 20.0f);
    EXPECT_NEAR(curveGainAt(main, at1k), 12.0f, 0.2f);
    const float shelfAt1k = std::pow(10.0f, curveGainAt(side, at1k) / 20.0f);
    EXPECT_NEAR(std::pow(10.0f, curveGainAt(left, at1k) / 20.0f),
                (1.0f + peak) / 2.0f + (shelfAt1k - 1.0f) / 2.0f, 1e-3f)
        << "the side band adds at half weight too";

    // A band of type 8 (off) is flat: the sums stay as they are, and it has no handle.
    const auto before = editor.getCurve(main).points;
    editor.setBand(2, makeBand(Type::off, 300.0f, 12.0f));
    EXPECT_EQ(editor.getCurve(main).points.size(), 424);
    EXPECT_EQ(editor.getCurve(main).points, before);
    EXPECT_EQ(editor.getPoint(2).size, 0.0f) << "no handle";

    // A soloed band hides every sum; the selected band's curve is its solo filter, filled from the
    // bottom.
    auto soloed = editor.getBand(0);
    soloed.solo = true;
    editor.setBand(0, soloed);
    EXPECT_TRUE(sumCurves().empty());
    const auto selected = editor.getCurve(EqualizerCurveEditor::selectedBandCurve);
    EXPECT_EQ(selected.fillBaseline, 0.0f);
    EXPECT_NEAR(-12.0f + 24.0f * selected.points[at1k].y, 0.0f, 0.05f) << "a band pass: 0 dB at the centre";
    EXPECT_LT(-12.0f + 24.0f * selected.points[10].y, -12.0f) << "and far down at 25 Hz";

    // With every band bypassed no sum is left.
    for (int id = 0; id < 4; ++id)
    {
        auto band = editor.getBand(id);
        band.solo = false;
        band.bypassed = true;
        editor.setBand(id, band);
    }
    EXPECT_TRUE(sumCurves().empty());
    EXPECT_EQ(editor.getCurve(EqualizerCurveEditor::selectedBandCurve).lineColour.getAlpha(), 0x80)
        << "a bypassed band is drawn greyed";
}

TEST(EqualizerCurveEditor, APeakOfTwelveDecibelsAtOneKilohertzReachesTheTopAtThatGridPoint)
{
    // 10 Hz to 100 kHz over 400 pixels: grid point 200 lies at exactly 1 kHz.
    EqualizerCurveEditor editor;
    editor.setSize(400, 120);
    editor.setGainRange(-12.0f, 12.0f);
    editor.setFrequencyRange(10.0f, 100000.0f);
    editor.setBand(0, makeBand(Type::peak, 1000.0f, 12.0f));
    const auto curve = editor.getCurve(EqualizerCurveEditor::mainSumCurve);
    ASSERT_EQ(curve.points.size(), 400);
    EXPECT_FLOAT_EQ(curve.points[200].x, 0.5f);
    EXPECT_NEAR(curve.points[200].y, 1.0f, 1e-5f);
    EXPECT_LT(curve.points[150].y, 0.9f) << "a bell, not a plateau";
    EXPECT_NEAR(curve.points[0].y, 0.5f, 0.01f) << "0 dB far below";
}

TEST(EqualizerCurveEditor, TheMainSumIsThePostEqualisersMagnitudeInTheChorus)
{
    // The chorus at 48 kHz with 241 bins has a bin every 100 Hz; the display over 10 Hz to 100 kHz
    // on 400 pixels has grid points at 100 Hz, 1 kHz and 10 kHz. The bands come from the chorus's own
    // band table and parameters.
    using Index = velk::audio::ChorusParameterIndex;
    const std::vector<std::vector<std::pair<Index, float>>> settings = {
        {},
        {{Index::enablePeak, 1.0f},
         {Index::postPeakGain, 9.0f},
         {Index::postPeakFrequency, 1200.0f},
         {Index::postBandWidth, 0.5f},
         {Index::postPeakSlope, 30.0f}},
        {{Index::postLowShelfGain, -6.0f},
         {Index::postHighShelfGain, 7.5f},
         {Index::postHighShelfCutOff, 6000.0f},
         {Index::postHighPassCutOff, 150.0f},
         {Index::postHighPassSlope, 24.0f},
         {Index::postLowPassCutOff, 9000.0f}},
    };
    velk::audio::ChannelFormat format;
    format.setDefaultLayout(1);
    format.setSampleRate(48000.0);
    for (const auto& setting : settings)
    {
        velk::audio::Chorus chorus;
        for (const auto& [index, value] : setting)
            chorus.setParameterValue(static_cast<int>(index), value, nullptr, false);
        ASSERT_TRUE(chorus.prepare(format, format));
        const auto value = [&chorus](velk::audio::ChorusParameterIndex index)
        { return chorus.getParameterValue(static_cast<int>(index)); };

        EqualizerCurveEditor editor;
        editor.setSize(400, 120);
        editor.setGainRange(-24.0f, 24.0f);
        editor.setFrequencyRange(10.0f, 100000.0f);
        int id = 0;
        for (const auto& entry : velk::audio::postEqualizerBandTable)
        {
            auto band = makeBand(value(entry.enable) > 0.5f ? entry.type : Type::off, value(entry.frequency));
            if (entry.gain != velk::audio::PostEqualizerBand::none)
                band.gain = value(entry.gain);
            if (entry.bandWidth != velk::audio::PostEqualizerBand::none)
                band.bandwidth = value(entry.bandWidth);
            band.slope = value(entry.slope);
            editor.setBand(id++, band);
        }

        const auto magnitude = chorus.postEqMagnitude(241);
        const auto curve = editor.getCurve(EqualizerCurveEditor::mainSumCurve);
        for (const auto& [point, bin] : {std::pair{100, 1}, std::pair{200, 10}, std::pair{300, 100}})
        {
            const float drawn = std::pow(10.0f, (-24.0f + 48.0f * curve.points[point].y) / 20.0f);
            const float heard = magnitude.getReadPointer(0)[bin];
            EXPECT_NEAR(drawn, heard, 1e-4f * heard) << bin * 100 << " Hz, setting " << setting.size();
        }
    }
}

TEST_F(EqualizerCurveEditorTest, SetBandNotifiesOnlyChangesAndSelectsTheFirstBandThatIsOn)
{
    editor.setBand(3, makeBand(Type::off, 1000.0f));
    EXPECT_EQ(editor.getSelectedBand(), -1) << "a band that is off is not selected";
    editor.setBand(1, makeBand(Type::lowShelf, 200.0f, 3.0f));
    editor.setBand(2, makeBand(Type::highShelf, 5000.0f));
    EXPECT_EQ(editor.getSelectedBand(), 1);
    EXPECT_EQ(calls, (Calls{"bandChanged 3", "bandChanged 1", "bandSelected 1", "bandChanged 2"}));

    calls.clear();
    editor.setBand(1, makeBand(Type::lowShelf, 200.0f, 3.0f));
    EXPECT_TRUE(calls.empty()) << "an identical band is ignored";
    auto changed = makeBand(Type::lowShelf, 200.0f, 3.0f);
    changed.colour = juce::Colours::red;
    editor.setBand(1, changed);
    EXPECT_EQ(calls, Calls{"bandChanged 1"}) << "every field counts, the colour too";

    // Ids that would share the extra handles' ids, or stand for no band, are refused.
    calls.clear();
    for (const int id :
         {-1, EqualizerCurveEditor::maximumBandId + 1, int{EqualizerCurveEditor::lowerSlopeHandle}})
        editor.setBand(id, makeBand(Type::peak, 500.0f));
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(editor.hasBand(EqualizerCurveEditor::lowerSlopeHandle));
    EXPECT_EQ(editor.getBand(42).slope, 12.0f) << "the default record";
}

TEST_F(EqualizerCurveEditorTest, HandlesFollowTheBandTypeAndTheHandleStyle)
{
    struct Case
    {
        Type type;
        bool edge;
        int shape;
        float size;
        float y; // normalised; the band's gain is +6 dB, at 0.75
        int guides;
    };
    const Case cases[] = {
        {Type::peak, false, CurvePoint::circle, 12.0f, 0.75f, 0},
        {Type::tilt, true, CurvePoint::circle, 12.0f, 0.75f, 0},
        {Type::highPass, false, CurvePoint::square, 12.0f, 0.5f, CurvePoint::verticalGuide},
        {Type::bandPass, true, CurvePoint::triangle, 24.0f, 1.0f, CurvePoint::verticalGuide},
    };
    for (const auto& c : cases)
    {
        editor.setEdgeHandles(c.edge);
        auto band = makeBand(c.type, 1000.0f, 6.0f, Channel::side);
        editor.setBand(0, band);
        const auto point = editor.getPoint(0);
        const std::string what = std::to_string(static_cast<int>(c.type)) + (c.edge ? " edge" : "");
        EXPECT_EQ(point.shape, c.shape) << what;
        EXPECT_EQ(point.size, c.size) << what;
        EXPECT_FLOAT_EQ(point.y, c.y) << what;
        EXPECT_EQ(point.guides, c.guides) << what;
        EXPECT_FLOAT_EQ(point.x, frequencyToX(1000.0f)) << what;
        EXPECT_EQ(point.label, "S") << what;
        EXPECT_TRUE(point.selectable) << what;
    }

    // The selected peak's extra handles stand 9 pixels off its edges (1000 / sqrt 2 and 1000 x sqrt 2
    // for one octave) and its slope handles B = 12 / slope + 1 beyond them.
    editor.setEdgeHandles(false);
    editor.setResonanceHandleEnabled(true);
    editor.setBand(0, makeBand(Type::peak, 1000.0f, 6.0f));
    const float offset = 9.0f / 424.0f;
    const float edge = std::sqrt(2.0f);
    EXPECT_NEAR(editor.getPoint(8192).x, frequencyToX(1000.0f / edge) - offset, 1e-6f);
    EXPECT_NEAR(editor.getPoint(8193).x, frequencyToX(1000.0f * edge) + offset, 1e-6f);
    EXPECT_NEAR(editor.getPoint(8194).x, frequencyToX(1000.0f / edge / 2.0f) - offset, 1e-6f);
    EXPECT_NEAR(editor.getPoint(8195).x, frequencyToX(1000.0f * edge * 2.0f) + offset, 1e-6f);
    EXPECT_EQ(editor.getPoint(8194).shape, CurvePoint::arrow);
    EXPECT_EQ(editor.getPoint(8196).size, 0.0f) << "a peak has no resonance handle";
    EXPECT_FALSE(editor.getPoint(8192).selectable);

    // A low shelf: one slope handle above, the resonance handle above the gain; fixed slopes have none.
    auto shelf = makeBand(Type::lowShelf, 200.0f, 6.0f);
    shelf.resonance = 3.0f;
    editor.setBand(0, shelf);
    EXPECT_EQ(editor.getPoint(8192).size, 0.0f);
    EXPECT_EQ(editor.getPoint(8194).size, 0.0f);
    EXPECT_NEAR(editor.getPoint(8195).x, frequencyToX(400.0f) + offset, 1e-6f);
    EXPECT_NEAR(editor.getPoint(8196).y, (9.0f + 12.0f) / 24.0f + 4.0f * offset, 1e-6f);
    shelf.slopeFixed = true;
    editor.setBand(0, shelf);
    EXPECT_EQ(editor.getPoint(8195).size, 0.0f);

    // Selecting another band moves the extra handles to it.
    editor.setBand(1, makeBand(Type::lowPass, 8000.0f));
    mouse.click(pixelOf(1));
    EXPECT_EQ(editor.getSelectedBand(), 1);
    EXPECT_NEAR(editor.getPoint(8194).x, frequencyToX(4000.0f) - offset, 1e-6f);
}

TEST_F(EqualizerCurveEditorTest, GridLinesAndAxisLabels)
{
    Axis gain;
    gain.setSize(36, 400);
    editor.setFrequencyRange(20.0f, 20000.0f);
    editor.setGainAxis(&gain);

    // 20 ... 90, 100 ... 900, 1000 ... 9000 and 10000 Hz; none at 20000.
    std::vector<float> expected;
    for (const float decade : {10.0f, 100.0f, 1000.0f, 10000.0f})
        for (int k = 1; k <= 9; ++k)
            if (k * decade >= 20.0f && k * decade < 20000.0f)
                expected.push_back(static_cast<float>(std::log10(k * decade / 20.0f) / 3.0));
    const auto& vertical = editor.getVerticalGridLines();
    ASSERT_EQ(vertical.size(), 27u);
    for (std::size_t i = 0; i < vertical.size(); ++i)
        EXPECT_NEAR(vertical[i], expected[i], 1e-6f) << i;
    EXPECT_EQ(editor.getHorizontalGridLines().size(), 11u) << "every twelfth of the height";

    const auto labelsOf = [&gain]
    {
        std::vector<std::string> labels;
        for (const auto& tick : gain.getTicks())
            labels.push_back(tick.label.toStdString());
        return labels;
    };
    EXPECT_EQ(labelsOf(), (std::vector<std::string>{"-12", "-10", "-8", "-6", "-4", "-2", "0", "2", "4", "6",
                                                    "8", "10", "12"}));
    editor.setGainRange(-3.0f, 3.0f);
    EXPECT_EQ(labelsOf(), (std::vector<std::string>{"-3", "-2", "-1", "0", "1", "2", "3"}))
        << "every sixth below 6 dB";
    editor.setGainAxis(nullptr);

    // Ranges without extent are refused and change nothing.
    editor.setGainRange(5.0f, 5.0f);
    editor.setFrequencyRange(0.0f, 1000.0f);
    editor.setFrequencyRange(1000.0f, 100.0f);
    EXPECT_EQ(editor.getVerticalGridLines().size(), 27u);
}

TEST_F(EqualizerCurveEditorTest, TheShadedZoneShowsOnlyAboveHalfAPositiveSampleRate)
{
    EXPECT_FALSE(editor.hasCurve(EqualizerCurveEditor::nyquistCurve)) << "sample rate 0";
    editor.setSampleRate(44100.0);
    ASSERT_TRUE(editor.hasCurve(EqualizerCurveEditor::nyquistCurve));
    const auto zone = editor.getCurve(EqualizerCurveEditor::nyquistCurve);
    EXPECT_NEAR(zone.points[1].x, frequencyToX(22050.0f), 1e-6f);
    EXPECT_EQ(zone.fillColour, juce::Colour(0x33ff0000));
    editor.setSampleRate(48000.0);
    EXPECT_FALSE(editor.hasCurve(EqualizerCurveEditor::nyquistCurve)) << "24 kHz is the range's end";
}

TEST_F(EqualizerCurveEditorTest, DraggingBandHandlesSetsFrequencyAndGain)
{
    // The low shelf dragged to 1 kHz and +6 dB lands there within one pixel.
    editor.setBand(0, makeBand(Type::lowShelf, 200.0f));
    drag(0, pixelAt(1000.0f, 6.0f));
    const auto shelf = editor.getBand(0);
    EXPECT_NEAR(editor.toPixelX(frequencyToX(shelf.frequency)), pixelAt(1000.0f, 6.0f).x, 1.0f);
    EXPECT_NEAR(editor.toPixelY((shelf.gain + 12.0f) / 24.0f), pixelAt(1000.0f, 6.0f).y, 1.0f);
    EXPECT_NEAR(pixelOf(0).x, pixelAt(1000.0f, 6.0f).x, 1.0f) << "the handle follows";

    // A vertical drag of the high pass (and of the band pass) never changes its gain.
    for (const auto type : {Type::highPass, Type::bandPass})
    {
        editor.setBand(1, makeBand(type, 100.0f));
        const auto start = pixelOf(1);
        drag(1, {start.x, start.y - 50.0f}, SyntheticMouse::alt());
        EXPECT_EQ(editor.getBand(1).gain, 0.0f) << static_cast<int>(type);
        EXPECT_FLOAT_EQ(editor.getPoint(1).y, 0.5f) << static_cast<int>(type);
        EXPECT_NEAR(editor.getBand(1).frequency, 100.0f, 1.0f) << static_cast<int>(type);
    }

    // A listener's correction is what is stored, and the handle stays where the corrected band is.
    listener.frequencyLimit = 2000.0f;
    drag(0, pixelAt(8000.0f, 0.0f));
    EXPECT_EQ(editor.getBand(0).frequency, 2000.0f);
    EXPECT_NEAR(pixelOf(0).x, pixelAt(2000.0f, 0.0f).x, 0.01f);
}

TEST_F(EqualizerCurveEditorTest, DraggingExtraHandlesSetsBandwidthSlopeAndResonanceWithoutInfinities)
{
    editor.setResonanceHandleEnabled(true);
    editor.setBand(0, makeBand(Type::peak, 1000.0f, 6.0f));

    // The upper bandwidth handle dragged to 2 kHz (plus its stand-off): two octaves wide.
    drag(8193, {pixelAt(2000.0f, 6.0f).x + 9.0f, pixelAt(2000.0f, 6.0f).y});
    EXPECT_NEAR(editor.getBand(0).bandwidth, 2.0f, 0.03f);
    EXPECT_NEAR(pixelOf(8193).x, pixelAt(2000.0f, 6.0f).x + 9.0f, 1.0f);

    // The lower slope handle one octave below the lower edge (500 Hz): 12 dB per octave.
    drag(8194, {pixelAt(250.0f, 6.0f).x - 9.0f, pixelAt(250.0f, 6.0f).y});
    EXPECT_NEAR(editor.getBand(0).slope, 12.0f, 0.3f);

    // Onto the band's edge and inside it: the steepest slope, never an infinite one.
    for (const float target : {500.0f, 700.0f, 1000.0f})
    {
        drag(8194, {pixelAt(target, 6.0f).x - 9.0f, pixelAt(target, 6.0f).y});
        EXPECT_EQ(editor.getBand(0).slope, EqualizerCurveEditor::maximumHandleSlope) << target;
        EXPECT_TRUE(std::isfinite(editor.getPoint(8194).x)) << target;
    }

    // The lower bandwidth handle dragged beyond the centre: no width, and a finite response.
    drag(8192, {pixelAt(2000.0f, 6.0f).x - 9.0f, pixelAt(2000.0f, 6.0f).y});
    EXPECT_EQ(editor.getBand(0).bandwidth, 0.0f);
    for (const auto& point : editor.getCurve(EqualizerCurveEditor::mainSumCurve).points)
        ASSERT_TRUE(std::isfinite(point.y));

    // The resonance handle of a +6 dB high shelf dragged 3 dB up.
    editor.setBand(1, makeBand(Type::highShelf, 4000.0f, 6.0f));
    mouse.click(pixelOf(1));
    const auto start = pixelOf(8196);
    drag(8196, {start.x, start.y - 3.0f * 159.0f / 24.0f});
    EXPECT_NEAR(editor.getBand(1).resonance, 3.0f, 0.1f);
}

TEST_F(EqualizerCurveEditorTest, WheelStepsPerBandTypeAndModifier)
{
    struct Case
    {
        Type type;
        bool slopeFixed;
        juce::ModifierKeys mods;
        float dx;
        float dy;
        float gain;
        float bandwidth;
        float slope;
    };
    // From gain 0, bandwidth 1 and slope 12.
    const auto none = juce::ModifierKeys();
    const auto ctrl = SyntheticMouse::ctrl();
    const auto shift = SyntheticMouse::shift();
    const Case cases[] = {
        {Type::peak, false, none, 0.0f, 1.0f, 0.0f, 1.5f, 12.0f},
        {Type::peak, false, none, 1.0f, 0.0f, 0.0f, 1.0f, 18.0f},
        {Type::peak, false, ctrl, 0.0f, 1.0f, 0.0f, 1.0f, 18.0f},
        {Type::peak, true, ctrl, 0.0f, -1.0f, 0.0f, 1.0f, 6.0f},
        {Type::bandStop, false, shift, 0.0f, 2.0f, 2.0f, 1.0f, 12.0f},
        {Type::bandPass, false, none, 0.0f, -1.0f, 0.0f, 0.5f, 12.0f},
        {Type::lowShelf, false, shift, 0.0f, 1.0f, 0.0f, 1.0f, 18.0f},
        {Type::highPass, false, none, 3.0f, 0.5f, 0.0f, 1.0f, 15.0f},
        {Type::tilt, false, ctrl, 0.0f, -1.0f, 0.0f, 1.0f, 6.0f},
        {Type::lowPass, true, none, 0.0f, 1.0f, 0.0f, 1.0f, 12.0f},
        {Type::off, false, ctrl, 1.0f, 1.0f, 0.0f, 1.0f, 12.0f},
    };
    for (const auto& c : cases)
    {
        // Band 7 is selected while it is a peak, then takes the case's type.
        EqualizerCurveEditor display;
        display.setSize(424, 160);
        display.setBand(7, makeBand(Type::peak, 100.0f));
        auto band = makeBand(c.type, 1000.0f);
        band.slopeFixed = c.slopeFixed;
        display.setBand(7, band);
        Calls log;
        RecordingListener recorder(log);
        display.addListener(&recorder);
        SyntheticMouse wheel(display);
        wheel.wheel({100.0f, 80.0f}, c.dx, c.dy, c.mods);

        const auto result = display.getBand(7);
        const std::string what = std::to_string(static_cast<int>(c.type)) + ": " + describe(result);
        EXPECT_EQ(result.gain, c.gain) << what;
        EXPECT_EQ(result.bandwidth, c.bandwidth) << what;
        EXPECT_EQ(result.slope, c.slope) << what;
        // The wheel's own notification inside the gesture, then the one of storing a changed band.
        Calls expected{"gesture start 7", "bandChanged 7", "gesture end 7"};
        if (result != band)
            expected.push_back("bandChanged 7");
        EXPECT_EQ(log, expected) << what;
    }
}

TEST_F(EqualizerCurveEditorTest, PressesAskForSoloAndBypassUntilTheRelease)
{
    editor.setBand(0, makeBand(Type::peak, 1000.0f, 3.0f));
    // A listener that grants requests, as an owner does.
    struct Granting : EqualizerCurveEditor::Listener
    {
        void bandFlagsChanged(EqualizerCurveEditor* display, bool solo, bool bypassed) override
        {
            auto band = display->getBand(display->getSelectedBand());
            band.solo = solo;
            band.bypassed = bypassed;
            display->setBand(display->getSelectedBand(), band);
        }
    } granting;
    editor.addListener(&granting);

    struct Case
    {
        juce::ModifierKeys mods;
        Calls duringPress;
    };
    const Case cases[] = {
        {SyntheticMouse::rightButton(), {"bandFlagsChanged solo"}},
        {SyntheticMouse::ctrl(), {"bandFlagsChanged solo"}},
        {SyntheticMouse::shift(), {"bandFlagsChanged bypassed"}},
        {juce::ModifierKeys(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier), {}},
        {{}, {}},
    };
    for (const auto& c : cases)
    {
        calls.clear();
        mouse.down(pixelOf(0), c.mods);
        Calls flags;
        for (const auto& call : calls)
            if (call.rfind("bandFlagsChanged", 0) == 0)
                flags.push_back(call);
        EXPECT_EQ(flags, c.duringPress) << c.mods.getRawFlags();
        calls.clear();
        mouse.up(pixelOf(0));
        EXPECT_FALSE(editor.getBand(0).solo || editor.getBand(0).bypassed)
            << "released: the flags of the press";
    }

    // While dragging, Ctrl asks for solo and letting go of it takes the request back.
    mouse.down(pixelOf(0));
    mouse.drag(pixelOf(0) + juce::Point<float>(20.0f, 0.0f));
    editor.modifierKeysChanged(SyntheticMouse::ctrl());
    EXPECT_TRUE(editor.getBand(0).solo);
    editor.modifierKeysChanged({});
    EXPECT_FALSE(editor.getBand(0).solo);
    mouse.up(pixelOf(0));
    editor.removeListener(&granting);
}

TEST_F(EqualizerCurveEditorTest, DoubleClicksReportTheBandOrTheFrequencyAndGain)
{
    editor.setBand(0, makeBand(Type::peak, 1000.0f, 3.0f));
    mouse.down(pixelOf(0));
    mouse.up(pixelOf(0));
    mouse.doubleClick(pixelOf(0));
    mouse.click(pixelAt(100.0f, -6.0f));
    mouse.doubleClick(pixelAt(100.0f, -6.0f));
    Calls clicks;
    for (const auto& call : calls)
        if (call.find("DoubleClicked") != std::string::npos)
            clicks.push_back(call);
    EXPECT_EQ(clicks, (Calls{"bandDoubleClicked 0", "backgroundDoubleClicked 100 Hz -6.0 dB"}));
}

TEST_F(EqualizerCurveEditorTest, TheKeyboardSnapsTheSelectedBandToASemitoneAndTheDisplayFollows)
{
    editor.setNoteStripEnabled(true);
    auto band = makeBand(Type::peak, 1000.0f, 3.0f);
    band.solo = true; // soloed by its owner: the keyboard's release must not ask to change that
    editor.setBand(0, band);
    // A press on the keyboard near 450 Hz: the nearest semitone is A4.
    mouse.down({frequencyToX(450.0f) * 424.0f, 150.0f});
    mouse.up({frequencyToX(450.0f) * 424.0f, 150.0f});
    EXPECT_FLOAT_EQ(editor.getBand(0).frequency, 440.0f);
    EXPECT_NEAR(editor.getPoint(0).x, frequencyToX(440.0f), 1e-6f) << "the handle moved with it";
    EXPECT_EQ(calls.back(), "bandChanged 0") << "and no request for other flags";

    // Above the keyboard a press is an ordinary one; without the keyboard too.
    calls.clear();
    mouse.click({frequencyToX(3000.0f) * 424.0f, 130.0f});
    editor.setNoteStripEnabled(false);
    mouse.click({frequencyToX(3000.0f) * 424.0f, 150.0f});
    EXPECT_TRUE(calls.empty());
    EXPECT_FLOAT_EQ(editor.getBand(0).frequency, 440.0f);
}

TEST_F(EqualizerCurveEditorTest, FormatsFrequenciesWithTheNearestNoteName)
{
    const std::pair<float, const char*> cases[] = {
        {440.0f, "440.0 Hz (A4)"},  {1000.0f, "1000.0 Hz (B5)"},
        {27.5f, "27.5 Hz (A0)"},    {26.8f, "26.8 Hz (A0)"},
        {26.6f, "26.6 Hz"},         {20.0f, "20.0 Hz"},
        {261.63f, "261.6 Hz (C4)"}, {0.0f, "0.0 Hz"},
        {-5.0f, "-5.0 Hz"},
    };
    for (const auto& [frequency, text] : cases)
        EXPECT_EQ(editor.formatFrequency(frequency), text);
}

TEST_F(EqualizerCurveEditorTest, ReadoutsNameWhatTheCurrentHandleSets)
{
    auto band = makeBand(Type::peak, 440.0f, -3.0f);
    band.bandwidth = 1.25f;
    band.slope = 18.0f;
    editor.setResonanceHandleEnabled(true);
    editor.setBand(0, band);
    auto lowPass = makeBand(Type::lowPass, 1000.0f);
    lowPass.resonance = 2.5f;
    editor.setBand(1, lowPass);

    const std::pair<int, const char*> cases[] = {
        {0, "440.0 Hz (A4), -3.0 dB"}, {8193, "1.25 oct."}, {8194, "18.0 dB / oct."},
        {1, "1000.0 Hz (B5)"},         {8196, "2.5 dB"},
    };
    for (const auto& [id, text] : cases)
    {
        mouse.down(pixelOf(id));
        EXPECT_EQ(editor.getSelectedPoint(), id);
        EXPECT_EQ(editor.getReadout(), text) << id;
        mouse.up(pixelOf(id));
    }

    // The Alt readout names the frequency and gain under the mouse.
    editor.setReadoutEnabled(true);
    mouse.move(pixelAt(440.0f, 6.0f), SyntheticMouse::alt());
    EXPECT_TRUE(editor.getReadout().endsWith(" Hz (A4), 6.0 dB")) << editor.getReadout();
}

TEST_F(EqualizerCurveEditorTest, TranslatedReadoutFormatsAreUsedOnlyWhenTheyFormatOneNumber)
{
    // A translation that would read a string where a number is passed falls back to the English form.
    juce::LocalisedStrings::setCurrentMappings(new juce::LocalisedStrings(
        "language: Test\n\"%.2f oct.\" = \"%s Okt.\"\n\"%.1f dB / oct.\" = \"%.1f dB/Okt. (100%%)\"\n",
        false));
    auto band = makeBand(Type::peak, 440.0f);
    band.bandwidth = 1.25f;
    editor.setBand(0, band);
    mouse.down(pixelOf(8193));
    EXPECT_EQ(editor.getReadout(), "1.25 oct.");
    mouse.up(pixelOf(8193));
    mouse.down(pixelOf(8194));
    EXPECT_EQ(editor.getReadout(), "12.0 dB/Okt. (100%)");
    mouse.up(pixelOf(8194));
    juce::LocalisedStrings::setCurrentMappings(nullptr);
}
