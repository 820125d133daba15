#pragma once

#include "engine/processors/BaseAudioProcessor.h"
#include "engine/processors/BoolProcessorParameter.h"
#include "engine/processors/TypedProcessorParameter.h"

#include <locale>
#include <sstream>
#include <string>
#include <vector>

/** A processor with a float, an int, a null slot, a bool and a second float parameter:
    0 "EffectLevel" dB -48..18 (default 0.5, 2 decimals), 1 "VoiceCount" 1..6 (4, 0 decimals),
    2 null, 3 "BypassDry" (false), 4 "StereoSpread" % 0..100 (50, 0 decimals). */
class TestProcessor : public velk::audio::BaseAudioProcessor
{
public:
    enum Index
    {
        level = 0,
        voices = 1,
        nullSlot = 2,
        bypass = 3,
        spread = 4,
        count = 5
    };

    TestProcessor()
    {
        levelParameter.setup("EffectLevel", "dB", {-48.0f, 18.0f}, 0.5f, 2);
        voiceParameter.setup("VoiceCount", "", {1, 6}, 4, 0);
        bypassParameter.setup("BypassDry", "", false);
        spreadParameter.setup("StereoSpread", "%", {0.0f, 100.0f}, 50.0f, 0);
        registerParameter(level, &levelParameter);
        registerParameter(voices, &voiceParameter);
        registerParameter(bypass, &bypassParameter);
        registerParameter(spread, &spreadParameter);
    }

    using BaseAudioProcessor::maximumBlockSize;

    /** The parameter objects in index order, null for the empty slot. */
    std::vector<velk::audio::ProcessorParameter*> parameterObjects()
    {
        return {&levelParameter, &voiceParameter, nullptr, &bypassParameter, &spreadParameter};
    }

    velk::audio::TypedProcessorParameter<float> levelParameter;
    velk::audio::TypedProcessorParameter<int> voiceParameter;
    velk::audio::BoolProcessorParameter bypassParameter;
    velk::audio::TypedProcessorParameter<float> spreadParameter;
};

/** Records every notification as a line of text ("changed 0 18 source", "begin 1", "end 1",
    "loaded", "format 48000/2 -> 48000/2"). Single-threaded use. */
class RecordingListener : public velk::audio::BaseAudioProcessor::Listener
{
public:
    void parameterChanged(int index, float value, const void* source) override
    {
        events.push_back("changed " + std::to_string(index) + " " + number(value) +
                         (source != nullptr ? " source" : ""));
    }

    void gestureBegin(int index) override { events.push_back("begin " + std::to_string(index)); }
    void gestureEnd(int index) override { events.push_back("end " + std::to_string(index)); }
    void stateLoaded() override { events.push_back("loaded"); }

    void formatChanged(const velk::audio::ChannelFormat& input,
                       const velk::audio::ChannelFormat& output) override
    {
        events.push_back("format " + describe(input) + " -> " + describe(output));
    }

    /** A number with up to 7 significant digits ("18", "0.506", "-inf", "nan"). */
    static std::string number(double value)
    {
        std::ostringstream text;
        text.imbue(std::locale::classic());
        text.precision(7);
        text << value;
        return text.str();
    }

    static std::string describe(const velk::audio::ChannelFormat& format)
    {
        return number(format.getSampleRate()) + "/" + std::to_string(format.getNumChannels());
    }

    std::vector<std::string> events;
};
