// The product editor opened and closed again and again while an audio thread processes blocks through
// the chorus and automates parameters, across changes of the format (mono and stereo, 44.1 and 96 kHz):
// the sanitizers watch the meter's registration, its feeding and the editor's notifications.

#include "displays/LevelMeter.h"
#include "engine/dsp/Signal.h"

#include "support/ChoralisEditorFixture.h"
#include "support/MessageDispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

TEST(ChoralisUIThread, OpensAndClosesAHundredTimesWhileAudioRunsAcrossFormatChanges)
{
    TemporaryPresetFolders folders;
    DarkTheme theme;
    const ScopedDefaultLookAndFeel look(theme);
    velk::audio::ChoralisProcessor processor;
    prepareProcessor(processor, 44100.0, 2);

    std::atomic<int> channels{2};
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            int count = 0;
            while (running.load())
            {
                const int blockChannels = channels.load();
                velk::audio::Signal block(blockChannels, 256);
                for (int channel = 0; channel < blockChannels; ++channel)
                    for (int i = 0; i < 256; ++i)
                        block.getWritePointer(channel)[i] =
                            0.5f * std::sin(0.03f * static_cast<float>(i + 256 * count));
                try
                {
                    processor.process(block, false);
                    ++blocks;
                }
                catch (const std::invalid_argument&)
                {
                    // A block of the old channel count just after a format change: a host clears it.
                }
                // Automation on the audio thread, as hosts send it.
                if (++count % 8 == 0)
                {
                    processor.setParameterValue(7, static_cast<float>(count % 500), nullptr, true);
                    processor.setParameterValue(28, static_cast<float>(count % 24 - 12), nullptr, true);
                }
                // A short gap between blocks, as a host's callback leaves: a loop that takes the
                // chorus's lock again at once would keep the message thread waiting for it.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });

    struct Format
    {
        double rate;
        int channels;
    };
    const Format formats[] = {{44100.0, 2}, {96000.0, 1}, {96000.0, 2}, {44100.0, 1}};
    int formatIndex = 0;
    const auto changeFormat = [&]
    {
        const Format& format = formats[++formatIndex % 4];
        channels.store(format.channels);
        prepareProcessor(processor, format.rate, format.channels);
    };
    for (int cycle = 0; cycle < 100; ++cycle)
    {
        // The format changes every tenth cycle, alternately while the editor is closed and while it
        // is open (its meter is then prepared again while the audio thread writes to it).
        if (cycle % 20 == 0)
            changeFormat();
        auto editor = std::make_unique<velk::audio::ChoralisUI>(processor);
        editor->initialise();
        dispatchPendingMessages();
        if (cycle % 20 == 10)
        {
            changeFormat();
            dispatchPendingMessages();
        }
        editor->getLevelMeter().timerCallback();
        if (cycle % 10 == 0)
            editor->createComponentSnapshot(editor->getLocalBounds());
        const Format& format = formats[formatIndex % 4];
        EXPECT_EQ(editor->getLevelMeter().getFormat().getNumChannels(), format.channels);
        EXPECT_EQ(editor->getLevelMeter().getSampleRate(), format.rate);
        EXPECT_EQ(editor->getMaxFrequency(), static_cast<float>(format.rate / 2.0));
        editor.reset();
        dispatchPendingMessages();
    }
    running.store(false);
    audio.join();
    EXPECT_GT(blocks.load(), 100);
}
