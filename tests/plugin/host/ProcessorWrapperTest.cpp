/*
 * Puts recording test processors behind the plug-in wrapper, drives it through the calls a host
 * makes and compares what reached the processor with what came back in the host's buffer. Most
 * cases follow one path: build a processor, wrap it, call prepareToPlay, then send ramp blocks
 * whose sample values show where each sample came from. The processor stays shared with the test,
 * so its settings can change between blocks and its counters can be read afterwards. Preparation
 * comes before processing, because it fixes the channel formats, the largest piece and the latency
 * queue that the later blocks are measured against.
 */
#include "support/WrapperTestSupport.h"

#include "engine/processors/ChannelFormat.h"
#include "plugin/host/SharedEditorTheme.h"
#include "plugin/product/ChoralisWrapper.h"
#include "plugin/settings/ApplicationSettings.h"
#include "plugin/state/HostStateChunk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using velk::audio::Signal;

/** A processor whose parameter table cannot be read, so that a wrapper's constructor fails after
    it has counted itself and registered as a listener. */
class FailingTableProcessor : public PresetTestProcessor
{
public:
    bool hasParameter(int) const override { throw std::runtime_error("no table"); }
};

class ProcessorWrapperTest : public ::testing::Test
{
protected:
    /** A block of ramps: channel c holds c * 1000 + i at sample i. */
    static juce::AudioBuffer<float> rampBlock(int channels, int samples, int offset = 0)
    {
        juce::AudioBuffer<float> buffer(channels, samples);
        // The offset is added to each sample. Callers that look for silence pass 1, since with 0
        // the first sample of channel 0 is already zero; callers that send consecutive blocks pass
        // the start position, so the ramp continues across them.
        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < samples; ++i)
                buffer.setSample(channel, i, static_cast<float>(channel * 1000 + offset + i));
        return buffer;
    }

    static void process(juce::AudioProcessor& wrapper, juce::AudioBuffer<float>& buffer,
                        bool bypassed = false)
    {
        juce::MidiBuffer midi;
        if (bypassed)
            wrapper.processBlockBypassed(buffer, midi);
        else
            wrapper.processBlock(buffer, midi);
    }

    static bool isSilent(const juce::AudioBuffer<float>& buffer)
    {
        // The magnitude is the largest absolute value over all channels, so a single leftover
        // sample in one channel is enough to make this false.
        return buffer.getMagnitude(0, buffer.getNumSamples()) == 0.0f;
    }

    // GoogleTest builds a new fixture for each test, so this exists before the body runs and
    // outlives the wrappers that are local to the body.
    WrapperEnvironment environment;
};

