/*
 * Checks float, int and bool parameters through their common base, which passes values as float
 * whatever type is stored. A parameter gets its range and default from setup; after that, setValue
 * rounds where the type needs it, limits the result to the range and raises a changed flag that
 * the owner clears. The tests follow this path with halves, huge values, infinities and NaN. They
 * also cover the texts of bool parameters in two languages and the descriptor that copies a
 * parameter's fixed fields.
 */
#include "engine/processors/ProcessorParameter.h"
#include "engine/processors/BoolProcessorParameter.h"
#include "engine/processors/ParameterDescriptor.h"
#include "engine/processors/TypedProcessorParameter.h"

#include "engine/core/TranslationFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{

using velk::audio::BoolProcessorParameter;
using velk::audio::ParameterDescriptor;
using velk::audio::ProcessorParameter;
using velk::audio::TypedProcessorParameter;

constexpr float infinity = std::numeric_limits<float>::infinity();
// NaN is unequal to everything, itself included, so tests that feed it in compare the stored value
// with the one from before.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST(ProcessorParameter, ConstructionLeavesEveryFieldAtItsDefault)
{
    TypedProcessorParameter<float> floatParameter;
    TypedProcessorParameter<int> intParameter;
    BoolProcessorParameter boolParameter;

    struct Case
    {
        // Refers to the parameters declared above, so they must outlive the table. Access through
        // the base class lets one loop check all three types.
        const ProcessorParameter& parameter;
        bool discrete;
    };
    // Before setup even the bool parameter has the range 0 to 0. Being discrete is what sets it
    // apart from the others, and an int parameter is not discrete by itself.
    const Case cases[] = {{floatParameter, false}, {intParameter, false}, {boolParameter, true}};
    for (const auto& c : cases)
    {
        // Starts at a value that is not expected, so the zeros below prove that getRange wrote
        // both outputs.
        float minimum = -1.0f;
        float maximum = -1.0f;
        c.parameter.getRange(minimum, maximum);
        EXPECT_EQ(minimum, 0.0f);
        EXPECT_EQ(maximum, 0.0f);
        EXPECT_EQ(c.parameter.getValue(), 0.0f);
        EXPECT_EQ(c.parameter.getDefaultValue(), 0.0f);
        EXPECT_EQ(c.parameter.getDecimals(), 0);
        EXPECT_EQ(c.parameter.getName(), "");
        EXPECT_EQ(c.parameter.getUnit(), "");
        EXPECT_EQ(c.parameter.getValueMapping(), 0);
        EXPECT_FALSE(c.parameter.getValueToTextFunction());
        EXPECT_EQ(c.parameter.isDiscrete(), c.discrete);
        EXPECT_FALSE(c.parameter.isMeta());
        EXPECT_TRUE(c.parameter.isAutomatable());
        EXPECT_FALSE(c.parameter.isChanged());
        EXPECT_FALSE(c.parameter.gestureInProgress);
    }
}

TEST(ProcessorParameter, SetupStoresTheFieldsAndStartsAtTheDefault)
{
    TypedProcessorParameter<float> level;
    level.setup("DryLevel", "dB", {-48.0f, 18.0f}, -6.5f, 1);
    TypedProcessorParameter<int> voices;
    voices.setup("VoiceCount", "", {1, 6}, 4, 0);
    BoolProcessorParameter enabled;
    // The bool setup takes no range or decimals. It ends up with 0 to 1 and no decimals, and it is
    // the one that brings its own text function.
    enabled.setup("EnableHighPass", "", true);

    struct Case
    {
        const ProcessorParameter& parameter;
        std::string name, unit;
        float minimum, maximum, defaultValue;
        int decimals;
        bool hasText;
    };
    const Case cases[] = {
        {level, "DryLevel", "dB", -48.0f, 18.0f, -6.5f, 1, false},
        {voices, "VoiceCount", "", 1.0f, 6.0f, 4.0f, 0, false},
        {enabled, "EnableHighPass", "", 0.0f, 1.0f, 1.0f, 0, true},
    };
    for (const auto& c : cases)
    {
        float minimum = 0.0f;
        float maximum = 0.0f;
        c.parameter.getRange(minimum, maximum);
        EXPECT_EQ(c.parameter.getName(), c.name);
        EXPECT_EQ(c.parameter.getUnit(), c.unit) << c.name;
        EXPECT_EQ(minimum, c.minimum) << c.name;
        EXPECT_EQ(maximum, c.maximum) << c.name;
        EXPECT_EQ(c.parameter.getDefaultValue(), c.defaultValue) << c.name;
        EXPECT_EQ(c.parameter.getValue(), c.defaultValue) << c.name;
        EXPECT_EQ(c.parameter.getDecimals(), c.decimals) << c.name;
        EXPECT_EQ(c.parameter.getValueMapping(), 0) << c.name;
        EXPECT_EQ(static_cast<bool>(c.parameter.getValueToTextFunction()), c.hasText) << c.name;
        // Setup moves the value to the default without raising the flag, so a new parameter does
        // not look as if someone had changed it.
        EXPECT_FALSE(c.parameter.isChanged()) << c.name;
    }
    EXPECT_TRUE(enabled.isDiscrete());
}

