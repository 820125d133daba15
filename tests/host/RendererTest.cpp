// The command-line renderer, end to end: a WAV file through the built plug-in.

#include "host/HostTest.h"

#include "support/Watchdog.h"
#include "tools/hosting/WavFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>

namespace
{

class Renderer : public HostTest
{
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        folder = juce::File::createTempFile("choralis-render-test");
        ASSERT_TRUE(folder.createDirectory());
        input = folder.getChildFile("in.wav");
        juce::AudioBuffer<float> sine(2, 24000);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < sine.getNumSamples(); ++i)
                sine.setSample(c, i,
                               0.5f *
                                   std::sin(juce::MathConstants<float>::twoPi * (c == 0 ? 440.0f : 330.0f) *
                                            static_cast<float>(i) / 48000.0f));
        ASSERT_TRUE(velk::tools::WavFile::write(input, sine, 48000.0));
    }

    void TearDown() override
    {
        folder.deleteRecursively();
        HostTest::TearDown();
    }

    /** Runs the renderer on the input file with these further arguments, started by launcher (its
        arguments before the renderer's) when given; its exit code and the output of these streams. */
    std::pair<int, juce::String> render(const juce::StringArray& arguments,
                                        int streams = juce::ChildProcess::wantStdOut |
                                                      juce::ChildProcess::wantStdErr,
                                        const juce::StringArray& launcher = {})
    {
        juce::StringArray command(launcher);
        command.addArray({CHORALIS_RENDERER, "--plugin", pluginBundle().getFullPathName(),
                          input.getFullPathName(), folder.getChildFile("out.wav").getFullPathName()});
        command.addArray(arguments);
        juce::ChildProcess process;
        if (!process.start(command, streams))
            return {-1, "cannot start the renderer"};
        const auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish(-1);
        return {static_cast<int>(process.getExitCode()), output};
    }

    juce::File folder;
    juce::File input;
};

TEST_F(Renderer, RendersThroughThePlugin)
{
    const auto dry = velk::tools::WavFile::read(input);
    ASSERT_TRUE(dry.has_value());

    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        enum
        {
            unchanged,
            wetOnly,
            silent
        } expected;
    };
    const Case cases[] = {
        {"bypassed", {"--bypass", "--block", "300"}, Case::unchanged},
        {"wet signal only", {"BypassDry=On"}, Case::wetOnly},
        {"dry and wet muted", {"BypassDry=On", "BypassEffect=On", "--block", "256"}, Case::silent},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto [exitCode, output] = render(c.arguments);
        ASSERT_EQ(exitCode, 0) << output;
        EXPECT_FALSE(output.contains("JUCE Assertion failure")) << output;
        EXPECT_TRUE(output.contains("CPU time per second of audio: ")) << output;

        const auto wet = velk::tools::WavFile::read(folder.getChildFile("out.wav"));
        ASSERT_TRUE(wet.has_value());
        ASSERT_EQ(wet->sampleRate, 48000.0);
        ASSERT_EQ(wet->samples.getNumChannels(), 2);
        ASSERT_EQ(wet->samples.getNumSamples(), dry->samples.getNumSamples());
        const int length = wet->samples.getNumSamples();
        for (int channel = 0; channel < 2; ++channel)
        {
            SCOPED_TRACE("channel " + juce::String(channel));
            const auto* in = dry->samples.getReadPointer(channel);
            const auto* out = wet->samples.getReadPointer(channel);
            switch (c.expected)
            {
            case Case::unchanged:
                EXPECT_EQ(std::memcmp(in, out, sizeof(float) * static_cast<size_t>(length)), 0);
                break;
            case Case::wetOnly:
                EXPECT_GT(wet->samples.getRMSLevel(channel, length / 2, length / 2), 0.05f);
                EXPECT_NE(std::memcmp(in, out, sizeof(float) * static_cast<size_t>(length)), 0);
                break;
            case Case::silent:
                // The gains ramp to silence over the first block.
                EXPECT_EQ(wet->samples.getMagnitude(channel, 256, length - 256), 0.0f);
                break;
            }
        }
    }
}

TEST_F(Renderer, RefusesAnUnknownParameter)
{
    const auto [exitCode, output] = render({"NoSuchParameter=1"});
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(output.contains("unknown parameter NoSuchParameter")) << output;
    EXPECT_TRUE(output.contains("DryLevel")) << output;
}

