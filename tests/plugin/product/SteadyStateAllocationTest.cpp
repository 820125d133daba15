// Once warm, the product's audio path takes no new memory from the system: neither the chorus nor
// the wrapper's block routine around it, at fixed settings and while parameters move, nor automation
// while the editor is open.

#include "support/MessageDispatch.h"
#include "support/SystemAllocationCounter.h"
#include "support/WrapperTestSupport.h"

#include "engine/chorus/ChorusParameters.h"
#include "engine/dsp/AlignedMemoryPool.h"
#include "plugin/product/ChoralisWrapper.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace
{

using velk::audio::AlignedMemoryPool;
using velk::audio::ChorusParameterIndex;

/** The system allocations (counted, and those of the signal memory pool) of a number of runs. */
struct Allocations
{
    // Allocations noted while the counting switch is on.
    uint64_t counted = 0;
    // Taken from the pool's own statistics, which do not depend on the switch.
    uint64_t pool = 0;
};

// Both sources are running totals, so the result is the difference between before and after. The
// callable is converted to std::function by the caller, before counting starts, so any memory that
// takes is not charged to the runs.
Allocations allocationsOf(const std::function<void()>& run, int times)
{
    auto& pool = AlignedMemoryPool::getInstance();
    const uint64_t poolBefore = pool.getStatistics().systemAllocations;
    choralis::support::systemAllocationCounting.store(true);
    const uint64_t before = choralis::support::getSystemAllocations();
    for (int i = 0; i < times; ++i)
        run();
    // The count is read before the switch goes off and before the pool is asked for its
    // statistics, so asking cannot add to it.
    const uint64_t counted = choralis::support::getSystemAllocations() - before;
    choralis::support::systemAllocationCounting.store(false);
    return {counted, pool.getStatistics().systemAllocations - poolBefore};
}

TEST(SteadyStateAllocation, ChorusAndBlockRoutineTakeNoSystemMemoryOnceWarm)
{
    choralis::support::systemAllocationCounting.store(false);
    WrapperEnvironment environment;
    const std::unique_ptr<juce::AudioProcessor> plugin(createPluginFilter());
    auto& wrapper = dynamic_cast<ChoralisWrapper&>(*plugin);
    const auto processor = wrapper.getProcessor();
    // Switches on the equalizer and the peak stage and uses six voices, so that the measured path
    // includes these parts.
    const std::pair<ChorusParameterIndex, float> settings[] = {
        {ChorusParameterIndex::voiceCount, 6.0f},    {ChorusParameterIndex::preDelay, 20.0f},
        {ChorusParameterIndex::stereoSpread, 50.0f}, {ChorusParameterIndex::equalizerEnabled, 1.0f},
        {ChorusParameterIndex::enablePeak, 1.0f},    {ChorusParameterIndex::postPeakGain, 6.0f},
    };
    for (const auto& [index, value] : settings)
        processor->setParameterValue(static_cast<int>(index), value, nullptr, false);

    struct Case
    {
        int blockSize;
        bool bypassed;
    };
    // 441 is odd, so such a block does not divide evenly into groups of two or more samples. The
    // bypassed path is measured as a case of its own.
    const Case cases[] = {{512, false}, {441, false}, {512, true}};
    std::mt19937 random(13);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.blockSize << (c.bypassed ? " bypassed" : ""));
        // Preparing again for each case may size buffers anew, which is why the warm-up below is
        // repeated for each case too.
        wrapper.prepareToPlay(48000.0, c.blockSize);
        juce::AudioBuffer<float> input(2, c.blockSize);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < c.blockSize; ++i)
                input.setSample(channel, i, noise(random));
        juce::AudioBuffer<float> buffer(2, c.blockSize);
        juce::MidiBuffer midi;
        const auto hostBlock = [&]
        {
            // Processing overwrites the buffer, so the input is copied in again each time. The
            // second argument tells JUCE to keep the existing memory where it is large enough;
            // without it the copy itself could allocate and be counted.
            buffer.makeCopyOf(input, true);
            if (c.bypassed)
                wrapper.processBlockBypassed(buffer, midi);
            else
                wrapper.processBlock(buffer, midi);
        };
        velk::audio::Signal signal(2, c.blockSize);
        for (int channel = 0; channel < 2; ++channel)
            std::copy_n(input.getReadPointer(channel), c.blockSize, signal.getWritePointer(channel));
        const auto chorusBlock = [&] { (void)processor->process(signal, c.bypassed); };

        // Sixty blocks of 512 samples are 0.64 seconds at 48 kHz. What is allocated on first use
        // happens here, outside the measurement.
        for (int i = 0; i < 60; ++i)
            hostBlock();
        const Allocations host = allocationsOf(hostBlock, 60);
        EXPECT_EQ(host.counted, 0u) << "block routine";
        EXPECT_EQ(host.pool, 0u) << "block routine";

        // Calling the processor directly bypasses the wrapper and uses a signal of its own, so it
        // gets a separate warm-up.
        for (int i = 0; i < 60; ++i)
            chorusBlock();
        const Allocations chorus = allocationsOf(chorusBlock, 60);
        EXPECT_EQ(chorus.counted, 0u) << "chorus";
        EXPECT_EQ(chorus.pool, 0u) << "chorus";
    }
}

