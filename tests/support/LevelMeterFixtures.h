#pragma once

#include "displays/BaseAnalyzer.h"
#include "displays/LevelMeter.h"
#include "engine/dsp/Signal.h"

#include <cmath>
#include <memory>
#include <vector>

/** Feeds an analyser as the audio thread and its timer would: blocks of 10 ms of a 1 kHz sine (whole
    periods at 48 kHz, so that consecutive calls join without a step) with one amplitude per channel,
    and a timer tick after every 40 ms. */
inline void feedStereoSine(BaseAnalyzer& analyzer, const std::vector<float>& amplitudes, double seconds,
                           double sampleRate = 48000.0)
{
    const int blockLength = static_cast<int>(sampleRate / 100.0);
    const int channels = static_cast<int>(amplitudes.size());
    velk::audio::Signal block(channels, blockLength);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < blockLength; ++i)
            block.getWritePointer(channel)[i] =
                amplitudes[static_cast<std::size_t>(channel)] *
                static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * 1000.0 * i / sampleRate));
    const int blocks = static_cast<int>(std::lround(seconds * 100.0));
    for (int k = 1; k <= blocks; ++k)
    {
        analyzer.write(block);
        if (k % 4 == 0 || k == blocks)
            analyzer.timerCallback();
    }
}

/** The product's level meter as its editor configures it (compact, hold 5 s, its own faint
    background, sample peak on the digital full scale from -60 dB), prepared for stereo at 48 kHz and
    fed a loud start and then a quieter stretch with a quieter second channel: the peaks have fallen
    below the held levels. */
inline std::unique_ptr<LevelMeter> makeProductMeter()
{
    auto meter = std::make_unique<LevelMeter>();
    meter->setCompact(true);
    meter->setPeakHoldTime(5.0f);
    meter->setColour(LevelMeter::backgroundColourId, juce::Colour(0x1000000a));
    velk::audio::ChannelFormat format;
    format.setDefaultLayout(2);
    format.setSampleRate(48000.0);
    meter->prepare(format);
    meter->setMeterScale(LevelMeterModes::DigitalFullScale, -60.0f, -60.0f);
    meter->setOversampling(1);
    feedStereoSine(*meter, {0.9f, 0.5f}, 0.2);
    feedStereoSine(*meter, {0.3f, 0.08f}, 0.3);
    return meter;
}
