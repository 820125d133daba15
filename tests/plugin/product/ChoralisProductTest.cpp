/*
 * Runs the finished plug-in the way a host does and checks what the host can see of it: its
 * identity, bus layouts and AAX identifiers, its audio and its editor. The tests make a
 * WrapperEnvironment before any plug-in, then create the plug-in through createPluginFilter() or
 * build a ChoralisWrapper around a processor of their own. Audio goes through the wrapper's block
 * routines, which work in place, so the tests copy the input where they need it afterwards. The
 * last test follows the output on into the level meter of an open editor and closes that editor
 * again.
 */
#include "support/WrapperTestSupport.h"

#include "displays/ChoralisUI.h"
#include "displays/LevelMeter.h"
#include "editor/ProcessorHeaderComponent.h"
#include "plugin/host/ProcessorEditorWrapper.h"
#include "plugin/host/SharedEditorTheme.h"
#include "plugin/product/ChoralisWrapper.h"
#include "plugin/settings/ApplicationSettings.h"
#include "support/ChildProcessWatch.h"
#include "support/ComponentSnapshot.h"
#include "support/DisplayGuard.h"
#include "support/MessageDispatch.h"
#include "support/PixelProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace
{

using Set = juce::AudioChannelSet;

TEST(ChoralisProduct, CreatesThePlugInWithItsIdentity)
{
    EXPECT_FALSE(velk::getApplicationSettings()->getString(velk::temporaryFolderKey).empty());

    WrapperEnvironment environment;
    environment.installFactoryPresets();
    // Counts are compared with this starting value, not with zero, so the test does not depend on
    // what else is alive in the process. Each instance adds one, and both are gone when the inner
    // scope ends.
    const int before = velk::SharedEditorTheme::getLiveCount();
    {
        const std::unique_ptr<juce::AudioProcessor> first(createPluginFilter());
        const std::unique_ptr<juce::AudioProcessor> second(createPluginFilter());
        EXPECT_EQ(velk::SharedEditorTheme::getLiveCount(), before + 2);

        auto& wrapper = dynamic_cast<ChoralisWrapper&>(*first);
        EXPECT_EQ(wrapper.getName(), "Velk Digital Choralis");
        EXPECT_EQ(wrapper.getProductName(), "Choralis");
        EXPECT_EQ(wrapper.getVersionNumber(), 0x00010301);
        EXPECT_EQ(wrapper.getParameters().size(), 31);
        EXPECT_EQ(wrapper.getNumPrograms(), 9);
        EXPECT_EQ(wrapper.getBus(true, 0)->getName(), "Input");
        EXPECT_EQ(wrapper.getBus(false, 0)->getName(), "Output");
        EXPECT_EQ(wrapper.getMainBusNumInputChannels(), 2);
        EXPECT_EQ(wrapper.getMainBusNumOutputChannels(), 2);

        auto processor = std::dynamic_pointer_cast<velk::audio::ChoralisProcessor>(wrapper.getProcessor());
        ASSERT_NE(processor, nullptr);
        EXPECT_EQ(processor->getName(), "Choralis");
        const unsigned char uid[16] = {0x22, 0x0d, 0x70, 0x4e, 0x28, 0x22, 0xeb, 0x41,
                                       0xaa, 0xd0, 0x16, 0x88, 0x6a, 0xf6, 0x02, 0x5c};
        // Kept in a local variable because memcmp needs an address. The bytes are compared as they
        // lie in memory, so a different field order or byte order would show.
        const velk::ProcessorId id = processor->getUid();
        EXPECT_EQ(std::memcmp(&id, uid, 16), 0);
        // The identifier belongs to the product, not to the instance, so a second plug-in must
        // report the same one.
        auto secondProcessor = dynamic_cast<velk::ProcessorWrapper&>(*second).getProcessor();
        EXPECT_EQ(secondProcessor->getUid(), id);
        // The pointer that getProcessor() returned for the cast was a temporary and no longer
        // counts, and the second instance has a processor of its own. An extra or missing owner
        // would change the 33.
        EXPECT_EQ(processor.use_count(), 2 + 31); // this test, the wrapper and every parameter adapter
    }
    EXPECT_EQ(velk::SharedEditorTheme::getLiveCount(), before);
}

TEST(ChoralisProduct, AnInstanceWithoutAnEditorMakesNoDesktopAndStartsNoProcess)
{
    WrapperEnvironment environment;
    // Both starting points are taken after the environment is set up and before the first plug-in,
    // so that what is found later comes from the plug-ins.
    const int connections = DisplayGuard::getConnectionCount();
    const ChildProcessWatch children;
    // The second instance is made after the first was destroyed, so a full life cycle is covered
    // twice, including a new start within the same process.
    for (int instance = 0; instance < 2; ++instance)
    {
        const std::unique_ptr<juce::AudioProcessor> plugin(createPluginFilter());
        plugin->prepareToPlay(48000.0, 512);
        juce::AudioBuffer<float> block(2, 512);
        juce::MidiBuffer midi;
        for (int i = 0; i < 4; ++i)
        {
            block.clear();
            plugin->processBlock(block, midi);
        }
        plugin->releaseResources();
    }
    // Delivers what the instances may have posted, so that work put off to the message thread
    // counts as well.
    dispatchPendingMessages();
    // JUCE's desktop looks for a display as it is made (and starts processes to read the desktop's
    // settings): only an editor may make it.
    EXPECT_EQ(DisplayGuard::getConnectionCount(), connections) << "JUCE's desktop was made";
    EXPECT_EQ(children.describeStarted(), "");
}

TEST(ChoralisProduct, NamesItsAaxVariantsByMainBusChannels)
{
    WrapperEnvironment environment;
    ChoralisWrapper wrapper(std::make_shared<velk::audio::ChoralisProcessor>());
    struct Case
    {
        Set input;
        Set output;
        juce::int32 id;
        juce::int32 offlineId;
    };
    // The last byte tells the layouts apart, 61 to 63 in hexadecimal, and the offline identifiers
    // differ from the others in the second byte: 63 becomes 79.
    const Case cases[] = {
        {Set::stereo(), Set::stereo(), 0x6a636161, 0x6a796161},
        {Set::mono(), Set::mono(), 0x6a636162, 0x6a796162},
        {Set::mono(), Set::stereo(), 0x6a636163, 0x6a796163},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(wrapper.getAAXPluginIDForMainBusConfig(c.input, c.output, false), c.id);
        EXPECT_EQ(wrapper.getAAXPluginIDForMainBusConfig(c.input, c.output, true), c.offlineId);
    }
    for (const bool offline : {false, true})
    {
        // The qualified calls below go straight to JUCE's own implementation, past the override.
        // Layouts outside the table get JUCE's identifier plus 3, for both the normal and the
        // offline kind.
        const juce::AudioProcessor& base = wrapper;
        EXPECT_EQ(
            wrapper.getAAXPluginIDForMainBusConfig(Set::stereo(), Set::mono(), offline),
            base.juce::AudioProcessor::getAAXPluginIDForMainBusConfig(Set::stereo(), Set::mono(), offline) +
                3);
        EXPECT_EQ(wrapper.getAAXPluginIDForMainBusConfig(Set::create5point1(), Set::create5point1(), offline),
                  base.juce::AudioProcessor::getAAXPluginIDForMainBusConfig(Set::create5point1(),
                                                                            Set::create5point1(), offline) +
                      3);
    }
}

TEST(ChoralisProduct, ProcessesAudioThroughTheChorus)
{
    WrapperEnvironment environment;
    ChoralisWrapper wrapper(std::make_shared<velk::audio::ChoralisProcessor>());
    wrapper.prepareToPlay(48000.0, 512);
    EXPECT_EQ(wrapper.getLatencySamples(), 0);

    juce::MidiBuffer midi;
    double energyIn = 0.0;
    double difference = 0.0;
    for (int block = 0; block < 20; ++block)
    {
        juce::AudioBuffer<float> buffer(2, 512);
        // The sample number runs on across blocks, block 1 starting at 512, so the sine has no
        // jump at the block borders that could itself cause a difference.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 512; ++i)
                buffer.setSample(channel, i,
                                 0.5f * std::sin(2.0f * juce::MathConstants<float>::pi * 440.0f *
                                                 static_cast<float>(block * 512 + i) / 48000.0f));
        // Both copies are taken before processing, which overwrites the buffer.
        const juce::AudioBuffer<float> input = buffer;
        juce::AudioBuffer<float> bypassed = buffer;
        wrapper.processBlock(buffer, midi);
        for (int i = 0; i < 512; ++i)
        {
            energyIn += static_cast<double>(input.getSample(0, i) * input.getSample(0, i));
            difference += std::abs(static_cast<double>(buffer.getSample(0, i) - input.getSample(0, i)));
            ASSERT_TRUE(std::isfinite(buffer.getSample(1, i)));
        }
        // Bypassed audio has to come through bit for bit, hence the exact comparison. It can be
        // made sample against sample because the latency is zero.
        wrapper.processBlockBypassed(bypassed, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ(bypassed.getSample(channel, i), input.getSample(channel, i));
    }
    EXPECT_GT(energyIn, 0.0);
    // Summed over 20 blocks of 512 samples, this asks for an average change of about 0.0001 per
    // sample: far above nothing, without fixing what the chorus sounds like.
    EXPECT_GT(difference, 1.0); // the wet voices change the signal
}

TEST(ChoralisProduct, OpensItsEditorWithTheHeaderAndAMeterThatHearsTheOutput)
{
    WrapperEnvironment environment;
    environment.installFactoryPresets();
    ChoralisWrapper wrapper(std::make_shared<velk::audio::ChoralisProcessor>());
    // JUCE's getSampleRate() reports what this call stored; prepareToPlay() called directly does
    // not set it. Hosts make the two calls in this order.
    wrapper.setRateAndBufferSizeDetails(48000.0, 480);
    wrapper.prepareToPlay(48000.0, 480);
    ASSERT_TRUE(wrapper.hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor(wrapper.createEditorIfNeeded());
    auto* window = dynamic_cast<velk::ProcessorEditorWrapper*>(editor.get());
    ASSERT_NE(window, nullptr);
    auto* content = dynamic_cast<velk::audio::ChoralisUI*>(&window->getContent());
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(window->getWidth(), 720);
    EXPECT_EQ(window->getHeight(), 440);
    EXPECT_EQ(content->getPreferencesPage(), nullptr);
    EXPECT_EQ(content->getLevelMeter().getFormat().getNumChannels(), 2);
    EXPECT_EQ(content->getLevelMeter().getSampleRate(), 48000.0);

    juce::AudioBuffer<float> buffer(2, 480);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 480; ++i)
            buffer.setSample(channel, i, 0.5f * std::sin(0.1f * static_cast<float>(i)));
    juce::MidiBuffer midi;
    wrapper.processBlock(buffer, midi);
    // The whole block must be waiting, since it is checked before any pending message is
    // dispatched.
    EXPECT_EQ(content->getLevelMeter().getQueuedSamples(), 480) << "the chorus hands its output to the meter";

    dispatchPendingMessages();
    const juce::Image image = renderSnapshot(*window, "choralis-editor");
    const ProcessorHeaderComponent* header = nullptr;
    // The header is found by its component name. A child of that name but another type gives null,
    // which the assertion below catches.
    for (auto* child : content->getChildren())
        if (child->getName() == "header")
            header = dynamic_cast<const ProcessorHeaderComponent*>(child);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->getTitle(), "Choralis");
    EXPECT_EQ(header->getBounds(), juce::Rectangle<int>(0, 0, 720, 48));
    EXPECT_GT(image.getPixelAt(94, 20).getBrightness(), 0.8f) << "the header's logo tab";
    // Asks for more than 100 bright pixels among the 2400 of this area, so the test needs visible
    // text but no particular font rendering.
    EXPECT_GT(countPixels(image, {120, 8, 100, 24}, [](juce::Colour c) { return c.getBrightness() > 0.9f; }),
              100)
        << "the title";
    // The processor keeps a pointer to its active editor and has to be told before the editor is
    // destroyed; JUCE asserts this order.
    wrapper.editorBeingDeleted(editor.get());
    editor.reset();

    // The closed editor's meter is no longer among the chorus's writers.
    wrapper.processBlock(buffer, midi);
    wrapper.releaseResources();
}

} // namespace