TEST(SteadyStateAllocation, NoBlockTakesSystemMemoryWhileParametersMove)
{
    choralis::support::systemAllocationCounting.store(false);
    WrapperEnvironment environment;
    const std::unique_ptr<juce::AudioProcessor> plugin(createPluginFilter());
    auto& wrapper = dynamic_cast<ChoralisWrapper&>(*plugin);
    const auto processor = wrapper.getProcessor();
    constexpr int blockSize = 256;
    wrapper.prepareToPlay(48000.0, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    std::mt19937 random(17);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    // The noise is made inside the measured part. That is harmless, as the generator keeps its
    // whole state in the object and takes no memory.
    const auto hostBlock = [&]
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample(channel, i, noise(random));
        wrapper.processBlock(buffer, midi);
    };
    for (int i = 0; i < 60; ++i)
        hostBlock();

    // Blocks that move parameters as automation does, the voice count first of all (each of its
    // values, up and down), from the audio thread. The first rounds grow the memory pools and
    // buffers to what the settings need at most; from then on no block takes memory.
    const std::pair<ChorusParameterIndex, std::vector<float>> moves[] = {
        {ChorusParameterIndex::voiceCount, {6.0f, 1.0f, 5.0f, 2.0f, 3.0f, 4.0f, 6.0f, 1.0f}},
        {ChorusParameterIndex::stereoSpread, {0.0f, 100.0f, 30.0f}},
        {ChorusParameterIndex::frequencyModulationDepth, {100.0f, 0.0f, 40.0f}},
        {ChorusParameterIndex::amplitudeModulationRate, {10.0f, 0.5f}},
        {ChorusParameterIndex::preDelay, {500.0f, 0.0f, 35.0f}},
        {ChorusParameterIndex::equalizerEnabled, {1.0f, 0.0f, 1.0f}},
        {ChorusParameterIndex::postPeakGain, {12.0f, -12.0f}},
        {ChorusParameterIndex::effectLevel, {-48.0f, 6.0f}},
    };
    // Two rounds warm up and the third is measured. The second is needed because the first starts
    // from the initial settings: the voice count ends a round at 1, so from the second round on it
    // begins with the step from 1 to 6, the same step the measured round makes.
    for (const bool measured : {false, false, true})
        for (const auto& [index, values] : moves)
            for (const float value : values)
            {
                // Setting the value and the block that follows are measured together, so memory
                // taken by either shows up.
                const auto block = [&]
                {
                    processor->setParameterValue(static_cast<int>(index), value, nullptr, false);
                    hostBlock();
                };
                if (!measured)
                {
                    block();
                    continue;
                }
                SCOPED_TRACE(testing::Message() << "parameter " << static_cast<int>(index) << " = " << value);
                // Measures one move at a time, so that a failure names the parameter and the value
                // that caused it.
                const Allocations allocations = allocationsOf(block, 1);
                EXPECT_EQ(allocations.counted, 0u);
                EXPECT_EQ(allocations.pool, 0u);
            }
}

TEST(SteadyStateAllocation, AutomationTakesNoSystemMemoryWhileTheEditorIsOpen)
{
    choralis::support::systemAllocationCounting.store(false);
    WrapperEnvironment environment;
    const std::unique_ptr<juce::AudioProcessor> plugin(createPluginFilter());
    // The open editor is what sets this test apart: parameter changes now have to reach it as
    // well.
    std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    const auto processor = dynamic_cast<ChoralisWrapper&>(*plugin).getProcessor();

    // The first change posts the editor's update; later ones find it waiting.
    const int index = static_cast<int>(ChorusParameterIndex::preDelay);
    // Made outside the measurement, as posting the update may take memory. No messages are
    // dispatched until the end, so that update stays pending during all 200 measured changes.
    processor->setParameterValue(index, 1.0f, nullptr, true);
    float value = 1.0f;
    const Allocations automation = allocationsOf(
        [&]
        {
            // Each run sets a value different from the last, so that none can be dropped as
            // unchanged. Starting at 1, the runs go from 2 to 201.
            value = value >= 400.0f ? 1.0f : value + 1.0f;
            processor->setParameterValue(index, value, nullptr, true);
        },
        200);
    EXPECT_EQ(automation.counted, 0u);

    // The pending update is delivered while the editor still exists. The plug-in is then told that
    // the editor is going, and the editor, declared later, is destroyed before it.
    dispatchPendingMessages();
    plugin->editorBeingDeleted(editor.get());
}

} // namespace