// A value is exactly a number in the parameter's range (nothing is clamped), or for a discrete
// parameter one of its steps; anything else is refused before any audio is processed, with the
// parameter and what it takes on stderr, and no output file.
TEST_F(Renderer, RefusesValuesAParameterDoesNotTakeAndWritesNothing)
{
    const juce::String dryLevel = "DryLevel takes a number from -48.0 to 18.0 dB, not ";
    const juce::String voiceCount = "VoiceCount takes a whole number from 1 to 6, not ";
    const juce::String bypassDry = "BypassDry takes Off or On (or 0 or 1), not ";
    struct Case
    {
        juce::StringArray arguments;
        juce::String message;
    };
    const Case cases[] = {
        {{"DryLevel=abc"}, dryLevel + "\"abc\""},
        {{"DryLevel="}, dryLevel + "\"\""},
        {{"DryLevel=12dB"}, dryLevel + "\"12dB\""},
        {{"DryLevel=12 dB"}, dryLevel + "\"12 dB\""},
        {{"PreDelay=1.5x"}, "PreDelay takes a number from 0.0 to 500.0 ms, not \"1.5x\""},
        {{"DryLevel=0x10"}, dryLevel + "\"0x10\""},
        {{"DryLevel=nan"}, dryLevel + "\"nan\""},
        {{"DryLevel=inf"}, dryLevel + "\"inf\""},
        {{"EffectLevel=-infinity"}, "EffectLevel takes a number from -48.0 to 18.0 dB, not \"-infinity\""},
        {{"DryLevel=18.01"}, dryLevel + "\"18.01\""},
        {{"DryLevel=-48.5"}, dryLevel + "\"-48.5\""},
        {{"DryLevel=1e999"}, dryLevel + "\"1e999\""},
        {{"PostBandWidth=0"}, "PostBandWidth takes a number from 0.01 to 8.00 oct., not \"0\""},
        {{"VoiceCount=0"}, voiceCount + "\"0\""},
        {{"VoiceCount=7"}, voiceCount + "\"7\""},
        {{"VoiceCount=4.5"}, voiceCount + "\"4.5\""},
        {{"VoiceCount=four"}, voiceCount + "\"four\""},
        {{"BypassDry=yes"}, bypassDry + "\"yes\""},
        {{"BypassDry=2"}, bypassDry + "\"2\""},
        {{"BypassDry=0.5"}, bypassDry + "\"0.5\""},
        {{"BypassDry="}, bypassDry + "\"\""},
        {{"DryLevel=-6", "VoiceCount=9"}, voiceCount + "\"9\""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.joinIntoString(" "));
        ASSERT_TRUE(folder.getChildFile("out.wav").deleteFile());
        const auto [exitCode, errors] = render(c.arguments, juce::ChildProcess::wantStdErr);
        EXPECT_EQ(exitCode, 1);
        EXPECT_TRUE(errors.contains(c.message)) << errors;
        EXPECT_FALSE(errors.contains("JUCE Assertion failure")) << errors;
        EXPECT_FALSE(folder.getChildFile("out.wav").exists());
    }
}

// Numbers as a user writes them (a sign, an exponent, the ends of the range, a whole number with
// decimals) and the switches' texts in any case and as 0 and 1 are taken.
TEST_F(Renderer, TakesNumbersInRangeAndSwitchTexts)
{
    const auto [exitCode, output] =
        render({"DryLevel=18", "EffectLevel=-48", "PostLowShelfGain=+6", "PreDelay=2.5e2", "PostBandWidth=.5",
                "VoiceCount=4.0", "BypassDry=on", "BypassEffect=OFF", "EnablePeak=1", "EqualizerEnabled=0"});
    ASSERT_EQ(exitCode, 0) << output;
    for (const char* line :
         {"DryLevel = 18.0 dB\n", "EffectLevel = -48.0 dB\n", "PostLowShelfGain = 6.0 dB\n",
          "PreDelay = 250.0 ms\n", "PostBandWidth = 0.50 oct.\n", "VoiceCount = 4", "BypassDry = On\n",
          "BypassEffect = Off\n", "EnablePeak = On\n", "EqualizerEnabled = Off\n"})
        EXPECT_TRUE(output.contains(line)) << line << output;
    EXPECT_TRUE(folder.getChildFile("out.wav").existsAsFile());
}

