// The chorus's 31 parameters as a host sees them through VST3: names, units, ranges (through the
// texts of the range's ends), defaults, step counts and text round trips.

#include "host/HostTest.h"
#include "support/ChorusParameterRows.h"

#include <charconv>
#include <cmath>
#include <string>

namespace
{

constexpr int continuous = 0;

/** The step count a host sees: every value of an integer range, two for a switch. */
int stepsOf(const ChorusParameterRow& row)
{
    switch (row.type)
    {
    case ChorusParameterRow::integer:
        return static_cast<int>(row.maximum - row.minimum) + 1;
    case ChorusParameterRow::boolean:
        return 2;
    case ChorusParameterRow::floating:
        break;
    }
    return continuous;
}

constexpr int productParameterCount = 31;

/** The plug-in's text for a plain value: the value with the parameter's decimals, a blank and the
    unit; "Off" or "On" for a switch. */
juce::String valueText(const ChorusParameterRow& row, float value)
{
    if (row.type == ChorusParameterRow::boolean)
        return value >= 0.5f ? "On" : "Off";
    char digits[64];
    const auto end =
        std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::fixed, row.decimals).ptr;
    return juce::String(digits, static_cast<size_t>(end - digits)) + " " + row.unit;
}

float normalised(const ChorusParameterRow& row, float value)
{
    return (value - row.minimum) / (row.maximum - row.minimum);
}

class Parameters : public HostTest
{
};

TEST_F(Parameters, HostSeesTheChorusParametersThenTheFrameworksOwn)
{
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    auto& instance = plugin->getInstance();
    const auto& parameters = instance.getParameters();

    // The framework adds its bypass switch and, with more than one program, a program selector.
    ASSERT_EQ(parameters.size(), productParameterCount + (instance.getNumPrograms() > 1 ? 2 : 1));
    EXPECT_EQ(instance.getBypassParameter(), parameters[productParameterCount]);
    if (instance.getNumPrograms() > 1)
    {
        EXPECT_EQ(parameters[productParameterCount + 1]->getName(100), "Program");
    }

    ASSERT_EQ(chorusParameterTable().size(), static_cast<std::size_t>(productParameterCount));
    for (int i = 0; i < productParameterCount; ++i)
    {
        const ChorusParameterRow& row = chorusParameterTable()[static_cast<std::size_t>(i)];
        const auto* parameter = parameters[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(parameter->getName(100), row.id);
        EXPECT_EQ(parameter->getLabel(), row.unit);
        EXPECT_TRUE(parameter->isAutomatable());
        EXPECT_EQ(parameter->getNumSteps(), stepsOf(row) == continuous
                                                ? juce::AudioProcessor::getDefaultNumParameterSteps()
                                                : stepsOf(row));
        EXPECT_EQ(parameter->isDiscrete(), stepsOf(row) != continuous);

        // The range shows in the texts of its ends; the default in the default value and its text.
        EXPECT_EQ(parameter->getText(0.0f, 100), valueText(row, row.minimum));
        EXPECT_EQ(parameter->getText(1.0f, 100), valueText(row, row.maximum));
        EXPECT_NEAR(parameter->getDefaultValue(), normalised(row, row.defaultValue), 1.0e-6f);
        EXPECT_NEAR(parameter->getValue(), parameter->getDefaultValue(), 1.0e-6f);
        EXPECT_EQ(parameter->getText(parameter->getDefaultValue(), 100), valueText(row, row.defaultValue));
    }
}

TEST_F(Parameters, TextsRoundTripThroughThePlugin)
{
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    const auto& parameters = plugin->getInstance().getParameters();
    ASSERT_GE(parameters.size(), productParameterCount);

    ASSERT_EQ(chorusParameterTable().size(), static_cast<std::size_t>(productParameterCount));
    for (int i = 0; i < productParameterCount; ++i)
    {
        const ChorusParameterRow& row = chorusParameterTable()[static_cast<std::size_t>(i)];
        const auto* parameter = parameters[i];
        SCOPED_TRACE(row.id);
        // A text is exact to half a unit of its last decimal.
        const float tolerance =
            0.5f * std::pow(10.0f, static_cast<float>(-row.decimals)) / (row.maximum - row.minimum);
        for (const float value : {0.0f, 0.1f, 0.37f, 0.5f, 0.9f, 1.0f})
        {
            const auto text = parameter->getText(value, 100);
            const float back = parameter->getValueForText(text);
            EXPECT_NEAR(back, value, tolerance + 1.0e-6f) << text;
            EXPECT_EQ(parameter->getText(back, 100), text);
        }
    }
}

TEST_F(Parameters, TextsAreReadInTheParametersTermsAndKeptInRange)
{
    struct Case
    {
        const char* name;
        const char* text;
        float value;
    };
    const Case cases[] = {
        {"DryLevel", "12", 60.0f / 66.0f}, {"DryLevel", "12 dB", 60.0f / 66.0f},
        {"DryLevel", "1000", 1.0f},        {"DryLevel", "-1000", 0.0f},
        {"PreDelay", "250", 0.5f},         {"VoiceCount", "6", 1.0f},
        {"BypassDry", "On", 1.0f},         {"BypassDry", "Off", 0.0f},
        {"BypassDry", "1", 1.0f},
    };

    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.name) + " from " + c.text);
        const auto* parameter = plugin->findParameter(c.name);
        ASSERT_NE(parameter, nullptr);
        EXPECT_NEAR(parameter->getValueForText(c.text), c.value, 1.0e-6f);
    }
}

} // namespace
