/*
 * Checks how a processor's parameters look to a host: their names and steps, the conversions
 * between plain values, normalised values and texts, and which changes the host is told of. The
 * tests put a processor in a wrapper, reach its ParameterWrapper objects by host index, and
 * compare their answers with the processor's values or with the events a HostRecorder has
 * collected. An empty slot in the processor makes host and engine indices differ, so events carry
 * host indices while calls on the processor take engine indices.
 */
#include "plugin/host/ParameterWrapper.h"
#include "support/ChorusParameterTable.h"
#include "support/WrapperTestSupport.h"

#include "plugin/product/ChoralisWrapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{

using velk::ParameterWrapper;

/** The test processor with gestures that stay open until closed, as an editor control holds them. */
class GestureProcessor : public PresetTestProcessor
{
public:
    // Sends the beginning alone, without a value, so a test can make its own changes before
    // closeGesture. The index is the engine's.
    void openGesture(int index)
    {
        notifyListeners([index](Listener& listener) { listener.gestureBegin(index); });
    }

    void closeGesture(int index)
    {
        notifyListeners([index](Listener& listener) { listener.gestureEnd(index); });
    }
};

/** Reports a logarithmic value mapping for "Rate" (0.5 to 10 Hz). */
class LogarithmicProcessor : public PresetTestProcessor
{
public:
    // Replaces only the mapping of Rate; its name, range and default stay those of the base class.
    velk::audio::ParameterDescriptor getParameterDescriptor(int index) const override
    {
        velk::audio::ParameterDescriptor descriptor = PresetTestProcessor::getParameterDescriptor(index);
        if (index == rate)
            descriptor.valueMapping = 1;
        return descriptor;
    }
};

class ParameterWrapperTest : public ::testing::Test
{
protected:
    // Takes a host index. The cast is to a reference, so a parameter of another type throws
    // std::bad_cast instead of giving null.
    ParameterWrapper& parameter(juce::AudioProcessor& wrapper, int index)
    {
        return dynamic_cast<ParameterWrapper&>(*wrapper.getParameters()[index]);
    }

    WrapperEnvironment environment;
};

TEST_F(ParameterWrapperTest, ShowsEveryChorusParameterWithItsNameUnitStepsAndDefault)
{
    ChoralisWrapper wrapper(std::make_shared<velk::audio::ChoralisProcessor>());
    const auto& table = chorusParameterTable();
    ASSERT_EQ(wrapper.getParameters().size(), static_cast<int>(table.size()));

    for (size_t i = 0; i < table.size(); ++i)
    {
        const ChorusParameterRow& row = table[i];
        ParameterWrapper& adapter = parameter(wrapper, static_cast<int>(i));
        SCOPED_TRACE(row.id);
        EXPECT_EQ(adapter.getEngineIndex(), static_cast<int>(i));
        EXPECT_EQ(adapter.getName(100), row.id);
        EXPECT_EQ(adapter.getLabel(), row.unit);
        // A switch has two steps and an integer parameter one for each value, as in 1 to 6 for
        // VoiceCount. The largest int stands for a continuous range.
        const int steps = row.type == ChorusParameterRow::integer   ? 6
                          : row.type == ChorusParameterRow::boolean ? 2
                                                                    : std::numeric_limits<int>::max();
        EXPECT_EQ(adapter.getNumSteps(), steps);
        EXPECT_EQ(adapter.isDiscrete(), row.type != ChorusParameterRow::floating);
        // The default is its share of the range: DryLevel runs from -48 to 18 dB with a default of
        // 0, which gives 48 / 66, about 0.727.
        EXPECT_NEAR(adapter.getDefaultValue(), (row.defaultValue - row.minimum) / (row.maximum - row.minimum),
                    1e-6);
        EXPECT_NEAR(adapter.getValue(), adapter.getDefaultValue(), 1e-6);
        EXPECT_TRUE(adapter.isAutomatable());
        EXPECT_FALSE(adapter.isMetaParameter());
    }
}

TEST_F(ParameterWrapperTest, MapsBetweenPlainAndNormalisedValuesAndTexts)
{
    ChoralisWrapper wrapper(std::make_shared<velk::audio::ChoralisProcessor>());
    auto processor = wrapper.getProcessor();
    ParameterWrapper& dryLevel = parameter(wrapper, 1);
    ParameterWrapper& preDelay = parameter(wrapper, 7);

    EXPECT_NEAR(dryLevel.getValue(), 48.0f / 66.0f, 1e-6);
    // PreDelay runs from 0 to 500 ms. The value is read back from the processor, so setValue has
    // to write through to it.
    preDelay.setValue(0.5f);
    EXPECT_FLOAT_EQ(processor->getParameterValue(7), 250.0f);

    // A maximum length of 0 means no limit for getText, while getName takes it literally and gives
    // an empty string. A positive length cuts the text without rounding.
    EXPECT_EQ(preDelay.getText(0.5f, 0), "250.0 ms");
    EXPECT_EQ(preDelay.getText(0.5f, 4), "250.");
    EXPECT_EQ(preDelay.getName(0), "");
    EXPECT_EQ(preDelay.getName(4), "PreD");

    // Outside the range the mapping goes on linearly; the engine limits what it stores.
    EXPECT_FLOAT_EQ(preDelay.fromNormalised(1.5f), 750.0f);
    EXPECT_FLOAT_EQ(preDelay.toNormalised(-250.0f), -0.5f);
}

