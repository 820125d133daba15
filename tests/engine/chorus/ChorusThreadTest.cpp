/*
 * Runs the chorus on the test's thread while a second thread changes its parameters, or its
 * writers, format and state. An atomic flag tells the processing loop when the second thread has
 * finished, and the join comes before the final checks. The first test compares the resulting
 * voice filters with those of a newly built chorus, the second checks output lengths and counts
 * writer calls.
 */
#include "engine/chorus/Chorus.h"
#include "engine/processors/BaseAudioWriter.h"

#include "engine/chorus/ChorusTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace
{

using namespace velk::audio;
using namespace velk::audio::chorustest;

class CountingWriter : public BaseAudioWriter
{
public:
    void write(const Signal&) override { blocks.fetch_add(1); }
    // Atomic because write can run on the processing thread while another thread is also using the
    // chorus.
    std::atomic<int> blocks{0};
};

// Parameters move on another thread while blocks run; whenever a change lands, it is taken by a
// later block, so once the moves stop the voice filters are those of the final settings.
TEST(ChorusThreads, ParameterChangesFromAnotherThreadAreNeverLost)
{
    auto chorus = makeChorus(1, 44100.0, {{Index::equalizerEnabled, 1.0f}}, 64);
    std::atomic<bool> done{false};
    std::thread host(
        [&]
        {
            std::mt19937 random(5);
            std::uniform_real_distribution<float> cutoff(1000.0f, 20000.0f);
            std::uniform_int_distribution<int> voices(1, 6);
            for (int i = 0; i < 300; ++i)
            {
                setParameter(*chorus, Index::postLowPassCutOff, cutoff(random));
                setParameter(*chorus, Index::voiceCount, static_cast<float>(voices(random)));
                std::this_thread::yield();
            }
            setParameter(*chorus, Index::postLowPassCutOff, 3000.0f);
            setParameter(*chorus, Index::voiceCount, 3.0f);
            // Set last, so a loop that reads true knows both final settings have been made.
            done.store(true);
        });
    const Signal block = makeNoise(1, 64, 1);
    while (!done.load())
        chorus->process(block, false);
    host.join();
    // The last block in the loop may have started before the final settings landed, so one more
    // block is needed to take them up.
    chorus->process(block, false);

    auto fresh = makeChorus(
        1, 44100.0,
        {{Index::equalizerEnabled, 1.0f}, {Index::postLowPassCutOff, 3000.0f}, {Index::voiceCount, 3.0f}},
        64);
    // Stops the test here on a wrong count, before the loop indexes three responses.
    ASSERT_EQ(chorus->getVoiceResponses().size(), 3u);
    for (std::size_t v = 0; v < 3; ++v)
        for (int i = 0; i < fresh->getVoiceResponses()[v].getLength(); ++i)
            ASSERT_EQ(chorus->getVoiceResponses()[v].getReadPointer(0)[i],
                      fresh->getVoiceResponses()[v].getReadPointer(0)[i]);
}

// Writers come and go, and the chorus is prepared and reset, on another thread while blocks run:
// the lock keeps them apart.
TEST(ChorusThreads, WritersPreparationAndResetWaitForTheBlock)
{
    auto chorus = makeChorus(2, 48000.0, {}, 128);
    CountingWriter writer;
    std::atomic<bool> done{false};
    std::thread messages(
        [&]
        {
            for (int i = 0; i < 12; ++i)
            {
                chorus->addAudioWriter(&writer);
                chorus->reset();
                // True for i = 0, 4 and 8, which prepare at 44100, 48000 and 44100 Hz, each time
                // with the writer still added.
                if (i % 4 == 0)
                {
                    const auto format = makeFormat(2, i % 8 == 0 ? 44100.0 : 48000.0);
                    chorus->prepare(format, format);
                }
                std::this_thread::yield();
                // Each pass removes what it added, so the writer is no longer registered when the
                // thread ends.
                chorus->removeAudioWriter(&writer);
            }
            done.store(true);
        });
    const Signal block = makeNoise(2, 128, 2);
    int blocks = 0;
    while (!done.load())
    {
        const Signal output = chorus->process(block, false);
        ASSERT_EQ(output.getLength(), 128);
        ++blocks;
    }
    messages.join();
    // An upper bound, because blocks that run while the writer is removed add nothing to its
    // count.
    EXPECT_LE(writer.blocks.load(), blocks);
    chorus->process(block, false);
    EXPECT_LE(writer.blocks.load(), blocks);
}

} // namespace