// A write that fails part way (here at a file size limit far below the output's size) leaves no
// part of the output, and an output file from before stays as it was.
TEST_F(Renderer, LeavesNoPartOfAnOutputItCannotFinish)
{
    const auto output = folder.getChildFile("out.wav");
    const juce::StringArray smallFilesOnly{"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 64; exec \"$0\" \"$@\""};
    {
        SCOPED_TRACE("no file before");
        const auto [exitCode, errors] = render({"--bypass"}, juce::ChildProcess::wantStdErr, smallFilesOnly);
        EXPECT_EQ(exitCode, 1);
        EXPECT_TRUE(errors.contains("cannot write " + output.getFullPathName())) << errors;
        EXPECT_EQ(
            folder.findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(),
            1);
    }
    {
        SCOPED_TRACE("a file before");
        ASSERT_TRUE(output.replaceWithText("an older output"));
        const auto [exitCode, errors] = render({"--bypass"}, juce::ChildProcess::wantStdErr, smallFilesOnly);
        EXPECT_EQ(exitCode, 1);
        EXPECT_EQ(output.loadFileAsString(), "an older output");
        EXPECT_EQ(
            folder.findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(),
            2);
    }
}

// A WAV file whose data chunk ends early (the file is shorter than its header says, by a little or
// by 4 GB) gives the whole frames the file holds from the data chunk's start on, wherever that chunk
// starts; a complete data chunk gives the frames its header counts, whatever follows it. The
// renderer processes exactly those.
TEST_F(Renderer, TrustsNoHeaderAboutTheSamplesAFileHolds)
{
    struct Case
    {
        const char* name;
        juce::uint32 declaredBytes;
        int junkBefore; // bytes of a JUNK chunk before the data chunk
        int bytesAfter; // after the 250 frames: a partial frame, or a JUNK chunk of this size
        bool chunkAfter;
    };
    const Case cases[] = {
        {"a header that claims 4 GB", 0xfffffff0u, 0, 0, false},
        {"a data chunk cut short after another chunk, on a partial frame", 1000 * 4, 26, 3, false},
        {"a complete data chunk before another chunk", 250 * 4, 0, 26, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const juce::int64 riffBytes =
            36 + c.junkBefore + juce::int64{c.declaredBytes} + (c.chunkAfter ? 8 + c.bytesAfter : 0);
        juce::MemoryOutputStream bytes;
        bytes.write("RIFF", 4);
        bytes.writeInt(
            static_cast<int>(static_cast<juce::uint32>(std::min<juce::int64>(riffBytes, 0xffffffff))));
        bytes.write("WAVEfmt ", 8);
        bytes.writeInt(16);
        bytes.writeShort(1);       // PCM
        bytes.writeShort(2);       // channels
        bytes.writeInt(48000);     // rate
        bytes.writeInt(48000 * 4); // bytes per second
        bytes.writeShort(4);       // bytes per frame
        bytes.writeShort(16);      // bits per sample
        if (c.junkBefore > 0)
        {
            bytes.write("JUNK", 4);
            bytes.writeInt(c.junkBefore);
            bytes.writeRepeatedByte(0x7f, static_cast<size_t>(c.junkBefore));
        }
        bytes.write("data", 4);
        bytes.writeInt(static_cast<int>(c.declaredBytes));
        for (int frame = 0; frame < 250; ++frame)
            for (int channel = 0; channel < 2; ++channel)
                bytes.writeShort(static_cast<short>(1000 * channel + frame));
        if (c.chunkAfter)
        {
            bytes.write("JUNK", 4);
            bytes.writeInt(c.bytesAfter);
        }
        bytes.writeRepeatedByte(0x7f, static_cast<size_t>(c.bytesAfter));
        ASSERT_TRUE(input.replaceWithData(bytes.getData(), bytes.getDataSize()));

        const auto audio = velk::tools::WavFile::read(input);
        ASSERT_TRUE(audio.has_value());
        ASSERT_EQ(audio->samples.getNumChannels(), 2);
        ASSERT_EQ(audio->samples.getNumSamples(), 250);
        EXPECT_FLOAT_EQ(audio->samples.getSample(1, 10), 1010.0f / 32768.0f);
        EXPECT_FLOAT_EQ(audio->samples.getSample(1, 249), 1249.0f / 32768.0f);

        const auto [exitCode, output] = render({"--bypass"});
        ASSERT_EQ(exitCode, 0) << output;
        const auto rendered = velk::tools::WavFile::read(folder.getChildFile("out.wav"));
        ASSERT_TRUE(rendered.has_value());
        EXPECT_EQ(rendered->samples.getNumSamples(), 250);
    }
}

// The framework's WAV reader never ends on a frame of more than 5,760 bytes (it reads no frame per
// pass), and reads samples of other sizes than 8, 16, 24 and 32 bits as garbage: files with more
// channels than the plug-in takes, or with such samples, are refused from their header with a
// message saying why.
TEST_F(Renderer, RefusesWavFilesItCannotTakeAndSaysWhy)
{
    struct Case
    {
        const char* name;
        short format;
        int channels;
        short bits;
        int bytesPerFrame;
        const char* reason;
    };
    const Case cases[] = {
        {"1,441 float channels", 3, 1441, 32, 5764, "it has 1441 channels; the plug-in takes at most 14"},
        {"2,000 float channels", 3, 2000, 32, 8000, "it has 2000 channels; the plug-in takes at most 14"},
        {"15 channels", 1, 15, 16, 30, "it has 15 channels; the plug-in takes at most 14"},
        {"samples of 12 bits", 1, 2, 12, 3, "its samples have 12 bits"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::MemoryOutputStream bytes;
        const int dataBytes = 4 * c.bytesPerFrame;
        bytes.write("RIFF", 4);
        bytes.writeInt(36 + dataBytes);
        bytes.write("WAVEfmt ", 8);
        bytes.writeInt(16);
        bytes.writeShort(c.format);
        bytes.writeShort(static_cast<short>(c.channels));
        bytes.writeInt(48000);
        bytes.writeInt(48000 * c.bytesPerFrame);
        bytes.writeShort(static_cast<short>(c.bytesPerFrame));
        bytes.writeShort(c.bits);
        bytes.write("data", 4);
        bytes.writeInt(dataBytes);
        bytes.writeRepeatedByte(0, static_cast<size_t>(dataBytes));
        ASSERT_TRUE(input.replaceWithData(bytes.getData(), bytes.getDataSize()));

        const Watchdog watchdog(c.name, std::chrono::seconds(60));
        juce::String reason;
        EXPECT_FALSE(velk::tools::WavFile::read(input, &reason).has_value());
        EXPECT_TRUE(reason.startsWith(c.reason)) << reason;

        const auto [exitCode, output] = render({});
        EXPECT_EQ(exitCode, 1);
        EXPECT_TRUE(output.contains("cannot read " + input.getFullPathName() + " as WAV: " + c.reason))
            << output;
        EXPECT_FALSE(folder.getChildFile("out.wav").exists());
    }
}

// An input the renderer cannot take (one it cannot open, or read as WAV, or one at a sample rate the
// plug-in does not run at) is refused before anything is processed, with a message naming the file
// and why, an exit code of 1 and no output file. "$" in a message stands for the input's path.
TEST_F(Renderer, RefusesInputsItCannotTakeAndWritesNothing)
{
    const auto atRate = [this](double rate)
    {
        return [this, rate]
        {
            juce::AudioBuffer<float> noise(2, 100);
            juce::Random random(1);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < noise.getNumSamples(); ++i)
                    noise.setSample(c, i, random.nextFloat() - 0.5f);
            EXPECT_TRUE(velk::tools::WavFile::write(input, noise, rate));
            return input;
        };
    };
    struct Case
    {
        const char* name;
        std::function<juce::File()> makeInput; // juce::File() skips the case
        juce::StringArray arguments;
        const char* message;
    };
    const Case cases[] = {
        {"a missing file",
         [this] { return folder.getChildFile("missing.wav"); },
         {},
         "cannot read $ as WAV: there is no such file\n"},
        {"a missing file, bypassed and with a parameter",
         [this] { return folder.getChildFile("missing.wav"); },
         {"--bypass", "DryLevel=-6"},
         "cannot read $ as WAV: there is no such file\n"},
        {"a file of mode 000 (skipped for a user who reads it anyway)",
         [&]
         {
             atRate(48000.0)();
             EXPECT_EQ(::chmod(input.getFullPathName().toRawUTF8(), 0), 0);
             return ::access(input.getFullPathName().toRawUTF8(), R_OK) == 0 ? juce::File() : input;
         },
         {"--bypass", "DryLevel=-6"},
         "cannot read $ as WAV: it cannot be opened (Permission denied)\n"},
        {"a folder",
         [this]
         {
             EXPECT_TRUE(input.createDirectory());
             return input;
         },
         {},
         "cannot read $ as WAV: it is a folder\n"},
        {"a text file",
         [this]
         {
             EXPECT_TRUE(input.replaceWithText("not audio"));
             return input;
         },
         {},
         "cannot read $ as WAV: it is no WAV file\n"},
        {"50 Hz",
         atRate(50.0),
         {},
         "cannot render $: its sample rate, 50 Hz, is outside the plug-in's 67 to 10000000 Hz\n"},
        {"66 Hz, bypassed",
         atRate(66.0),
         {"--bypass"},
         "cannot render $: its sample rate, 66 Hz, is outside the plug-in's 67 to 10000000 Hz\n"},
        {"20 MHz",
         atRate(2.0e7),
         {},
         "cannot render $: its sample rate, 20000000 Hz, is outside the plug-in's 67 to 10000000 Hz\n"},
    };
    const auto output = folder.getChildFile("out.wav");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        input = folder.getChildFile("in.wav");
        ASSERT_TRUE(input.deleteRecursively() && output.deleteFile());
        input = c.makeInput();
        if (input == juce::File())
        {
            std::cout << "skipped: " << c.name << "\n";
            continue;
        }

        const auto [exitCode, errors] = render(c.arguments, juce::ChildProcess::wantStdErr);
        EXPECT_EQ(exitCode, 1) << errors;
        EXPECT_TRUE(errors.contains(juce::String(c.message).replace("$", input.getFullPathName()))) << errors;
        EXPECT_FALSE(errors.contains("JUCE Assertion failure")) << errors;
        EXPECT_FALSE(output.exists());
    }

    // The lowest whole rate the plug-in runs at.
    input = folder.getChildFile("in.wav");
    ASSERT_TRUE(input.deleteRecursively());
    atRate(67.0)();
    const auto [exitCode, printed] = render({});
    ASSERT_EQ(exitCode, 0) << printed;
    EXPECT_FALSE(printed.contains("Chorus::process")) << printed;
    const auto rendered = velk::tools::WavFile::read(output);
    ASSERT_TRUE(rendered.has_value());
    EXPECT_GT(rendered->samples.getMagnitude(0, rendered->samples.getNumSamples()), 0.0f);
}

