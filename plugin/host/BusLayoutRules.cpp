/*
 * Decides whether a bus layout is acceptable for a processor in a given host, and translates
 * channel sets into engine formats. The host's name, cut from its program path, selects the
 * channel limit and a stricter rule on differing layouts. isSupported applies its tests one after
 * another and stops at the first that fails. The functions keep no state; the speaker table is
 * constant.
 */
#include "plugin/host/BusLayoutRules.h"

#include <utility>

namespace velk
{

namespace
{

using ChannelType = juce::AudioChannelSet::ChannelType;

// Pairs of framework channel type and engine speaker type, searched from the top. The mapping
// cannot be reversed: leftSurround and leftSurroundRear both give 6, and rightSurround and
// rightSurroundRear both give 7.
constexpr std::pair<ChannelType, int> speakerTypes[] = {
    {juce::AudioChannelSet::left, 2},
    {juce::AudioChannelSet::right, 3},
    {juce::AudioChannelSet::centre, 4},
    {juce::AudioChannelSet::LFE, 5},
    {juce::AudioChannelSet::leftSurround, 6},
    {juce::AudioChannelSet::rightSurround, 7},
    {juce::AudioChannelSet::leftCentre, 8},
    {juce::AudioChannelSet::rightCentre, 9},
    {juce::AudioChannelSet::centreSurround, 10},
    {juce::AudioChannelSet::leftSurroundSide, 11},
    {juce::AudioChannelSet::rightSurroundSide, 12},
    {juce::AudioChannelSet::topMiddle, 13},
    {juce::AudioChannelSet::topFrontLeft, 14},
    {juce::AudioChannelSet::topFrontCentre, 15},
    {juce::AudioChannelSet::topFrontRight, 16},
    {juce::AudioChannelSet::topRearLeft, 17},
    {juce::AudioChannelSet::topRearCentre, 18},
    {juce::AudioChannelSet::topRearRight, 19},
    {juce::AudioChannelSet::leftSurroundRear, 6},
    {juce::AudioChannelSet::rightSurroundRear, 7},
    {juce::AudioChannelSet::topSideLeft, 20},
    {juce::AudioChannelSet::topSideRight, 21},
};

/** The highest framework channel type a main bus must have at least one channel below. */
constexpr int firstUnsupportedChannelType = 62;

// One channel below the bound is enough; a set without channels gives false.
bool hasSupportedChannel(const juce::AudioChannelSet& set)
{
    for (int channel = 0; channel < set.size(); ++channel)
        if (static_cast<int>(set.getTypeOfChannel(channel)) < firstUnsupportedChannelType)
            return true;
    return false;
}

} // namespace

juce::String BusLayoutRules::hostNameOf(const juce::String& hostPath)
{
    // Takes whichever separator comes last. Without one both searches give -1, so the substring
    // starts at 0 and the whole text is the file name.
    const int slash = juce::jmax(hostPath.lastIndexOfChar('/'), hostPath.lastIndexOfChar('\\'));
    const juce::String fileName = hostPath.substring(slash + 1);
    // Searching only the file name keeps a dot in a folder from cutting the result:
    // "/opt/v1.2/host" gives "host", and "C:\Apps\Live 11.exe" gives "Live 11".
    const int dot = fileName.lastIndexOfChar('.');
    return dot >= 0 ? fileName.substring(0, dot) : fileName;
}

// A limit of 2 replaces defaultLimit rather than being combined with it, so it applies even where
// the default is smaller.
int BusLayoutRules::channelLimit(const juce::String& hostName, const juce::String& hostPath, int defaultLimit)
{
    if (hostName.containsIgnoreCase("edius"))
        return 2;
    if (hostName.containsIgnoreCase("adobe premiere") && hostPath.containsIgnoreCase("cs"))
        return 2;
    return defaultLimit;
}

bool BusLayoutRules::isSupported(const juce::AudioProcessor::BusesLayout& layouts,
                                 const audio::BaseAudioProcessor& processor, const juce::String& hostName,
                                 const juce::String& hostPath, int defaultChannelLimit)
{
    if (layouts.inputBuses.size() > processor.getMaxNumInputBuses() ||
        layouts.outputBuses.size() > processor.getMaxNumOutputBuses())
        return false;

    const int limit = channelLimit(hostName, hostPath, defaultChannelLimit);
    const juce::AudioChannelSet input = layouts.getMainInputChannelSet();
    const juce::AudioChannelSet output = layouts.getMainOutputChannelSet();
    // Both main buses are required, so a layout with only an output is refused here.
    if (input.isDisabled() || output.isDisabled())
        return false;

    // Equal layouts skip both tests; for differing ones the host's name is decisive before the
    // processor is asked.
    if (input != output)
    {
        if (hostName.containsIgnoreCase("live"))
            return false;
        if (!processor.supportsDifferentInputOutputLayouts())
            return false;
    }
    // The order is -1 for a set that is not ambisonic, so 0 and above all count as ambisonic.
    if (input.getAmbisonicOrder() >= 0 || output.getAmbisonicOrder() >= 0)
        return false;
    if (input.size() > limit || output.size() > limit)
        return false;
    return hasSupportedChannel(input) && hasSupportedChannel(output);
}

int BusLayoutRules::speakerTypeOf(juce::AudioChannelSet::ChannelType type)
{
    for (const auto& [channelType, speakerType] : speakerTypes)
        if (channelType == type)
            return speakerType;
    return 0;
}

audio::ChannelFormat makeChannelFormat(const juce::AudioChannelSet& set, double sampleRate)
{
    audio::ChannelFormat format;
    const int channels = set.size();
    // The default layout comes first so that the loop's types replace its own. A stereo set ends
    // with types 2 and 3, and a channel missing from the table gets 0 instead of keeping its
    // default type.
    format.setDefaultLayout(channels);
    format.setSampleRate(sampleRate);
    for (int channel = 0; channel < channels; ++channel)
        format.setSpeakerType(channel, BusLayoutRules::speakerTypeOf(set.getTypeOfChannel(channel)));
    return format;
}

} // namespace velk
