/*
 * Drives the level meter without a desktop window and checks its scale mapping, axis labels,
 * layout, painting, texts, settings and input handling. Samples go in through write, a hand-called
 * timerCallback turns them into levels, and the tests read the result from the getters or from
 * pixels of a rendered snapshot. Settings travel the other way: values are put into the meter's
 * settings and reach it through applySettings, a notifying change or an edited page. Tests that
 * compare exact levels first set oversampling to 1 and prepare the meter with a format, since a
 * meter without a sample rate takes in nothing.
 */
#include "displays/LevelMeter.h"
#include "displays/Axis.h"
#include "editor/DarkTheme.h"
#include "editor/properties/MultipleChoiceBase.h"
#include "editor/properties/PropertyEditor.h"
#include "editor/properties/TextEditorRepresentation.h"
#include "engine/chorus/Chorus.h"

#include "support/ComponentSnapshot.h"
#include "support/PixelProbes.h"
#include "support/ScopedDefaultLookAndFeel.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

using velk::audio::ChannelFormat;
using velk::audio::Signal;
using Mode = LevelMeter::LevelMeterMode;

const juce::Colour background(0xff16161c);
// Worked per channel with the fraction dropped: 22 + 233 / 6 = 60.8 gives 60, and 28 + 227 / 6 =
// 65.8 gives 65. A change of the background colour needs this value worked out again.
const juce::Colour barBackground(60, 60, 65); // the background brightened by a sixth towards white
const juce::Colour warning(0xffffde6f);
const juce::Colour over(0xffcd5c5c);
const juce::Colour normal(0xff40d040);

ChannelFormat formatOf(int channels, double rate = 48000.0)
{
    ChannelFormat format;
    format.setDefaultLayout(channels);
    format.setSampleRate(rate);
    return format;
}

// Turns decibels into a linear amplitude, 20 dB to a factor of ten: -20 gives 0.1, 0 gives 1 and
// -6 about 0.501.
float fromDecibels(double decibels)
{
    return static_cast<float>(std::pow(10.0, decibels / 20.0));
}

/** A meter whose fonts resolve as in the plug-in. */
class LevelMeterTest : public ::testing::Test
{
protected:
    /** Sample peak, so that a constant block of a level reads exactly that level. */
    static void feed(LevelMeter& meter, int channels, float level, int windows = 3)
    {
        // Three windows make 3 * 960 + 1 = 2881 samples, a little over 60 ms at 48 kHz. The helper
        // does not choose the measurement itself: a test that needs the exact level calls
        // setOversampling(1) beforehand.
        meter.write(Signal(channels, windows * 960 + 1, static_cast<double>(level)));
        // Called by hand in place of the running timer, so the block just written is in the levels
        // when feed returns.
        meter.timerCallback();
    }

    // The theme is declared before the default look that refers to it, so it outlives it. Meters
    // are locals of the tests and are gone before either.
    DarkTheme theme;
    ScopedDefaultLookAndFeel defaultLook{theme};
};

