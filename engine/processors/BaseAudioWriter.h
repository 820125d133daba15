#pragma once

#include "engine/dsp/Signal.h"

namespace velk::audio
{

/** A sink to which a processor hands every block it returns (an analyser's input queue). */
class BaseAudioWriter
{
public:
    virtual ~BaseAudioWriter() = default;

    /** Takes one output block. Called on the audio thread inside the processor's lock; the writer
        keeps a shared handle of the block, not a copy. */
    virtual void write(const Signal& block) = 0;
};

} // namespace velk::audio