TEST_F(ParameterWrapperTest, LogarithmicMappingUsesDecimalLogarithms)
{
    auto processor = std::make_shared<LogarithmicProcessor>();
    auto wrapper = makeTestWrapper(processor);
    ParameterWrapper& rate = parameter(*wrapper, 3); // host index 3 is engine index 4 (slot 2 is empty)
    ASSERT_EQ(rate.getEngineIndex(), PresetTestProcessor::rate);

    // Rate stands at 1 Hz, so its logarithmic position is 0.301 / 1.301, about 0.231. A linear
    // mapping would give 0.5 / 9.5, about 0.053.
    const float expected = (std::log10(1.0f) - std::log10(0.5f)) / (std::log10(10.0f) - std::log10(0.5f));
    EXPECT_NEAR(rate.getValue(), expected, 1e-6);
    EXPECT_NEAR(rate.fromNormalised(rate.toNormalised(3.0f)), 3.0f, 1e-5);
    EXPECT_NEAR(rate.fromNormalised(1.0f), 10.0f, 1e-5);
}

TEST_F(ParameterWrapperTest, ReadsValuesFromTextsClampedToTheRange)
{
    ChoralisWrapper wrapper(std::make_shared<velk::audio::ChoralisProcessor>());
    struct Case
    {
        int index;
        const char* text;
        float expected;
    };
    // The expected values are normalised: 12 dB gives (12 + 48) / 66 and four voices give (4 - 1)
    // / 5 = 0.6. Spaces around the number and a unit after it are ignored. A text without a number
    // counts as 0, which for DryLevel is 0 dB and not the bottom of the range.
    const Case cases[] = {
        {1, "12", 60.0f / 66.0f},      // DryLevel
        {1, "12.0 dB", 60.0f / 66.0f}, //
        {1, "  -48", 0.0f},            //
        {1, "100", 1.0f},              // clamped
        {1, "-1e9", 0.0f},             // clamped
        {1, "loud", 48.0f / 66.0f},    // no number: 0 dB
        {0, "4", 0.6f},                // VoiceCount 1..6
        {0, "4 ", 0.6f},               //
        {0, "9", 1.0f},                //
        {20, "On", 1.0f},              // BypassDry
        {20, "on", 1.0f},              //
        {20, " Off ", 0.0f},           //
        {20, "1", 1.0f},               //
        {20, "0", 0.0f},               //
        {9, "On", 1.0f},               // EqualizerEnabled
    };
    for (const Case& c : cases)
        EXPECT_NEAR(parameter(wrapper, c.index).getValueForText(c.text), c.expected, 1e-6)
            << c.index << " '" << c.text << "'";
}

TEST_F(ParameterWrapperTest, ReadsTranslatedSwitchTexts)
{
    // The translation file and LANG are both in place before createPluginFilter builds the
    // wrapper, so the language is settled whenever the plug-in looks for it.
    environment.write(environment.installedFolder().getChildFile("Localization/Choralis_de.loc"),
                      "language: German\n\"Off\" = \"Aus\"\n\"On\" = \"Ein\"\n");
    const ScopedEnvironment german("LANG", "de_DE.UTF-8");
    const std::unique_ptr<juce::AudioProcessor> wrapper(createPluginFilter());
    ParameterWrapper& bypassDry = parameter(*wrapper, 20);

    EXPECT_EQ(bypassDry.getText(1.0f, 0), "Ein");
    // The English words and the digits stay valid beside the translated words, so a text written
    // under another language can still be read.
    for (const char* text : {"Ein", "ein", "On", "1"})
        EXPECT_FLOAT_EQ(bypassDry.getValueForText(text), 1.0f) << text;
    for (const char* text : {"Aus", "Off", "0"})
        EXPECT_FLOAT_EQ(bypassDry.getValueForText(text), 0.0f) << text;
}