// The decibels of a row are dBFS, while threshold and minimum are on the shown scale, which adds
// the mode's offset. Above the threshold a decibel counts fully, below it 1 / lowLevelFactor. For
// K-20 with -20/-100 and factor 4 the length is 40 + 80 / 4 = 60, so -40 dBFS, shown as -20, lies
// at 20 / 60 = 1/3, and -80 dBFS, shown as -60, at (40 / 4) / 60 = 1/6. Levels under the minimum
// stop at 0, but levels above full scale go past 1: +6 dB gives 66 / 60 = 1.1.
TEST_F(LevelMeterTest, MapsLevelsThroughTheCompressedScale)
{
    struct Row
    {
        const char* what;
        Mode mode;
        float threshold, minimum;
        int lowLevelFactor; // the low-level scale is 1 / this
        double decibels;    // dBFS; -inf for silence
        float position;
    };
    const double silence = -std::numeric_limits<double>::infinity();
    const Row rows[] = {
        {"DFS -60/-60: -6 dB", Mode::DigitalFullScale, -60, -60, 4, -6.0, 0.9f},
        {"DFS -60/-60: full scale", Mode::DigitalFullScale, -60, -60, 4, 0.0, 1.0f},
        {"DFS -60/-60: the minimum", Mode::DigitalFullScale, -60, -60, 4, -60.0, 0.0f},
        {"DFS -60/-60: below it", Mode::DigitalFullScale, -60, -60, 4, -90.0, 0.0f},
        {"DFS -60/-60: silence", Mode::DigitalFullScale, -60, -60, 4, silence, 0.0f},
        {"DFS -60/-60: above full scale", Mode::DigitalFullScale, -60, -60, 4, 6.0, 1.1f},
        {"K-20: -40 dBFS at the threshold", Mode::K20, -20, -100, 4, -40.0, 1.0f / 3.0f},
        {"K-20: -20 dBFS is scale 0", Mode::K20, -20, -100, 4, -20.0, 2.0f / 3.0f},
        {"K-20: full scale", Mode::K20, -20, -100, 4, 0.0, 1.0f},
        {"K-20: below the threshold, compressed", Mode::K20, -20, -100, 4, -80.0, 1.0f / 6.0f},
        {"DFS: a threshold above full scale is full scale", Mode::DigitalFullScale, 6, -60, 1, -30.0, 0.5f},
        // Minimum, threshold and full scale alike: no range, no division by zero.
        {"no range: full scale", Mode::DigitalFullScale, 0, 0, 1, 0.0, 1.0f},
        {"no range: below", Mode::DigitalFullScale, 0, 0, 1, -1.0, 0.0f},
        {"minimum above full scale", Mode::DigitalFullScale, -20, 10, 1, -3.0, 0.0f},
        {"threshold no number: the minimum", Mode::DigitalFullScale, std::numeric_limits<float>::quiet_NaN(),
         -60, 4, -30.0, 0.5f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        LevelMeter meter;
        meter.getSettings().setInt(LevelMeter::lowLevelScaleKey, row.lowLevelFactor, false);
        meter.getSettings().setFloat(LevelMeter::midLevelKey, row.threshold);
        meter.getSettings().setProperty(LevelMeter::meterScaleKey,
                                        std::make_shared<Variant::VariantImpl<Mode>>(row.mode), false);
        meter.applySettings(); // the low-level scale comes from the settings only
        // This has to follow applySettings. The settings hold no minimum, and they would turn a
        // threshold that is no number into the default -20 dB, whereas here it becomes the row's
        // minimum.
        meter.setMeterScale(row.mode, row.threshold, row.minimum);
        // Silence goes in as an amplitude of exactly 0, the input whose logarithm is minus
        // infinity; the finite check below makes sure that this does not reach the position.
        const float position =
            meter.levelToPosition(std::isinf(row.decibels) ? 0.0f : fromDecibels(row.decibels));
        EXPECT_TRUE(std::isfinite(position));
        EXPECT_NEAR(position, row.position, 1e-5f);
    }

    LevelMeter meter;
    // The threshold is held between the minimum and full scale: 6 dB comes back as 0, and below,
    // -200 dB comes back as -60.
    meter.setMeterScale(Mode::DigitalFullScale, 6.0f, -60.0f);
    EXPECT_EQ(meter.getScaleThreshold(), 0.0f);
    meter.setMeterScale(Mode::K12, -200.0f, -60.0f);
    EXPECT_EQ(meter.getScaleThreshold(), -60.0f) << "a threshold below the minimum is the minimum";
    EXPECT_EQ(meter.getScaleOffset(), 12.0f);
    // No mode has the value 9, so the whole call is refused: the minimum stays at -60 although -40
    // was passed along with the mode.
    meter.setMeterScale(static_cast<Mode>(9), -20.0f, -40.0f);
    EXPECT_EQ(meter.getScaleOffset(), 12.0f) << "a mode outside the table changes nothing else";
    EXPECT_EQ(meter.getScaleMinimum(), -60.0f);
}

// Ties the axis to the bars: a label has to lie where levelToPosition puts the same level, or the
// scale would misread the meter.
TEST_F(LevelMeterTest, LabelsItsScaleWhereTheLevelsLie)
{
    struct Row
    {
        Mode mode;
        float threshold, minimum;
        std::vector<juce::String> labels; // as the axis keeps them at 300 pixels, top down
    };
    const Row rows[] = {
        {Mode::DigitalFullScale, -60.0f, -60.0f, {"0", "-6", "-12", "-18", "-30", "-40", "-50", "-60"}},
        {Mode::K20, -20.0f, -100.0f, {"20", "14", "8", "2", "-4", "-10", "-16", "-30", "-60", "-90"}},
    };
    for (const Row& row : rows)
    {
        LevelMeter meter;
        meter.setSize(120, 300);
        meter.setMeterScale(row.mode, row.threshold, row.minimum);
        std::vector<juce::String> labels;
        for (const auto& tick : meter.getAxis().getTicks())
        {
            labels.push_back(tick.label);
            // Labels carry the mode's offset, so it is taken off again to get dBFS: on K-20 the
            // label 14 stands for -6 dBFS.
            const double value = tick.label.getIntValue() - meter.getScaleOffset();
            EXPECT_NEAR(tick.position, meter.levelToPosition(fromDecibels(value)), 1e-5f) << tick.label;
        }
        EXPECT_EQ(labels, row.labels);
        EXPECT_EQ(meter.getAxis().getRange().min, static_cast<double>(row.minimum));
        // Full scale is 0 dBFS, which the shown scale calls by its offset, so the K-20 axis runs
        // from -100 to 20.
        EXPECT_EQ(meter.getAxis().getRange().max, static_cast<double>(meter.getScaleOffset()));
    }
}

// The expected rectangles follow from one another. In the vertical form the bar covers rows 20 to
// 262, the readout follows at 262 and the caption at 282, ending at the height of 300. The axis
// reaches 12 pixels beyond the bar at both ends (8 to 274), and the horizontal form does the same
// along x (36 to 392 around 48 to 380). Readouts under upright bars are 3 pixels wider on either
// side. The compact form leaves clip strips and readouts with no height.
TEST_F(LevelMeterTest, LaysOutBarsReadoutsAndScaleForEachForm)
{
    struct Row
    {
        const char* what;
        int width, height, channels;
        bool compact;
        std::vector<juce::Rectangle<int>> bars, clips, readouts;
        juce::Rectangle<int> axis, caption;
    };
    const Row rows[] = {
        {"the product's compact meter",
         24,
         192,
         2,
         true,
         {{1, 1, 10, 190}, {12, 1, 10, 190}},
         {{1, 1, 10, 0}, {12, 1, 10, 0}},
         {{-2, 191, 16, 0}, {9, 191, 16, 0}},
         {1, 0, 0, 192},
         {}},
        {"vertical",
         120,
         300,
         2,
         false,
         {{42, 20, 27, 242}, {81, 20, 27, 242}},
         {{42, 12, 27, 4}, {81, 12, 27, 4}},
         {{39, 262, 33, 18}, {78, 262, 33, 18}},
         {12, 8, 30, 266},
         {30, 282, 90, 18}},
        {"horizontal",
         400,
         100,
         2,
         false,
         {{48, 12, 332, 21}, {48, 41, 332, 21}},
         {{384, 12, 4, 21}, {384, 41, 4, 21}},
         {{12, 12, 32, 21}, {12, 41, 32, 21}},
         {36, 62, 356, 18},
         {18, 82, 382, 18}},
        {"vertical mono",
         60,
         200,
         1,
         false,
         {{42, 20, 6, 142}},
         {{42, 12, 6, 4}},
         {{39, 162, 12, 18}},
         {12, 8, 30, 166},
         {30, 182, 30, 18}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        LevelMeter meter;
        meter.setCompact(row.compact);
        meter.setSize(row.width, row.height);
        // Preparing comes after the size is set and brings in the channel count, so the bars must
        // be laid out anew here without another resize.
        meter.prepare(formatOf(row.channels));
        EXPECT_EQ(meter.getBarBounds(), row.bars);
        EXPECT_EQ(meter.getClipBounds(), row.clips);
        EXPECT_EQ(meter.getReadoutBounds(), row.readouts);
        EXPECT_EQ(meter.getCaptionBounds(), row.caption);
        EXPECT_EQ(meter.getAxis().isVisible(), !row.compact);
        EXPECT_EQ(meter.getSettingsButton().isVisible(), !row.compact);
        EXPECT_EQ(meter.hasSettings(), !row.compact);
        // The compact meter hides its axis, so the bounds are compared only for the forms that
        // show it.
        if (!row.compact)
        {
            EXPECT_EQ(meter.getAxis().getBounds(), row.axis);
        }
    }
}

TEST_F(LevelMeterTest, PaintsTheZonesHoldAndClipStripInTheirColours)
{
    LevelMeter meter;
    meter.setOversampling(1);
    meter.setSize(120, 300);
    meter.prepare(formatOf(2));
    // With the threshold equal to the minimum nothing is compressed, so a decibel takes the same
    // height all over the bar: 242 / 60, about 4 pixels.
    meter.setMeterScale(Mode::DigitalFullScale, -60.0f, -60.0f);
    feed(meter, 2, fromDecibels(-5.0));

    const auto image = renderSnapshot(meter, "level-meter-zones");
    const auto bar = meter.getBarBounds()[0];
    // Gives the image row of a level, counted down from the top of the bar, which is 242 pixels
    // high at this size. For -12 dB the position is 0.8, so the row is 20 + 0.2 * 242 = 68,
    // fraction dropped. The peak of -5 dB lies at row 40, which leaves the row of -1 dB, 24,
    // unlit.
    const auto rowOf = [&](double decibels) {
        return bar.getY() + static_cast<int>((1.0f - meter.levelToPosition(fromDecibels(decibels))) * 242.0f);
    };
    const int x = bar.getCentreX();
    EXPECT_TRUE(pixelNear(image, x, rowOf(-40.0), normal)) << "below -14 dB";
    EXPECT_TRUE(pixelNear(image, x, rowOf(-12.0), warning)) << "from -14 to -10 dB";
    EXPECT_TRUE(pixelNear(image, x, rowOf(-7.0), over)) << "above -10 dB";
    EXPECT_TRUE(pixelNear(image, x, rowOf(-1.0), barBackground)) << "above the peak";
    EXPECT_TRUE(pixelNear(image, x, meter.getClipBounds()[0].getCentreY(), barBackground)) << "no clip";
    EXPECT_TRUE(pixelNear(image, 2, 2, background));

    // The held level marks the clip strip from full scale on.
    struct Clip
    {
        float held;
        juce::Colour strip;
    };
    for (const Clip& clip : {Clip{1.0f, over}, Clip{0.99f, barBackground}})
    {
        // Without the reset the held level of 1.0 from the first pass would still light the strip
        // in the second. 0.99 is only about 0.09 dB below full scale, so the pair pins down where
        // the strip turns on.
        meter.reset();
        feed(meter, 2, clip.held);
        const auto held = renderSnapshot(meter, "level-meter-clip");
        EXPECT_TRUE(pixelNear(held, x, meter.getClipBounds()[0].getCentreY(), clip.strip)) << clip.held;
    }
}

// The readout is 20 * log10(level) plus the scale offset, with two decimals: 0.5 gives -6.02, and
// 0.1 with an offset of 20 gives 0.00. Silence and levels as low as -200 dB share the minus
// infinity text.
TEST_F(LevelMeterTest, ReadoutsAndCaptionTexts)
{
    // The infinity sign is written as its UTF-8 bytes and read through CharPointer_UTF8, so the
    // text does not depend on the encoding of the source.
    const juce::String minusInfinity =
        juce::String("-") + juce::String(juce::CharPointer_UTF8("\xe2\x88\x9e"));
    EXPECT_EQ(LevelMeter::formatLevel(0.5f, 0.0f), "-6.02");
    EXPECT_EQ(LevelMeter::formatLevel(1.0f, 0.0f), "0.00");
    EXPECT_EQ(LevelMeter::formatLevel(0.1f, 20.0f), "0.00") << "-20 dBFS on the K-20 scale";
    EXPECT_EQ(LevelMeter::formatLevel(0.0f, 0.0f), minusInfinity);
    EXPECT_EQ(LevelMeter::formatLevel(1e-10f, 0.0f), minusInfinity) << "-200 dB";
    EXPECT_EQ(LevelMeter::formatLevel(2.0f, 0.0f), "6.02");
}

TEST_F(LevelMeterTest, SettingsApplyInOrderAndBadValuesTakeTheirDefaults)
{
    LevelMeter meter;
    // An assertion that stops the test, because front and back are read next and need a list that
    // is not empty.
    ASSERT_EQ(meter.getSettingsKeys().size(), 6u);
    EXPECT_EQ(meter.getSettingsKeys().front(), (std::pair<std::string, int>{"METERSCALE-ID", 0}));
    EXPECT_EQ(meter.getSettingsKeys().back(), (std::pair<std::string, int>{"LOWLEVELSCALE", 5}));
    EXPECT_EQ(meter.getOversampling(), 4);
    EXPECT_EQ(meter.getScaleThreshold(), -100.0f) << "not applied at construction";

    auto& settings = meter.getSettings();
    settings.setProperty(
        LevelMeter::measurementModeKey,
        std::make_shared<Variant::VariantImpl<LevelMeter::MeasurementMode>>(LevelMeterModes::SamplePeak),
        false);
    settings.setFloat(LevelMeter::midLevelKey, -24.0f);
    settings.setInt(LevelMeter::lowLevelScaleKey, 2, false);
    // The true at the end makes this the notifying change. It sets only the scale, yet the values
    // stored before it take effect as well: sample peak as an oversampling of 1, and the factor 2
    // as a low-level scale of 1 / 2.
    settings.setProperty(LevelMeter::meterScaleKey, std::make_shared<Variant::VariantImpl<Mode>>(Mode::K14),
                         true);
    EXPECT_EQ(meter.getMeterMode(), Mode::K14) << "a notifying change applies every setting";
    EXPECT_EQ(meter.getOversampling(), 1);
    EXPECT_EQ(meter.getScaleThreshold(), -24.0f);
    EXPECT_EQ(meter.getLowLevelScale(), 0.5f);
    // K-14 has an offset of 14, hence the subtraction. Ticks still placed for the earlier
    // low-level scale would miss their levels below the threshold.
    for (const auto& tick : meter.getAxis().getTicks())
        EXPECT_NEAR(tick.position, meter.levelToPosition(fromDecibels(tick.label.getIntValue() - 14.0)),
                    1e-5f)
            << "labels laid out with the new low-level scale";

    // Values of another type, no number, or out of range.
    settings.setProperty(LevelMeter::meterScaleKey, makeStringVariant("K-20"), false);
    // A plain integer is not the measurement type the meter looks for. Were its number used, 0
    // would mean sample peak and an oversampling of 1; the 4 expected below shows that the
    // default, true peak, is taken instead.
    settings.setProperty(LevelMeter::measurementModeKey, makeIntVariant(0), false);
    settings.setFloat(LevelMeter::midLevelKey, std::numeric_limits<float>::quiet_NaN());
    settings.setProperty(LevelMeter::peakHoldTimeKey, makeIntVariant(5), false);
    // A number of the right type but out of range is limited rather than replaced: 1000 becomes
    // 64, hence the 1 / 64 below.
    settings.setInt(LevelMeter::lowLevelScaleKey, 1000, false);
    settings.setFloat(LevelMeter::dropRateKey, -5.0f);
    EXPECT_NO_THROW(meter.applySettings());
    EXPECT_EQ(meter.getMeterMode(), Mode::DigitalFullScale);
    EXPECT_EQ(meter.getOversampling(), 4);
    // The threshold that is no number gives -20 here through the settings, not the minimum as in a
    // direct call of setMeterScale.
    EXPECT_EQ(meter.getScaleThreshold(), -20.0f);
    EXPECT_EQ(meter.getLowLevelScale(), 1.0f / 64.0f);
}

// First compares the rows offered with the expected table, then edits some of them on an embedded
// page and looks at the meter. The order of the table matters, as the controls are addressed by
// index further down.
TEST_F(LevelMeterTest, TheSettingsPageOffersTheSixSettingsAndAppliesThem)
{
    LevelMeter meter;
    const auto rows = meter.createSettingsProperties();
    struct Row
    {
        int key;
        std::string label;
        std::vector<std::pair<std::string, int>> options; // choices: text and value
        std::list<std::string> suggestions;               // text rows
    };
    const Row expected[] = {
        {LevelMeter::meterScaleKey,
         "Meter scales",
         {{"Digital full-scale", 0},
          {"K-20 (K-System large theater)", 1},
          {"K-14 (K-System home theater)", 2},
          {"K-12 (K-System broadcast)", 3}},
         {}},
        {LevelMeter::measurementModeKey, "Measurement mode", {{"Sample peak", 0}, {"True peak", 1}}, {}},
        {LevelMeter::peakHoldTimeKey, "Peak hold time (s)", {}, {"3", "5", "10", "30", "60"}},
        {LevelMeter::dropRateKey, "Level drop rate (dB/s)", {}, {"24", "48", "72", "96"}},
        {LevelMeter::midLevelKey,
         "Level Scale Threshold (dB)",
         {},
         {"-16", "-20", "-24", "-28", "-32", "-36", "-40", "-48"}},
        {LevelMeter::lowLevelScaleKey, "Downscaling factor for low levels", {}, {"1", "2", "4", "6", "8"}},
    };
    // Stops the test on a different count, since the loop steps an iterator through rows once per
    // expected entry without checking for the end.
    ASSERT_EQ(rows.size(), std::size(expected));
    auto row = rows.begin();
    for (const Row& want : expected)
    {
        SCOPED_TRACE(want.label);
        const auto& representation = **row++;
        EXPECT_EQ(representation.propertyKey, want.key);
        EXPECT_EQ(representation.label, want.label);
        // Rows come in two kinds: a fixed choice with texts and values, or a text row with
        // suggestions. The cast tells them apart, and a row that is neither fails at the assertion
        // in the other branch.
        if (const auto* choice = dynamic_cast<const velk::MultipleChoiceBase*>(&representation))
        {
            std::vector<std::pair<std::string, int>> options;
            for (const auto& option : choice->options)
                options.emplace_back(option.text, option.value);
            EXPECT_EQ(options, want.options);
            // This is an index into the options, not a value. Key 0 is the scale, whose stored
            // choice is the first option, digital full-scale; the other choice is the measurement
            // mode, stored as true peak, the second option.
            EXPECT_EQ(choice->getSelectedIndex(meter.getSettings()), want.key == 0 ? 0 : 1)
                << "the stored value";
        }
        else
        {
            const auto* text = dynamic_cast<const velk::TextEditorRepresentation*>(&representation);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->suggestions, want.suggestions);
        }
    }

    // Edited on a page and applied: every setting takes effect.
    PropertyEditor page("Analyzer Settings", &meter.getSettings(), PropertyEditor::embeddedPage);
    page.addProperties(rows);
    // The page writes to the meter's settings, and the meter listens to the page, so applyChanges
    // leads on to the meter taking the new values.
    page.addListener(&meter);
    // Text rows also use a combo box, one that accepts typed text, so a single list holds the
    // controls of all six rows in table order.
    std::vector<juce::ComboBox*> controls;
    for (const auto& element : page.getRows())
        controls.push_back(dynamic_cast<juce::ComboBox*>(element->getEditorComponent()));
    ASSERT_EQ(controls.size(), 6u);
    controls[0]->setSelectedId(LevelMeterModes::K14, juce::dontSendNotification);
    // JUCE reserves item id 0 for no selection, so the option with value 0 needs another id in the
    // combo box.
    controls[1]->setSelectedId(0x7fffffff, juce::dontSendNotification); // option value 0: sample peak
    controls[4]->setText("-24", juce::dontSendNotification);
    controls[5]->setText("2", juce::dontSendNotification);
    page.applyChanges();
    EXPECT_EQ(meter.getMeterMode(), Mode::K14);
    EXPECT_EQ(meter.getOversampling(), 1);
    EXPECT_EQ(meter.getScaleThreshold(), -24.0f);
    EXPECT_EQ(meter.getLowLevelScale(), 0.5f);
    // The hold time was not edited, but its row was applied with the rest. Reading 3 rather than
    // the 0 passed along shows that the value can still be read as a float afterwards.
    EXPECT_EQ(meter.getSettings().getFloat(LevelMeter::peakHoldTimeKey, 0.0f), 3.0f) << "kept its type";
}

// The channel count of a block may differ from the prepared one in either direction. The meter
// follows what was written: bars and held levels take the new count on the next timer call, and
// change back when blocks of the prepared count return.
TEST_F(LevelMeterTest, BlocksOfAnyChannelCountAndAMeterWithoutRate)
{
    for (const auto& [prepared, written] : {std::pair{2, 1}, std::pair{1, 2}, std::pair{2, 6}})
    {
        SCOPED_TRACE(testing::Message() << prepared << " prepared, " << written << " written");
        LevelMeter meter;
        meter.setSize(120, 300);
        meter.prepare(formatOf(prepared));
        // A signal with no channels and one with channels but no samples must both be accepted,
        // before any real block has arrived.
        meter.write(Signal());
        meter.write(Signal(written, 0));
        feed(meter, written, 0.5f);
        EXPECT_EQ(meter.getBarBounds().size(), static_cast<std::size_t>(written)) << "laid out again";
        EXPECT_EQ(meter.getLevels().held.size(), static_cast<std::size_t>(written));
        // The picture is not compared; rendering it makes sure that painting copes with the
        // changed number of channels.
        renderSnapshot(meter, "level-meter-channels");
        feed(meter, prepared, 0.25f);
        EXPECT_EQ(meter.getBarBounds().size(), static_cast<std::size_t>(prepared));
        renderSnapshot(meter, "level-meter-channels");
    }

    // Before the host prepares: no rate, no converter, never active.
    LevelMeter meter;
    meter.setCompact(true);
    meter.setSize(24, 192);
    // With a rate of 0 the block written next is dropped rather than queued, so the meter stays
    // idle. The levels still have two entries, both 0, so there is something to paint for both
    // channels.
    meter.prepare(formatOf(2, 0.0));
    feed(meter, 2, 0.5f);
    EXPECT_TRUE(meter.isIdle());
    EXPECT_EQ(meter.getQueuedSamples(), 0);
    EXPECT_EQ(meter.getLevels().peak, (std::vector<float>{0.0f, 0.0f}));
    renderSnapshot(meter, "level-meter-unprepared");
}

TEST_F(LevelMeterTest, DoubleClickAndResetMaximum)
{
    LevelMeter meter;
    meter.setOversampling(1);
    meter.setSize(120, 300);
    meter.prepare(formatOf(2));
    feed(meter, 2, 0.5f);
    // The argument asks to keep the overall maximum: true leaves the 0.5 in place, false clears
    // it.
    meter.resetMaximum(true);
    EXPECT_EQ(meter.getLevels().overallMaximum, 0.5f) << "kept";
    meter.resetMaximum(false);
    EXPECT_EQ(meter.getLevels().overallMaximum, 0.0f);
    // Feeds again because the maximum was just cleared; otherwise the double click would have
    // nothing to clear and the checks would prove little.
    feed(meter, 2, 0.5f);
    SyntheticMouse(meter).doubleClick({60.0f, 100.0f});
    EXPECT_EQ(meter.getLevels().held, (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(meter.getLevels().overallMaximum, 0.0f);
}

// The chorus hands every block it returns to the meter under its processing lock; bypassed, that is
// the input itself.
TEST_F(LevelMeterTest, ReadsWhatTheChorusWritesToIt)
{
    velk::audio::Chorus chorus;
    ASSERT_TRUE(chorus.prepare(formatOf(2), formatOf(2)));
    LevelMeter meter;
    meter.setOversampling(1);
    meter.setSize(24, 192);
    meter.prepare(chorus.getOutputFormat());
    chorus.addAudioWriter(&meter);
    Signal half(2, 480);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 480; ++i)
            half.getWritePointer(channel)[i] =
                0.5f * static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * i / 48.0));
    for (int block = 0; block < 10; ++block)
        chorus.process(half, true);
    // The chorus was given the address of the meter, which is a local declared after it and
    // destroyed first, so the meter is taken off the list before it goes.
    chorus.removeAudioWriter(&meter);
    // Louder than the sine on purpose: had this block reached the meter, the maximum would read
    // about -0.92 dB.
    chorus.process(Signal(2, 4800, 0.9), true);
    // A single call reads all ten blocks, 4800 samples, which have been waiting in the meter since
    // they were written.
    meter.timerCallback();
    EXPECT_EQ(LevelMeter::formatLevel(meter.getLevels().held[1], 0.0f), "-6.02");
    EXPECT_EQ(LevelMeter::formatLevel(meter.getLevels().overallMaximum, 0.0f), "-6.02")
        << "nothing arrives once removed";
}

} // namespace