TEST(ProcessorParameter, FloatValuesAreLimitedToTheRange)
{
    struct Case
    {
        float input;
        float expected;
    };
    // Both limits belong to the range and pass unchanged. Infinities end at the nearer limit like
    // any other value that is too large or too small; only NaN is treated differently.
    const Case cases[] = {
        {5.25f, 5.25f},   {-48.0f, -48.0f},  {18.0f, 18.0f},      {20.0f, 18.0f},
        {-60.0f, -48.0f}, {infinity, 18.0f}, {-infinity, -48.0f}, {1e38f, 18.0f},
    };
    for (const auto& c : cases)
    {
        TypedProcessorParameter<float> parameter;
        parameter.setup("EffectLevel", "dB", {-48.0f, 18.0f}, 0.0f, 1);
        parameter.setValue(c.input);
        EXPECT_EQ(parameter.getValue(), c.expected) << "input " << c.input;
        EXPECT_TRUE(parameter.isChanged()) << "input " << c.input;
    }
}

TEST(ProcessorParameter, IntValuesRoundHalvesToEvenThenLimit)
{
    constexpr int intMin = std::numeric_limits<int>::min();
    constexpr int intMax = std::numeric_limits<int>::max();
    struct Case
    {
        int minimum, maximum;
        float input;
        int expected;
    };
    // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The inputs 0.49999997 and
    // 2.5000002 lie just beside a half and catch rounding done by adding 0.5 and cutting off: in
    // float, 0.49999997 + 0.5 becomes 1. Limiting follows the rounding, so 0 in the range 1 to 6
    // gives 1.
    const Case cases[] = {
        {1, 6, 3.5f, 4},
        {1, 6, 2.5f, 2},
        {1, 6, 3.6f, 4},
        {1, 6, 9.0f, 6},
        {1, 6, -1.0f, 1},
        {1, 6, 0.0f, 1},
        {-10, 10, 0.5f, 0},
        {-10, 10, 1.5f, 2},
        {-10, 10, 2.5f, 2},
        {-10, 10, 3.5f, 4},
        {-10, 10, -0.5f, 0},
        {-10, 10, -1.5f, -2},
        {-10, 10, -2.5f, -2},
        {-10, 10, 0.49999997f, 0},
        {-10, 10, 2.5000002f, 3},
        {1, 6, infinity, 6},
        {1, 6, -infinity, 1},
        // Beyond the int range: limited before the conversion, which would otherwise be undefined.
        {intMin, intMax, 3e9f, intMax},
        {intMin, intMax, -3e9f, intMin},
        {intMin, intMax, infinity, intMax},
        {intMin, intMax, -1e38f, intMin},
    };
    for (const auto& c : cases)
    {
        TypedProcessorParameter<int> parameter;
        parameter.setup("VoiceCount", "", {c.minimum, c.maximum}, c.minimum, 0);
        parameter.setValue(c.input);
        // Compares the stored int, because a float cannot hold the largest int exactly: 2147483647
        // would become 2147483648.
        EXPECT_EQ(parameter.getTypedValue(), c.expected)
            << "input " << c.input << " in " << c.minimum << ".." << c.maximum;
        EXPECT_TRUE(parameter.isChanged());
    }
}

