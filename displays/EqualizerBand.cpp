/*
 * Compares two bands field by field and exactly, so a setting that is no number makes a band
 * differ even from itself.
 */
#include "displays/EqualizerBand.h"

bool EqualizerBand::operator==(const EqualizerBand& other) const
{
    return type == other.type && frequency == other.frequency && gain == other.gain &&
           bandwidth == other.bandwidth && slope == other.slope && resonance == other.resonance &&
           channel == other.channel && slopeFixed == other.slopeFixed && colour == other.colour &&
           solo == other.solo && bypassed == other.bypassed;
}