TEST_F(ParameterWrapperTest, ForwardsChangesToTheHostOnlyInsideGestures)
{
    auto processor = std::make_shared<GestureProcessor>();
    auto wrapper = makeTestWrapper(processor);
    HostRecorder host;
    wrapper->addListener(&host);
    // Host indices: 0 Level, 1 Voices, 2 Enabled, 3 Rate, 4 Depth.

    processor->setParameterValueWithGesture(PresetTestProcessor::depth, 50.0f);
    EXPECT_EQ(host.events, (std::vector<std::string>{"begin 4", "value 4 0.5000", "end 4"}));

    // Host automation reaches the processor's listeners (an editor) but is not sent back.
    struct SourceRecorder : velk::audio::BaseAudioProcessor::Listener
    {
        void parameterChanged(int index, float, const void* source) override
        {
            changes.emplace_back(index, source);
        }
        std::vector<std::pair<int, const void*>> changes;
    } editor;
    processor->addListener(&editor);
    host.events.clear();
    // Level becomes -48 + 0.25 * 66 = -31.5 dB. The wrapper names itself as the source, which lets
    // a listener tell host automation from other changes.
    parameter(*wrapper, 0).setValue(0.25f);
    processor->removeListener(&editor);
    EXPECT_EQ(editor.changes, (std::vector<std::pair<int, const void*>>{{0, &parameter(*wrapper, 0)}}));
    EXPECT_FLOAT_EQ(processor->getParameterValue(PresetTestProcessor::level), -31.5f);
    // None of the next four changes may reach the host: Level has no open gesture, Rate changes
    // while only the gesture of Enabled is open, and the two changes of Enabled name the processor
    // or the wrapper as their source. The events were last cleared before setValue, so the
    // comparison below covers that call too.
    processor->setParameterValue(PresetTestProcessor::level, 6.0f, nullptr, true); // no gesture
    processor->openGesture(PresetTestProcessor::enabled);
    processor->setParameterValue(PresetTestProcessor::rate, 2.0f, nullptr, true); // another parameter
    processor->setParameterValue(PresetTestProcessor::enabled, 0.0f, processor.get(),
                                 true); // the processor's own
    processor->setParameterValue(PresetTestProcessor::enabled, 0.0f, &parameter(*wrapper, 2), true);
    processor->closeGesture(PresetTestProcessor::enabled);
    EXPECT_EQ(host.events, (std::vector<std::string>{"begin 2", "end 2"}));
    EXPECT_FALSE(parameter(*wrapper, 2).isInGesture());

    // The recorder is declared after the wrapper and destroyed before it, so it must leave the
    // listener list first.
    wrapper->removeListener(&host);
}

TEST_F(ParameterWrapperTest, TellsTheHostOfValuesThatChangedWithoutGestures)
{
    auto processor = std::make_shared<PresetTestProduct>();
    auto wrapper = makeTestWrapper(processor);
    HostRecorder host;
    wrapper->addListener(&host);

    // The host sets Level and Depth itself, Voices changes unheard; an undo back to the defaults
    // then tells the host of Level and Depth, the values it last heard of otherwise.
    processor->pushUndoSnapshot();
    parameter(*wrapper, 0).setValue(1.0f);
    parameter(*wrapper, 4).setValue(1.0f);
    // The last argument turns off the notification, so the host does not learn that Voices is now
    // 6.
    processor->setParameterValue(PresetTestProcessor::voices, 6.0f, nullptr, false);
    ASSERT_TRUE(host.events.empty());

    // The values go out from the message thread once the load is over.
    processor->undo();
    EXPECT_FLOAT_EQ(processor->getParameterValue(PresetTestProcessor::voices), 4.0f);
    EXPECT_TRUE(host.events.empty());
    dispatchPendingMessages();
    // Voices is absent because the undo returns it to 4, the value the host still holds for it.
    EXPECT_EQ(host.events, (std::vector<std::string>{
                               "value 0 " + juce::String(48.0f / 66.0f, 4).toStdString(), "value 4 0.2000"}));

    // A change made with a gesture is told once, not again when a state is announced.
    host.events.clear();
    processor->pushUndoSnapshot();
    processor->setParameterValueWithGesture(PresetTestProcessor::rate, 2.0f);
    EXPECT_EQ(host.events.size(), 3u);
    host.events.clear();
    processor->undo();
    // Messages run after the undo and again after the redo, so the host hears of 1 Hz before 2 Hz
    // replaces it.
    dispatchPendingMessages();
    processor->redo();
    dispatchPendingMessages();
    const std::string rateAt1 = juce::String(0.5f / 9.5f, 4).toStdString();
    const std::string rateAt2 = juce::String(1.5f / 9.5f, 4).toStdString();
    EXPECT_EQ(host.events, (std::vector<std::string>{"value 3 " + rateAt1, "value 3 " + rateAt2}));
    wrapper->removeListener(&host);
}

} // namespace
