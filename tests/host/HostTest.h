#pragma once

#include "tools/hosting/HostedPlugin.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

/** The plug-in bundle under test: the one this build made. */
juce::File pluginBundle();

/** Base of the host-level tests, which drive the built plug-in through JUCE's VST3 hosting on the
    message thread. A test fails when JUCE reports an assertion failure while it runs, in the host's
    JUCE or in the plug-in's. */
class HostTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** A fresh instance of the plug-in; null (and the test failed) when it cannot be loaded. */
    static std::unique_ptr<velk::tools::HostedPlugin> loadPlugin();

    /** The host's view of the plug-in's state: the bytes its component stores. */
    static juce::MemoryBlock componentState(juce::AudioPluginInstance& instance);

    /** Hands the plug-in's component these bytes as its state, as a host does when it loads a
        project. */
    static void setComponentState(juce::AudioPluginInstance& instance, const juce::MemoryBlock& state);

    /** The normalised values of the first count parameters. */
    static std::vector<float> parameterValues(juce::AudioPluginInstance& instance, int count);

private:
    size_t reportsBefore = 0;
};
