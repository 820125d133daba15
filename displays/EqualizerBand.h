#pragma once

#include "engine/dsp/EqualizerBandType.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

/** The channels an equaliser band acts on. */
enum class EqualizerBandChannel : std::int32_t
{
    both = 0,
    mid = 1,
    side = 2,
    left = 3,
    right = 4
};

/** One band of an EqualizerCurveEditor: its kind and settings and how the display shows it. A plain
    record, copied by value; the defaults are also what the editor reports for a band it does not
    have. @see EqualizerCurveEditor::setBand, velk::audio::designBandMagnitude */
struct EqualizerBand
{
    EqualizerBandType type = EqualizerBandType::peak;
    /** Centre or corner frequency in Hz. */
    float frequency = 0.0f;
    /** In dB (shelves, peak, tilt). */
    float gain = 0.0f;
    /** Width in octaves (peak, notch, band pass). */
    float bandwidth = 1.0f;
    /** Steepness in dB per octave; the band designers take slope / 6 as their order. */
    float slope = 12.0f;
    /** In dB: the level added at the corner of shelves and passes. */
    float resonance = 0.0f;
    EqualizerBandChannel channel = EqualizerBandChannel::both;
    /** The band offers no slope handles (and the wheel keeps the slope of bands without a width). */
    bool slopeFixed = false;
    /** Of the band's handle and curve. */
    juce::Colour colour{0xff000000};
    /** Shown as its solo filter, with the channel sums hidden. */
    bool solo = false;
    /** Left out of the channel sums and drawn greyed. */
    bool bypassed = false;

    /** Whether every field is equal. */
    bool operator==(const EqualizerBand& other) const;
    bool operator!=(const EqualizerBand& other) const { return !(*this == other); }
};