TEST_F(ProcessorWrapperTest, DescribesThePlugIn)
{
    auto processor = std::make_shared<BlockTestProcessor>();
    TestWrapper wrapper(processor, "Choralis");
    EXPECT_EQ(wrapper.getName(), "Velk Digital Choralis");
    EXPECT_EQ(wrapper.getProductName(), "Choralis");
    EXPECT_EQ(processor->getString(velk::ProcessorWrapper::pluginNameKey), "Choralis");
    EXPECT_EQ(wrapper.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE(wrapper.acceptsMidi());
    EXPECT_FALSE(wrapper.producesMidi());
    EXPECT_FALSE(wrapper.hasEditor());
    EXPECT_EQ(wrapper.createEditor(), nullptr);

    // Only the exact text earns a 1: a missing last letter, a different capital and the empty
    // string all give 0.
    for (const auto& [text, answer] :
         std::vector<std::pair<const char*, juce::pointer_sized_int>>{{"wantsChannelCountNotifications", 1},
                                                                      {"wantsChannelCountNotification", 0},
                                                                      {"WantsChannelCountNotifications", 0},
                                                                      {"", 0}})
        EXPECT_EQ(wrapper.handleVstPluginCanDo(0, 0, const_cast<char*>(text), 0.0f), answer) << text;
    // A null text pointer is a question the wrapper has to answer with 0 instead of reading it.
    EXPECT_EQ(wrapper.handleVstPluginCanDo(0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(wrapper.handleVstManufacturerSpecific(0, 0, nullptr, 0.0f), 0);
}

TEST_F(ProcessorWrapperTest, ReadsVersionNumbersLikeAtoi)
{
    struct Case
    {
        const char* version;
        int32_t major;
        int32_t number;
    };
    // The number is major * 65536 + minor * 256 + patch, added and not masked: for "1.300.2",
    // 0x10000 + 0x12c00 + 2 gives 0x22c02, so a minor above 255 carries into the major byte while
    // majorVersionOf still says 1. Each part is read up to its first non-digit, so "v1" counts as
    // 0 and "12abc" as 12; empty or absent parts count as 0.
    const Case cases[] = {
        {"1.3.1", 1, 0x00010301},
        {"2", 2, 0x00020000},
        {"v1.2.3", 0, 0x00000203},
        {"1.300.2", 1, 0x00022c02},
        {"1..4", 1, 0x00010004},
        {"12abc.7x", 12, 0x000c0700},
        {"", 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(velk::HostStateChunk::majorVersionOf(c.version), c.major) << c.version;
        EXPECT_EQ(velk::HostStateChunk::versionNumberOf(c.version), c.number) << c.version;
    }
    TestWrapper wrapper(std::make_shared<BlockTestProcessor>(), "Choralis", "3.2.1");
    EXPECT_EQ(wrapper.getMajorVersion(), 3);
    EXPECT_EQ(wrapper.getVersionNumber(), 0x00030201);
}

TEST_F(ProcessorWrapperTest, CountsLiveWrappersAndReleasesACountWhenConstructionFails)
{
    // Counts are compared with this starting value, so the test does not depend on the process
    // having no other live wrapper.
    const int before = velk::SharedEditorTheme::getLiveCount();
    {
        TestWrapper first(std::make_shared<BlockTestProcessor>());
        TestWrapper second(std::make_shared<BlockTestProcessor>());
        EXPECT_EQ(velk::SharedEditorTheme::getLiveCount(), before + 2);
    }
    EXPECT_EQ(velk::SharedEditorTheme::getLiveCount(), before);

    auto failing = std::make_shared<FailingTableProcessor>();
    // C++ does not run the destructor of a class whose constructor throws, only those of its
    // finished bases and members, so the count and the listener registration have to be undone by
    // that route. The braces matter too: with parentheses the statement would declare a new
    // variable named failing.
    EXPECT_THROW(TestWrapper{failing}, std::runtime_error);
    EXPECT_EQ(velk::SharedEditorTheme::getLiveCount(), before);
    // The failed wrapper left the processor's listener list: a notification reaches nobody.
    failing->setParameterValueWithGesture(PresetTestProcessor::level, 3.0f);
    // Only the test's own pointer is left, so the failed wrapper kept no share of the processor.
    EXPECT_EQ(failing.use_count(), 1);
}

TEST_F(ProcessorWrapperTest, KeepsTheTemporaryFolderAndTrackPropertiesInProperties)
{
    const std::string folder = velk::getApplicationSettings()->getString(velk::temporaryFolderKey);
    EXPECT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');

    // Null stands for an unset variable. An absolute path gets a closing slash only if it lacks
    // one, and a relative path is passed over in favour of /tmp/.
    for (const auto& [value, expected] :
         std::vector<std::pair<const char*, std::string>>{{nullptr, "/tmp/"},
                                                          {"/var/tmp", "/var/tmp/"},
                                                          {"/scratch/", "/scratch/"},
                                                          {"relative", "/tmp/"}})
    {
        const ScopedEnvironment tmpdir("TMPDIR", value);
        EXPECT_EQ(velk::getTempDirectoryPath(), expected) << (value != nullptr ? value : "unset");
    }

    auto processor = std::make_shared<BlockTestProcessor>();
    TestWrapper wrapper(processor);
    juce::AudioProcessor::TrackProperties properties;
    // The name holds a character outside ASCII, written as its two UTF-8 bytes, so the comparison
    // below fails if the text is converted through another encoding on the way.
    properties.name = juce::String::fromUTF8("Gesang \xc3\xa4");
    // The alpha byte 0x80 sets the top bit, so the value does not fit a signed 32-bit integer; it
    // is stored and read back as unsigned int.
    properties.colour = juce::Colour(0x80123456u);
    wrapper.updateTrackProperties(properties);
    EXPECT_EQ(processor->getString(velk::ProcessorWrapper::trackNameKey), "Gesang \xc3\xa4");
    EXPECT_EQ(Variant::get<unsigned int>(processor->getProperty(velk::ProcessorWrapper::trackColourKey)),
              0x80123456u);
}

TEST_F(ProcessorWrapperTest, PreparesOnlyForChangedFormatsAndResetsEveryTime)
{
    auto processor = std::make_shared<BlockTestProcessor>();
    processor->latency = 32;
    processor->furtherLatency = 8;
    TestWrapper wrapper(processor);

    // The repeated call has the same rate and block size, so it adds a reset but no preparation:
    // one prepare, two resets.
    wrapper.prepareToPlay(48000.0, 512);
    wrapper.prepareToPlay(48000.0, 512);
    EXPECT_EQ(processor->prepareCalls, 1);
    EXPECT_EQ(processor->resetCalls, 2);
    EXPECT_EQ(processor->maximumBlockSize, 512);
    EXPECT_EQ(processor->getInputFormat().getSpeakerTypes(), (std::vector<int>{2, 3}));
    EXPECT_EQ(processor->getInputFormat().getSampleRate(), 48000.0);
    // The host is told the sum of both latencies, 32 + 8.
    EXPECT_EQ(wrapper.getLatencySamples(), 40);

    wrapper.prepareToPlay(44100.0, 256);
    EXPECT_EQ(processor->prepareCalls, 2);
    EXPECT_EQ(processor->getOutputFormat().getSampleRate(), 44100.0);

    // A block size larger than the one the processor was prepared for prepares it again; a smaller
    // one does not.
    wrapper.prepareToPlay(44100.0, 128);
    EXPECT_EQ(processor->prepareCalls, 2);
    wrapper.prepareToPlay(44100.0, 1024);
    EXPECT_EQ(processor->prepareCalls, 3);
    EXPECT_EQ(processor->maximumBlockSize, 1024);
}

TEST_F(ProcessorWrapperTest, PreparesOneSpeakerFormatsWithoutMainAudio)
{
    auto processor = std::make_shared<BlockTestProcessor>();
    processor->latency = 64;
    // The last argument leaves the wrapper without a main output, which the assertion below
    // confirms before anything else is judged.
    TestWrapper wrapper(processor, "Test:Product", "1.3.1", false);
    ASSERT_EQ(wrapper.getMainBusNumOutputChannels(), 0);

    wrapper.prepareToPlay(48000.0, 512);
    // The processor is still prepared, with one speaker on each side in place of the stereo pair
    // {2, 3}, but it is not reset, and its latency of 64 is not passed on to the host.
    EXPECT_EQ(processor->prepareCalls, 1);
    EXPECT_EQ(processor->resetCalls, 0);
    EXPECT_EQ(processor->getInputFormat().getSpeakerTypes(), std::vector<int>{1});
    EXPECT_EQ(processor->getOutputFormat().getSpeakerTypes(), std::vector<int>{1});
    EXPECT_EQ(processor->getOutputFormat().getSampleRate(), 48000.0);
    EXPECT_EQ(wrapper.getLatencySamples(), 0);
}

TEST_F(ProcessorWrapperTest, ProcessesBlocksThroughTheProcessor)
{
    auto processor = std::make_shared<BlockTestProcessor>();
    TestWrapper wrapper(processor);
    wrapper.prepareToPlay(48000.0, 64);

    juce::AudioBuffer<float> buffer = rampBlock(2, 64);
    // Processing overwrites the buffer in place, so the comparison needs a copy taken beforehand.
    const juce::AudioBuffer<float> input = buffer;
    process(wrapper, buffer);
    EXPECT_EQ(processor->processCalls, 1);
    EXPECT_FALSE(processor->lastBypassed);
    // Denormal flushing is on while the processor runs and off again once the wrapper returns, so
    // the host's thread does not keep the changed floating-point mode.
    EXPECT_TRUE(processor->flushWasActive);
    EXPECT_FALSE(velk::audio::ScopedDenormalFlush::isActive());
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(buffer.getSample(channel, i), input.getSample(channel, i));

    // A bypassed block still goes through the processor, which is told about the bypass by a flag.
    process(wrapper, buffer, true);
    EXPECT_EQ(processor->processCalls, 2);
    EXPECT_TRUE(processor->lastBypassed);

    // A block without samples touches nothing.
    juce::AudioBuffer<float> empty(2, 0);
    process(wrapper, empty);
    EXPECT_EQ(processor->processCalls, 2);
}

TEST_F(ProcessorWrapperTest, LimitsTheAnnouncedBlockSizeAndProcessesLargerBlocksInPieces)
{
    constexpr int limit = velk::ProcessorWrapper::maximumBlockSize;
    struct Case
    {
        int announced;
        int prepared;
        int block;
    };
    // An announced size from 1 up to the limit is used as it is; a larger one is cut to the limit,
    // and zero or a negative size is replaced by the limit.
    const Case cases[] = {
        {1 << 28, limit, 2 * limit + 100},
        {limit + 1, limit, limit + 1},
        {512, 512, 1300},
        {0, limit, limit + 7},
        {-1, limit, 64},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.announced);
        auto processor = std::make_shared<BlockTestProcessor>();
        TestWrapper wrapper(processor);
        wrapper.prepareToPlay(48000.0, c.announced);
        EXPECT_EQ(processor->maximumBlockSize, c.prepared);

        juce::AudioBuffer<float> buffer = rampBlock(2, c.block);
        const juce::AudioBuffer<float> input = buffer;
        process(wrapper, buffer);
        EXPECT_EQ(processor->longestBlock, std::min(c.block, c.prepared));
        // This is the division rounded up: 1300 samples in pieces of 512 take (1300 + 511) / 512 =
        // 3 calls, the last with 276 samples.
        EXPECT_EQ(processor->processCalls, (c.block + c.prepared - 1) / c.prepared);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < c.block; ++i)
                ASSERT_EQ(buffer.getSample(channel, i), input.getSample(channel, i)) << channel << " " << i;
    }

    // The chorus prepared for an enormous block sizes its buffers for the limit and gives the same
    // output as one prepared for the limit.
    juce::AudioBuffer<float> audio(2, 3 * limit);
    // The second channel runs 100 samples ahead of the first, so swapped or duplicated channels
    // would differ from the right result.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample(channel, i, 0.5f * std::sin(0.01f * static_cast<float>(i + 100 * channel)));
    std::vector<juce::AudioBuffer<float>> outputs;
    for (const int announced : {1 << 28, limit})
    {
        ChoralisWrapper wrapper(std::make_shared<velk::audio::ChoralisProcessor>());
        wrapper.prepareToPlay(44100.0, announced);
        // The vector gets its own copy of the input, which is then processed in place; both
        // wrappers therefore start from identical audio.
        outputs.push_back(audio);
        process(wrapper, outputs.back());
    }
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_EQ(outputs[0].getSample(channel, i), outputs[1].getSample(channel, i))
                << channel << " " << i;
    // Two silent outputs would also be equal, so this makes sure that there was sound to compare.
    EXPECT_GT(outputs[0].getMagnitude(0, audio.getNumSamples()), 0.1f);
}

TEST_F(ProcessorWrapperTest, SilencesBlocksWhoseChannelsDoNotMatchThePreparedInput)
{
    auto processor = std::make_shared<BlockTestProcessor>();
    TestWrapper wrapper(processor);
    wrapper.prepareToPlay(48000.0, 64);

    // The host changes to mono without preparing again.
    ASSERT_TRUE(
        wrapper.setBusesLayout(busesLayout(juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    // The offset of 1 keeps zeros out of the input, so silence afterwards can only have been
    // written by the wrapper.
    juce::AudioBuffer<float> mono = rampBlock(1, 64, 1);
    process(wrapper, mono);
    EXPECT_TRUE(isSilent(mono));
    EXPECT_EQ(processor->processCalls, 0);

    // Going back to the layout that was prepared is enough for processing to resume; prepareToPlay
    // is not called again.
    ASSERT_TRUE(wrapper.setBusesLayout(
        busesLayout(juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    juce::AudioBuffer<float> stereo = rampBlock(2, 64, 1);
    process(wrapper, stereo);
    EXPECT_EQ(processor->processCalls, 1);
    // Channel 1, offset 1, sample 10: 1000 + 1 + 10.
    EXPECT_EQ(stereo.getSample(1, 10), 1011.0f);

    // A host buffer with fewer channels than the buses claim is not read past its end.
    juce::AudioBuffer<float> narrow = rampBlock(1, 64, 1);
    process(wrapper, narrow);
    EXPECT_TRUE(isSilent(narrow));
    EXPECT_EQ(processor->processCalls, 1);
}

TEST_F(ProcessorWrapperTest, AFailedBlockIsSilentAndReportedOnceAndTheNextBlockRuns)
{
    auto processor = std::make_shared<BlockTestProcessor>();
    TestWrapper wrapper(processor);
    wrapper.prepareToPlay(48000.0, 64);

    processor->failure = "IPP exception: ippStsSizeErr: Incorrect value for data size";
    for (int block = 0; block < 50; ++block)
    {
        juce::AudioBuffer<float> buffer = rampBlock(2, 64, 1);
        process(wrapper, buffer);
        ASSERT_TRUE(isSilent(buffer));
    }
    // The first message waits in the log and the 49 that follow while it is still pending are only
    // counted.
    EXPECT_EQ(wrapper.getBlockErrorLog().getDroppedCount(), 49u);

    testing::internal::CaptureStderr();
    // The first call prints the waiting message and empties the log, so the second finds nothing
    // and returns false. The capture has to begin before both.
    EXPECT_TRUE(wrapper.getBlockErrorLog().printPending());
    EXPECT_FALSE(wrapper.getBlockErrorLog().printPending());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), processor->failure + "\n");

    processor->failure.clear();
    juce::AudioBuffer<float> buffer = rampBlock(2, 64, 1);
    process(wrapper, buffer);
    EXPECT_EQ(buffer.getSample(0, 5), 6.0f);
    // The 50 failed blocks reached the processor as well, so the good one is call 51.
    EXPECT_EQ(processor->processCalls, 51);
}

TEST_F(ProcessorWrapperTest, DelaysTheResultByANewLatencyThroughTheQueue)
{
    auto processor = std::make_shared<BlockTestProcessor>();
    processor->furtherLatency = 10;
    TestWrapper wrapper(processor);
    wrapper.prepareToPlay(48000.0, 100);
    EXPECT_EQ(wrapper.getLatencySamples(), 10);
    const int resetsAfterPreparation = processor->resetCalls;

    // The latency changes after preparation, so the wrapper has to notice it while processing. It
    // then resets the processor once, not once per block.
    processor->latency = 64;
    std::vector<float> output;
    for (int block = 0; block < 3; ++block)
    {
        // The offset joins the three blocks into one ramp from 0 to 299 in channel 0, which makes
        // a gap or repeat at a block border visible.
        juce::AudioBuffer<float> buffer = rampBlock(2, 100, block * 100);
        process(wrapper, buffer);
        for (int i = 0; i < 100; ++i)
        {
            output.push_back(buffer.getSample(0, i));
            ASSERT_EQ(buffer.getSample(1, i), i + block * 100 < 64 ? 0.0f : output.back() + 1000.0f);
        }
    }
    EXPECT_EQ(processor->resetCalls, resetsAfterPreparation + 1);
    // The host hears 64 + 10, while the queue delays by the 64 alone; furtherLatency is reported
    // but adds no samples here.
    EXPECT_EQ(wrapper.getLatencySamples(), 74);
    EXPECT_EQ(wrapper.getQueueLatency(), 64);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(output[static_cast<size_t>(i)], i < 64 ? 0.0f : static_cast<float>(i - 64)) << i;

    // Preparing again primes the queue with the latency once more.
    wrapper.prepareToPlay(48000.0, 100);
    juce::AudioBuffer<float> buffer = rampBlock(2, 100);
    process(wrapper, buffer);
    EXPECT_EQ(buffer.getSample(0, 63), 0.0f);
    // This zero is the ramp's own first value after 64 samples of silence; only the 1 at sample 65
    // pins the delay to exactly 64.
    EXPECT_EQ(buffer.getSample(0, 64), 0.0f);
    EXPECT_EQ(buffer.getSample(0, 65), 1.0f);
}

TEST_F(ProcessorWrapperTest, WritesSilenceWhereTheResultHasNoSamplesOrRows)
{
    struct Case
    {
        int missingSamples;
        int missingRows;
    };
    // The pairs cover a short result, a missing channel, both together, and results with no
    // samples or no rows at all.
    const Case cases[] = {{10, 0}, {0, 1}, {64, 0}, {0, 2}, {5, 1}};
    for (const Case& c : cases)
    {
        auto processor = std::make_shared<BlockTestProcessor>();
        processor->missingSamples = c.missingSamples;
        processor->missingRows = c.missingRows;
        TestWrapper wrapper(processor);
        wrapper.prepareToPlay(48000.0, 64);

        juce::AudioBuffer<float> buffer = rampBlock(2, 64, 1);
        process(wrapper, buffer);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 64; ++i)
            {
                // For {5, 1}, samples 0 to 58 of channel 0 come from the result; the last five and
                // the whole of channel 1 must be zero. The buffer still holds the nonzero input
                // there, so the wrapper has to overwrite it.
                const bool fromResult = channel < 2 - c.missingRows && i < 64 - c.missingSamples;
                ASSERT_EQ(buffer.getSample(channel, i),
                          fromResult ? static_cast<float>(channel * 1000 + 1 + i) : 0.0f)
                    << c.missingSamples << " " << c.missingRows << " " << channel << " " << i;
            }
    }
}

} // namespace
