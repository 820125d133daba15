#pragma once

#include "engine/chorus/ChorusParameters.h"
#include "engine/dsp/EqualizerBandType.h"

#include <array>

namespace velk::audio
{

/** One band of the chorus's post equaliser as data: its type and the chorus parameters that switch
    and set it.
    @see postEqualizerBandTable, PostEqualizerBands */
struct PostEqualizerBand
{
    /** Stands for a setting the band does not have. */
    static constexpr ChorusParameterIndex none = static_cast<ChorusParameterIndex>(-1);

    EqualizerBandType type;
    ChorusParameterIndex enable;
    ChorusParameterIndex frequency;
    ChorusParameterIndex gain;
    ChorusParameterIndex slope;
    ChorusParameterIndex bandWidth;
};

/** The five bands of the post equaliser in the order in which their magnitudes multiply. The
    equaliser's own switch ("EqualizerEnabled") belongs to no band. */
inline constexpr std::array<PostEqualizerBand, 5> postEqualizerBandTable = {{
    {EqualizerBandType::highPass, ChorusParameterIndex::enableHighPass,
     ChorusParameterIndex::postHighPassCutOff, PostEqualizerBand::none,
     ChorusParameterIndex::postHighPassSlope, PostEqualizerBand::none},
    {EqualizerBandType::lowShelf, ChorusParameterIndex::enableLowShelf,
     ChorusParameterIndex::postLowShelfCutOff, ChorusParameterIndex::postLowShelfGain,
     ChorusParameterIndex::postLowShelfSlope, PostEqualizerBand::none},
    {EqualizerBandType::peak, ChorusParameterIndex::enablePeak, ChorusParameterIndex::postPeakFrequency,
     ChorusParameterIndex::postPeakGain, ChorusParameterIndex::postPeakSlope,
     ChorusParameterIndex::postBandWidth},
    {EqualizerBandType::highShelf, ChorusParameterIndex::enableHighShelf,
     ChorusParameterIndex::postHighShelfCutOff, ChorusParameterIndex::postHighShelfGain,
     ChorusParameterIndex::postHighShelfSlope, PostEqualizerBand::none},
    {EqualizerBandType::lowPass, ChorusParameterIndex::enableLowPass, ChorusParameterIndex::postLowPassCutOff,
     PostEqualizerBand::none, ChorusParameterIndex::postLowPassSlope, PostEqualizerBand::none},
}};

} // namespace velk::audio
