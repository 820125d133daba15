#pragma once

#include "tools/hosting/HostedPlugin.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

/** The plug-in bundle under test: the one this build made. */
juce::File pluginBundle();

/** The plug-in's own chunk inside the component state a host stores (which wraps it in a VST2
    bank); empty when the state has no such envelope. */
juce::MemoryBlock chunkOf(const juce::MemoryBlock& state);

/** What a plug-in chunk holds: the 31 parameter values of its state block, normalised with the
    parameters' ranges as the host sees them, and the preset name of its name record. */
struct ChunkContents
{
    std::vector<float> values;
    juce::String presetName;
};

/** Reads a plug-in chunk; nothing when it is not one of the product's. */
std::optional<ChunkContents> contentsOf(const juce::MemoryBlock& chunk);

/** Whether two lists of normalised values are equal to within 1e-6 each. */
bool sameValues(const std::vector<float>& a, const std::vector<float>& b);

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

    /** The plug-in's state as a VST3 preset file (component and controller state). */
    static juce::MemoryBlock presetFileOf(juce::AudioPluginInstance& instance);

    /** Hands the state of a VST3 preset file to the plug-in's component and then to its edit
        controller, as Ardour restores a session or a preset. Unlike setComponentState (JUCE's
        setStateInformation) it does not first hand the plug-in the edits the host still holds for
        it. False when the plug-in refuses the file. */
    static bool restorePresetFile(juce::AudioPluginInstance& instance, const juce::MemoryBlock& file);

    /** The normalised values of the first count parameters, as the host holds them. */
    static std::vector<float> parameterValues(juce::AudioPluginInstance& instance, int count);

    /** What the plug-in itself holds: the contents of the state it hands the host. */
    static ChunkContents pluginContents(juce::AudioPluginInstance& instance);

    /** Processes count blocks of silence with a pause of 10 ms after each, which gives the
        plug-in's own message thread time to run; the plug-in tells the host of some changes from
        that thread. */
    static void processBlocks(velk::tools::HostedPlugin& plugin, int count);

    /** Processes blocks as processBlocks does until done() holds or about five seconds have passed;
        returns done(). */
    static bool processUntil(velk::tools::HostedPlugin& plugin, const std::function<bool()>& done);

    /** Waits in steps of 10 ms, without processing blocks, until done() holds or about five seconds
        have passed; returns done(). */
    static bool waitUntil(const std::function<bool()>& done);

private:
    size_t reportsBefore = 0;
};