TEST(ProcessorParameter, BoolValuesRoundThenLimit)
{
    struct Case
    {
        float input;
        bool expected;
    };
    // Follows the int rules with the range 0 to 1: 0.5 rounds to the even 0 and is false, while
    // 1.5 rounds to 2, is limited to 1 and is true.
    const Case cases[] = {
        {0.0f, false},
        {1.0f, true},
        {0.4f, false},
        {0.6f, true},
        {0.5f, false},
        {1.5f, true},
        {2.0f, true},
        {1e38f, true},
        {infinity, true},
        {-infinity, false},
        {-0.4f, false},
        // Below the minimum gives the minimum, as for int parameters.
        {-1.0f, false},
    };
    for (const auto& c : cases)
    {
        BoolProcessorParameter parameter;
        // The default is the opposite of the expected result, so a setValue that did nothing would
        // fail the check.
        parameter.setup("BypassDry", "", !c.expected);
        parameter.setValue(c.input);
        EXPECT_EQ(parameter.getTypedValue(), c.expected) << "input " << c.input;
        EXPECT_EQ(parameter.getValue(), c.expected ? 1.0f : 0.0f) << "input " << c.input;
        EXPECT_TRUE(parameter.isChanged()) << "input " << c.input;
    }
}

TEST(ProcessorParameter, ChangedFlagIsSetByEverySetValueAndClearedByTheOwner)
{
    TypedProcessorParameter<float> parameter;
    // The default equals the maximum. Setting 20 is therefore limited to 18, the value already
    // stored.
    parameter.setup("DryLevel", "dB", {-48.0f, 18.0f}, 18.0f, 1);

    // The stored value does not change, yet the flag is set.
    parameter.setValue(20.0f);
    EXPECT_EQ(parameter.getValue(), 18.0f);
    EXPECT_TRUE(parameter.isChanged());

    // Returns whether the flag was set while clearing it, so the first call gives true and the
    // second false. An owner can test and reset in one step.
    EXPECT_TRUE(parameter.clearChanged());
    EXPECT_FALSE(parameter.isChanged());
    EXPECT_FALSE(parameter.clearChanged());

    parameter.setValue(18.0f);
    EXPECT_TRUE(parameter.isChanged());
}

TEST(ProcessorParameter, NanIsRefusedWithoutSettingTheChangedFlag)
{
    TypedProcessorParameter<float> level;
    level.setup("DryLevel", "dB", {-48.0f, 18.0f}, 0.0f, 1);
    TypedProcessorParameter<int> voices;
    voices.setup("VoiceCount", "", {1, 6}, 4, 0);
    BoolProcessorParameter enabled;
    enabled.setup("EqualizerEnabled", "", false);

    ProcessorParameter* const parameters[] = {&level, &voices, &enabled};
    for (ProcessorParameter* parameter : parameters)
    {
        // The value 1 is valid in all three ranges, and clearing the flag afterwards means that a
        // raised flag can come only from the NaN calls.
        parameter->setValue(1.0f);
        const float before = parameter->getValue();
        parameter->clearChanged();

        parameter->setValue(nan);
        // The sign makes no difference. Comparisons with NaN are false, so limiting by comparisons
        // alone would not reliably keep it out.
        parameter->setValue(-nan);
        EXPECT_EQ(parameter->getValue(), before) << parameter->getName();
        EXPECT_FALSE(parameter->isChanged()) << parameter->getName();
    }
}

