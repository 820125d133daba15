/*
 * Turns the equaliser's bands into magnitude curves and combines them into one curve per channel
 * group. compute must run first: it stores each band's response with its channel and bypass state
 * and collects the groups that are needed. The other queries read that stored state, so they
 * describe the bands as they were at the last compute.
 */
#include "displays/EqualizerResponses.h"

#include "engine/dsp/BandDesigners.h"

namespace
{

using velk::audio::Signal;

/** How a band on a channel takes part in a group's sum. */
enum class Weight
{
    full,
    half,
    none
};

// With a single mid band of response 2, the main sum becomes 2, the side sum stays 1, and left and
// right become 1 + (2 - 1) / 2 = 1.5.
Weight getWeight(EqualizerBandChannel channel, int group)
{
    switch (channel)
    {
    case EqualizerBandChannel::both:
        return Weight::full;
    case EqualizerBandChannel::mid:
        return group == EqualizerResponses::mainGroup   ? Weight::full
               : group == EqualizerResponses::sideGroup ? Weight::none
                                                        : Weight::half;
    case EqualizerBandChannel::side:
        return group == EqualizerResponses::sideGroup   ? Weight::full
               : group == EqualizerResponses::mainGroup ? Weight::none
                                                        : Weight::half;
    case EqualizerBandChannel::left:
        return group == EqualizerResponses::leftGroup    ? Weight::full
               : group == EqualizerResponses::rightGroup ? Weight::none
                                                         : Weight::half;
    case EqualizerBandChannel::right:
        return group == EqualizerResponses::rightGroup  ? Weight::full
               : group == EqualizerResponses::leftGroup ? Weight::none
                                                        : Weight::half;
    }
    return Weight::none;
}

/** The groups whose sums a band's channel asks for, as bits. */
int getGroupsOf(EqualizerBandChannel channel)
{
    switch (channel)
    {
    case EqualizerBandChannel::both:
        // No bits are needed, because compute sets the main group's bit before it visits the
        // bands. A left band therefore ends with 8 | 1 | 2 = 11.
        return 0;
    case EqualizerBandChannel::mid:
        return 1 << EqualizerResponses::mainGroup;
    case EqualizerBandChannel::side:
        return (1 << EqualizerResponses::mainGroup) | (1 << EqualizerResponses::sideGroup);
    case EqualizerBandChannel::left:
    case EqualizerBandChannel::right:
        return (1 << EqualizerResponses::leftGroup) | (1 << EqualizerResponses::rightGroup);
    }
    return 0;
}

/** The type a soloed band is drawn as: the pass filter that isolates what the band acts on. */
EqualizerBandType getSoloType(EqualizerBandType type)
{
    switch (type)
    {
    case EqualizerBandType::lowShelf:
    case EqualizerBandType::highPass:
        return EqualizerBandType::lowPass;
    case EqualizerBandType::peak:
    case EqualizerBandType::bandStop:
    case EqualizerBandType::bandPass:
        return EqualizerBandType::bandPass;
    case EqualizerBandType::highShelf:
    case EqualizerBandType::lowPass:
        return EqualizerBandType::highPass;
    // No pass filter stands for these types, so a soloed tilt band keeps its own curve.
    case EqualizerBandType::tilt:
    case EqualizerBandType::off:
        break;
    }
    return type;
}

} // namespace

Signal EqualizerResponses::computeBandResponse(const EqualizerBand& band,
                                               const std::vector<float>& frequencies)
{
    const auto type = band.solo ? getSoloType(band.type) : band.type;
    return velk::audio::designBandMagnitude(frequencies, type, band.gain, band.frequency, band.bandwidth,
                                            band.slope, band.resonance);
}

void EqualizerResponses::compute(const juce::HashMap<int, EqualizerBand>& bands,
                                 const std::vector<float>& frequencies)
{
    entries.clear();
    length = static_cast<int>(frequencies.size());
    neededGroups = 1 << mainGroup;
    anySoloed = false;
    // The sums depend on this order, since half weights add and full weights multiply: a full 2
    // and then a half 3 give 2 + 1 = 3, the reverse gives (1 + 1) * 2 = 4.
    for (juce::HashMap<int, EqualizerBand>::Iterator i(bands); i.next();)
    {
        const auto& band = i.getValue();
        // A bypassed band is stored too: its own curve stays available, and its channel and solo
        // flag still count below.
        entries.push_back({i.getKey(), band.channel, band.bypassed, computeBandResponse(band, frequencies)});
        neededGroups |= getGroupsOf(band.channel);
        anySoloed = anySoloed || band.solo;
    }
}

// The pointer refers into entries, so the next compute invalidates it.
const Signal* EqualizerResponses::getBandResponse(int id) const
{
    for (const auto& entry : entries)
        if (entry.id == id)
            return &entry.response;
    return nullptr;
}

Signal EqualizerResponses::computeGroupSum(int group) const
{
    Signal sum;
    for (const auto& entry : entries)
    {
        if (entry.bypassed)
            continue;
        // Unity is set up at the first band that is not bypassed, so a band of no weight still
        // yields a flat 1.
        if (sum.isEmpty())
            sum = Signal(1, length, 1.0);
        switch (getWeight(entry.channel, group))
        {
        case Weight::full:
            sum *= entry.response;
            break;
        case Weight::half:
            // A response of 0.5 adds -0.25, which takes a sum of 1 to 0.75.
            sum += (entry.response + -1.0f) * 0.5f;
            break;
        case Weight::none:
            break;
        }
    }
    return sum;
}
