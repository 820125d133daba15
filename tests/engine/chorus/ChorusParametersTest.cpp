#include "engine/chorus/Chorus.h"
#include "engine/files/MemoryStream.h"

#include "engine/chorus/ChorusTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using namespace velk::audio;
using namespace velk::audio::chorustest;

struct ParameterRow
{
    int index;
    const char* id;
    const char* unit;
    bool discrete;
    float minimum;
    float maximum;
    float defaultValue;
    int decimals;
};

// The stored format: hosts, states and presets address the parameters by index and ID.
const ParameterRow goldenTable[] = {
    {0, "VoiceCount", "", true, 1, 6, 4, 0},
    {1, "DryLevel", "dB", false, -48, 18, 0, 1},
    {2, "EffectLevel", "dB", false, -48, 18, 0, 1},
    {3, "FrequencyModulationRate", "Hz", false, 0.5f, 10, 1, 2},
    {4, "FrequencyModulationDepth", "%", false, 0, 100, 20, 1},
    {5, "AmplitudeModulationRate", "Hz", false, 0.5f, 10, 1, 2},
    {6, "AmplitudeModulationDepth", "%", false, 0, 100, 50, 1},
    {7, "PreDelay", "ms", false, 0, 500, 0, 1},
    {8, "StereoSpread", "%", false, 0, 100, 100, 1},
    {9, "EqualizerEnabled", "", true, 0, 1, 0, 0},
    {10, "PostHighPassCutOff", "Hz", false, 20, 20000, 20, 1},
    {11, "PostHighPassSlope", "dB/oct.", false, 3, 48, 12, 1},
    {12, "PostLowShelfCutOff", "Hz", false, 20, 20000, 200, 1},
    {13, "PostLowShelfGain", "dB", false, -12, 12, 0, 1},
    {14, "PostLowShelfSlope", "dB/oct.", false, 3, 48, 12, 1},
    {15, "PostHighShelfCutOff", "Hz", false, 20, 20000, 2000, 1},
    {16, "PostHighShelfGain", "dB", false, -12, 12, 0, 1},
    {17, "PostHighShelfSlope", "dB/oct.", false, 3, 48, 12, 1},
    {18, "PostLowPassCutOff", "Hz", false, 20, 20000, 16000, 1},
    {19, "PostLowPassSlope", "dB/oct.", false, 3, 48, 12, 1},
    {20, "BypassDry", "", true, 0, 1, 0, 0},
    {21, "BypassEffect", "", true, 0, 1, 0, 0},
    {22, "EnableHighPass", "", true, 0, 1, 1, 0},
    {23, "EnableLowShelf", "", true, 0, 1, 1, 0},
    {24, "EnablePeak", "", true, 0, 1, 0, 0},
    {25, "EnableHighShelf", "", true, 0, 1, 1, 0},
    {26, "EnableLowPass", "", true, 0, 1, 1, 0},
    {27, "PostPeakFrequency", "Hz", false, 20, 20000, 500, 1},
    {28, "PostPeakGain", "dB", false, -12, 12, 0, 1},
    {29, "PostBandWidth", "oct.", false, 0.01f, 8, 1, 2},
    {30, "PostPeakSlope", "dB/oct.", false, 3, 48, 12, 1},
};

