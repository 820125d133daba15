/*
 * Keeps two parallel vectors in step, one speaker type and one description per channel. A layout
 * change rewrites the types and then rebuilds every description, whereas a single-channel change
 * replaces just that channel's pair. Equality looks at the rate and the types alone.
 */
#include "engine/processors/ChannelFormat.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace velk::audio
{

namespace
{

// Default speaker types for 1 to 10 channels, in channel order.
const std::vector<int> defaultLayouts[] = {
    {1},
    {2, 3},
    {2, 3, 4},
    {2, 3, 6, 7},
    {2, 3, 4, 6, 7},
    {2, 3, 4, 5, 6, 7},
    {2, 3, 4, 6, 7, 11, 12},
    {2, 3, 4, 5, 6, 7, 11, 12},
    {2, 3, 4, 6, 7, 11, 12, 20, 21},
    {2, 3, 4, 5, 6, 7, 11, 12, 20, 21},
};

} // namespace

void ChannelFormat::setDefaultLayout(int channels)
{
    if (channels < 0)
        throw std::out_of_range("Channel count");

    // Above 10 channels no table row applies, so growing from types 2, 3 to 12 channels keeps them
    // and adds ten zeros.
    speakerTypes.resize(static_cast<size_t>(channels), 0);
    if (channels >= 1 && channels <= static_cast<int>(std::size(defaultLayouts)))
    {
        const std::vector<int>& layout = defaultLayouts[channels - 1];
        std::copy(layout.begin(), layout.end(), speakerTypes.begin());
    }
    updateSpeakerDescriptions();
}

void ChannelFormat::setSpeakerType(int channel, int type)
{
    if (channel < 0 || channel >= getNumChannels())
        throw std::out_of_range("Speaker channel");

    const auto index = static_cast<size_t>(channel);
    // Copies of the format share the old description, so it is replaced, not edited. Creating the
    // new one first means a failed allocation changes neither vector.
    auto description = std::make_shared<const SpeakerDescription>(type);
    speakerTypes[index] = type;
    speakerDescriptions[index] = std::move(description);
}

void ChannelFormat::updateSpeakerDescriptions()
{
    std::vector<std::shared_ptr<const SpeakerDescription>> descriptions;
    descriptions.reserve(speakerTypes.size());
    for (const int type : speakerTypes)
        descriptions.push_back(std::make_shared<const SpeakerDescription>(type));
    speakerDescriptions = std::move(descriptions);
}

bool ChannelFormat::operator==(const ChannelFormat& other) const
{
    return sampleRate == other.sampleRate && speakerTypes == other.speakerTypes;
}

} // namespace velk::audio