TEST(BoolProcessorParameter, ValueTextsFollowTheRoundedValue)
{
    BoolProcessorParameter parameter;
    parameter.setup("BypassEffect", "", false);
    const auto& text = parameter.getValueToTextFunction();
    // The function is empty before setup, so the test must stop here instead of calling an empty
    // one.
    ASSERT_TRUE(text);

    struct Case
    {
        float value;
        const char* expected;
    };
    // The text function rounds like setValue but does not limit. 1.5 becomes 2 and reads
    // "Invalid", although setValue would store it as true; -0.5 rounds to zero and reads "Off".
    const Case cases[] = {
        {0.0f, "Off"},       {1.0f, "On"},          {0.4f, "Off"},     {0.5f, "Off"},      {0.6f, "On"},
        {-0.5f, "Off"},      {1.5f, "Invalid"},     {2.0f, "Invalid"}, {-1.0f, "Invalid"}, {1e38f, "Invalid"},
        {-1e38f, "Invalid"}, {infinity, "Invalid"}, {nan, "Invalid"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(c.value), c.expected) << "value " << c.value;
}

using BoolProcessorParameterTranslation = TranslationFixture;

TEST_F(BoolProcessorParameterTranslation, SwitchTextsAreTranslatedAtSetupInvalidWhenAsked)
{
    // Set up before the language changes, so its two switch texts are fixed in English.
    BoolProcessorParameter englishSetup;
    englishSetup.setup("BypassDry", "", false);

    installGerman();
    BoolProcessorParameter germanSetup;
    germanSetup.setup("BypassDry", "", false);

    EXPECT_EQ(germanSetup.getValueToTextFunction()(0.0f), "Aus");
    EXPECT_EQ(germanSetup.getValueToTextFunction()(1.0f), "Ein");
    EXPECT_EQ(germanSetup.getValueToTextFunction()(2.0f), "Ungültig");

    EXPECT_EQ(englishSetup.getValueToTextFunction()(1.0f), "On");
    // The same function gives "On" from its setup and the German word for an invalid value,
    // because that text is looked up at the moment of the call.
    EXPECT_EQ(englishSetup.getValueToTextFunction()(2.0f), "Ungültig");
}

TEST(ParameterDescriptor, DescribesAMissingParameterByDefault)
{
    const ParameterDescriptor descriptor;
    EXPECT_EQ(descriptor.name, "");
    EXPECT_EQ(descriptor.unit, "");
    EXPECT_EQ(descriptor.minimum, 0.0f);
    EXPECT_EQ(descriptor.maximum, 0.0f);
    EXPECT_EQ(descriptor.defaultValue, 0.0f);
    // Differs from a parameter before setup, which has 0 decimals. The valid flag is what marks a
    // descriptor without a parameter.
    EXPECT_EQ(descriptor.decimals, 2);
    EXPECT_EQ(descriptor.valueMapping, 0);
    EXPECT_FALSE(descriptor.discrete);
    EXPECT_FALSE(descriptor.valid);
    EXPECT_FALSE(descriptor.meta);
    EXPECT_TRUE(descriptor.automatable);
}

TEST(ParameterDescriptor, CopiesTheParametersFields)
{
    TypedProcessorParameter<float> rate;
    rate.setup("FrequencyModulationRate", "Hz", {0.5f, 10.0f}, 1.0f, 2);
    // Moves the value away from the default of 1, so a descriptor that took the current value as
    // its default would show 7.
    rate.setValue(7.0f);
    rate.setMeta(true);
    rate.setAutomatable(false);
    TypedProcessorParameter<int> voices;
    voices.setup("VoiceCount", "", {1, 6}, 4, 0);
    // Int parameters are not discrete unless told so, whereas the bool parameter below is discrete
    // without a call.
    voices.setDiscrete(true);
    BoolProcessorParameter peak;
    peak.setup("EnablePeak", "", false);

    struct Case
    {
        const ProcessorParameter& parameter;
        std::string name, unit;
        float minimum, maximum, defaultValue;
        int decimals;
        bool discrete, meta, automatable;
    };
    const Case cases[] = {
        {rate, "FrequencyModulationRate", "Hz", 0.5f, 10.0f, 1.0f, 2, false, true, false},
        {voices, "VoiceCount", "", 1.0f, 6.0f, 4.0f, 0, true, false, true},
        {peak, "EnablePeak", "", 0.0f, 1.0f, 0.0f, 0, true, false, true},
    };
    for (const auto& c : cases)
    {
        const ParameterDescriptor descriptor(c.parameter);
        EXPECT_EQ(descriptor.name, c.name);
        EXPECT_EQ(descriptor.unit, c.unit) << c.name;
        EXPECT_EQ(descriptor.minimum, c.minimum) << c.name;
        EXPECT_EQ(descriptor.maximum, c.maximum) << c.name;
        EXPECT_EQ(descriptor.defaultValue, c.defaultValue) << c.name;
        EXPECT_EQ(descriptor.decimals, c.decimals) << c.name;
        EXPECT_EQ(descriptor.valueMapping, 0) << c.name;
        EXPECT_EQ(descriptor.discrete, c.discrete) << c.name;
        EXPECT_TRUE(descriptor.valid) << c.name;
        EXPECT_EQ(descriptor.meta, c.meta) << c.name;
        EXPECT_EQ(descriptor.automatable, c.automatable) << c.name;
    }
}

} // namespace