TEST(ChorusParameters, TheTableIsTheGoldenList)
{
    Chorus chorus;
    ASSERT_EQ(chorus.getNumParameters(), 31);
    for (const auto& row : goldenTable)
    {
        SCOPED_TRACE(row.id);
        ASSERT_TRUE(chorus.hasParameter(row.index));
        const auto descriptor = chorus.getParameterDescriptor(row.index);
        EXPECT_TRUE(descriptor.valid);
        EXPECT_EQ(descriptor.name, row.id);
        EXPECT_EQ(descriptor.unit, row.unit);
        EXPECT_EQ(descriptor.discrete, row.discrete);
        EXPECT_EQ(descriptor.minimum, row.minimum);
        EXPECT_EQ(descriptor.maximum, row.maximum);
        EXPECT_EQ(descriptor.defaultValue, row.defaultValue);
        EXPECT_EQ(descriptor.decimals, row.decimals);
        EXPECT_EQ(descriptor.valueMapping, 0);
        EXPECT_FALSE(descriptor.meta);
        EXPECT_TRUE(descriptor.automatable);
        EXPECT_EQ(chorus.getParameterValue(row.index), row.defaultValue);
    }
    EXPECT_FALSE(chorus.hasParameter(31));
    EXPECT_FALSE(chorus.getParameterDescriptor(31).valid);
    EXPECT_EQ(chorus.getName(), "Choralis");
}

TEST(ChorusParameters, ValuesAreConvertedLimitedAndPrinted)
{
    struct Case
    {
        Index index;
        float request;
        float stored;
        const char* text;
    };
    const Case cases[] = {
        {Index::voiceCount, 3.6f, 4.0f, "4 "},
        {Index::voiceCount, 0.0f, 1.0f, "1 "},
        {Index::voiceCount, 9.0f, 6.0f, "6 "},
        {Index::postBandWidth, 0.0f, 0.01f, "0.01 oct."},
        {Index::postHighPassSlope, 60.0f, 48.0f, "48.0 dB/oct."},
        {Index::dryLevel, -6.04f, -6.04f, "-6.0 dB"},
        {Index::frequencyModulationRate, 2.5f, 2.5f, "2.50 Hz"},
        {Index::enablePeak, 0.7f, 1.0f, "On"},
        {Index::bypassEffect, 0.2f, 0.0f, "Off"},
    };
    for (const auto& testCase : cases)
    {
        Chorus chorus;
        const int index = static_cast<int>(testCase.index);
        chorus.setParameterValue(index, testCase.request, nullptr, false);
        EXPECT_FLOAT_EQ(chorus.getParameterValue(index), testCase.stored) << index;
        EXPECT_EQ(chorus.getParameterText(index, chorus.getParameterValue(index)), testCase.text) << index;
        chorus.resetParameter(index);
        EXPECT_EQ(chorus.getParameterValue(index), chorus.getParameterDescriptor(index).defaultValue)
            << index;
    }

    // Changes within half a unit of the last decimal are ignored.
    Chorus chorus;
    setParameter(chorus, Index::dryLevel, 0.04f);
    setParameter(chorus, Index::frequencyModulationRate, 1.005f);
    EXPECT_EQ(getParameter(chorus, Index::dryLevel), 0.0f);
    EXPECT_EQ(getParameter(chorus, Index::frequencyModulationRate), 1.0f);
    setParameter(chorus, Index::dryLevel, 0.06f);
    EXPECT_FLOAT_EQ(getParameter(chorus, Index::dryLevel), 0.06f);
}

TEST(ChorusParameters, TheStateRestoresEveryParameter)
{
    Chorus source;
    for (const auto& row : goldenTable)
    {
        // A value away from the default, inside the range and exact at the row's decimals.
        const float value = row.discrete ? row.maximum - row.defaultValue + row.minimum
                                         : row.minimum + (row.maximum - row.minimum) * 0.25f;
        source.setParameterValue(row.index, value, nullptr, false);
    }
    auto stream = std::make_shared<velk::files::MemoryStream>();
    ASSERT_TRUE(source.saveState(stream));
    EXPECT_EQ(stream->getSize(), 4 + 31 * 8);

    Chorus target;
    stream->seek(0);
    ASSERT_TRUE(target.loadState(stream));
    for (const auto& row : goldenTable)
    {
        EXPECT_EQ(target.getParameterValue(row.index), source.getParameterValue(row.index)) << row.id;
        EXPECT_NE(target.getParameterValue(row.index), row.defaultValue) << row.id;
    }
}

} // namespace