// A program applies before the other parameters given with it, whatever their order: they change
// the program's values, as the lines the renderer prints say.
TEST_F(Renderer, AppliesAProgramBeforeTheOtherParameters)
{
    const juce::StringArray orders[] = {
        {"Program=Lush Pad", "DryLevel=-20", "VoiceCount=2"},
        {"DryLevel=-20", "VoiceCount=2", "Program=Lush Pad"},
        {"DryLevel=-20", "Program=6", "VoiceCount=2"},
    };
    std::optional<velk::tools::WavFile::Audio> first;
    for (const auto& arguments : orders)
    {
        SCOPED_TRACE(arguments.joinIntoString(" "));
        const auto [exitCode, output] = render(arguments);
        ASSERT_EQ(exitCode, 0) << output;
        EXPECT_TRUE(output.contains("DryLevel = -20.0 dB\n")) << output;
        EXPECT_TRUE(output.contains("VoiceCount = 2")) << output;
        auto rendered = velk::tools::WavFile::read(folder.getChildFile("out.wav"));
        ASSERT_TRUE(rendered.has_value());
        if (!first)
        {
            first = std::move(rendered);
            continue;
        }
        ASSERT_EQ(rendered->samples.getNumSamples(), first->samples.getNumSamples());
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ(std::memcmp(rendered->samples.getReadPointer(channel),
                                  first->samples.getReadPointer(channel),
                                  sizeof(float) * static_cast<size_t>(first->samples.getNumSamples())),
                      0)
                << "channel " << channel;
    }

    // The preset alone renders otherwise: the parameters took effect.
    const auto [exitCode, output] = render({"Program=Lush Pad"});
    ASSERT_EQ(exitCode, 0) << output;
    const auto preset = velk::tools::WavFile::read(folder.getChildFile("out.wav"));
    ASSERT_TRUE(preset.has_value());
    EXPECT_NE(std::memcmp(preset->samples.getReadPointer(0), first->samples.getReadPointer(0),
                          sizeof(float) * static_cast<size_t>(first->samples.getNumSamples())),
              0);
}

} // namespace
