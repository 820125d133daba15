#pragma once

#include "displays/EqualizerBand.h"
#include "engine/dsp/Signal.h"

#include <juce_core/juce_core.h>

#include <vector>

/** The magnitude responses that an equaliser display draws, from the engine's band designers, so that
    what is drawn is what is heard: each band's response on a frequency grid (a soloed band as its
    solo filter) and the sums of the channel groups (left, right, side, main).

    Computing allocates (signals from the pool); message thread. @see EqualizerCurveEditor,
    velk::audio::designBandMagnitude */
class EqualizerResponses
{
public:
    /** The channel groups, also the bits of the set of needed groups. */
    enum Group
    {
        leftGroup = 0,
        rightGroup = 1,
        sideGroup = 2,
        mainGroup = 3
    };
    static constexpr int groupCount = 4;

    /** Computes the response of every band in table order on the frequencies (Hz). Allocates. */
    void compute(const juce::HashMap<int, EqualizerBand>& bands, const std::vector<float>& frequencies);

    /** The response of a band of the last computation, or null when the id was not among them. */
    const velk::audio::Signal* getBandResponse(int id) const;

    /** Whether the bands' channels ask for the group's sum; the main group always. */
    bool isGroupNeeded(int group) const { return (neededGroups & (1 << group)) != 0; }

    /** Whether some band is soloed. */
    bool isAnyBandSoloed() const { return anySoloed; }

    /** The group's sum over the bands that are not bypassed, in table order: a band's response H
        multiplies the sum where the band acts on the group in full, adds (H - 1) / 2 where it acts
        on half of it (mid and side on left and right, left and right on mid and side). Empty when
        every band is bypassed. Allocates. */
    velk::audio::Signal computeGroupSum(int group) const;

    /** A band's linear magnitude on the frequencies with its designer; a soloed band of the types
        low shelf to low pass gives the pass filter that isolates what it acts on. Allocates. */
    static velk::audio::Signal computeBandResponse(const EqualizerBand& band,
                                                   const std::vector<float>& frequencies);

private:
    struct Entry
    {
        int id = 0;
        EqualizerBandChannel channel = EqualizerBandChannel::both;
        bool bypassed = false;
        velk::audio::Signal response;
    };

    std::vector<Entry> entries;
    int length = 0;
    int neededGroups = 0;
    bool anySoloed = false;
};
