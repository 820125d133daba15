#pragma once

#include "engine/dsp/BasicSignal.h"

namespace velk::audio
{

/** A multi-channel block of double samples (see BasicSignal for sharing and copy on write). */
class DoubleSignal : public BasicSignal<double>
{
public:
    using BasicSignal<double>::BasicSignal;

    /** New storage of that shape with the first length samples of every channel set to value. */
    DoubleSignal(int channels, int length, double value);
};

} // namespace velk::audio
