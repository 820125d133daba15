#pragma once

#include "engine/processors/SpeakerDescription.h"

#include <memory>
#include <vector>

namespace velk::audio
{

/** The channel layout of one side of a processor: a speaker type per channel (0 = undefined), the
    description of each channel's speaker and the sample rate. Copies share the descriptions. */
class ChannelFormat
{
public:
    /** Resizes to the given number of channels (new channels get type 0, kept ones keep theirs),
        writes the default types for 1 to 10 channels and rebuilds every description. A negative
        count throws std::out_of_range. Allocates. */
    void setDefaultLayout(int channels);

    /** Sets the type of an existing channel and gives it a new description. A channel outside the
        format throws std::out_of_range and changes nothing. Allocates. */
    void setSpeakerType(int channel, int type);

    /** Builds a new description for every channel from its type. Allocates. */
    void updateSpeakerDescriptions();

    int getNumChannels() const { return static_cast<int>(speakerTypes.size()); }
    const std::vector<int>& getSpeakerTypes() const { return speakerTypes; }
    const std::vector<std::shared_ptr<const SpeakerDescription>>& getSpeakerDescriptions() const
    {
        return speakerDescriptions;
    }

    /** In Hz; 0 until set. */
    double getSampleRate() const { return sampleRate; }
    void setSampleRate(double newSampleRate) { sampleRate = newSampleRate; }

    /** Same sample rate (NaN never equals) and same speaker types; descriptions are not compared. */
    bool operator==(const ChannelFormat& other) const;
    bool operator!=(const ChannelFormat& other) const { return !(*this == other); }

private:
    std::vector<int> speakerTypes;
    std::vector<std::shared_ptr<const SpeakerDescription>> speakerDescriptions;
    double sampleRate = 0.0;
};

} // namespace velk::audio
