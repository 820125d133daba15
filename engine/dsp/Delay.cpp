#include "engine/dsp/Delay.h"

#include "engine/dsp/Generators.h"

namespace velk::audio
{

namespace
{

/** The fade-out and fade-in of a cross-fade over length samples. A single sample cannot fade: it
    goes to the new alignment, which joins the block that follows without a step. */
void makeFades(int channels, int length, Signal& fadeOut, Signal& fadeIn)
{
    if (length < 2)
    {
        fadeOut = Signal(channels, length, 0.0);
        fadeIn = Signal(channels, length, 1.0);
        return;
    }
    fadeOut = makeRamp(channels, length, 1.0f, 0.0f);
    fadeIn = makeRamp(channels, length, 0.0f, 1.0f);
}

} // namespace

template <typename T>
Signal Delay<T>::process(const Signal& x)
{
    const int channelCount = x.getNumChannels();
    const bool restart = channelCount != channels;
    if (restart)
    {
        channels = channelCount;
        line.clear();
    }
    if (channels <= 0)
        return {};

    const auto waiting = static_cast<int>(line.getAvailable());
    if (waiting == 0 && delay == 0)
        return x;

    if (waiting == 0 && !restart && !x.isEmpty())
    {
        // Leaving a delay of 0: nothing waits, so the block itself fades out where it is and in
        // at its new position.
        line.push(rebuildLonger(x, delay + x.getLength()));
        return line.pop(x.getLength());
    }

    if (delay == 0 && !x.isEmpty())
    {
        // Reaching a delay of 0: nothing may wait afterwards, so the block fades from the old
        // alignment (the waiting samples followed by the block) to the block itself.
        line.push(x);
        const Signal oldAlignment = line.pop(x.getLength());
        line.clear();
        Signal fadeOut;
        Signal fadeIn;
        makeFades(channelCount, x.getLength(), fadeOut, fadeIn);
        return oldAlignment * fadeOut + x * fadeIn;
    }

    alignLine(channelCount, waiting);
    line.push(x);
    return line.pop(x.getLength());
}

template <typename T>
void Delay<T>::alignLine(int channelCount, int waiting)
{
    if (waiting == delay)
        return;

    if (waiting == 0)
    {
        line.push(Signal(channelCount, delay, 0.0));
        return;
    }

    if (waiting > delay)
    {
        // Shorter: blend the oldest samples (the old alignment) into the newest (the new one).
        const Signal oldest = line.peek(delay);
        line.skip(waiting - delay);
        const Signal newest = line.pop(delay);
        Signal fadeOut;
        Signal fadeIn;
        makeFades(channelCount, delay, fadeOut, fadeIn);
        line.push(oldest * fadeOut + newest * fadeIn);
        return;
    }

    line.push(rebuildLonger(line.pop(waiting), delay));
}

template <typename T>
Signal Delay<T>::rebuildLonger(const Signal& waitingSamples, int length)
{
    // The waiting samples fade out where they are and fade in at their new, later position; each
    // copy fades over its whole length, and silence lies between where the two do not meet.
    const int channelCount = waitingSamples.getNumChannels();
    const int waiting = waitingSamples.getLength();
    Signal fadeOut;
    Signal fadeIn;
    makeFades(channelCount, waiting, fadeOut, fadeIn);
    const Signal fadingOut = waitingSamples * fadeOut;
    const Signal fadingIn = waitingSamples * fadeIn;

    Signal rebuilt(channelCount, length, 0.0);
    const int shift = length - waiting;
    for (int channel = 0; channel < channelCount; ++channel)
    {
        float* row = rebuilt.getWritePointer(channel);
        const float* out = fadingOut.getReadPointer(channel);
        const float* in = fadingIn.getReadPointer(channel);
        for (int i = 0; i < waiting; ++i)
        {
            row[i] += out[i];
            row[shift + i] += in[i];
        }
    }
    return rebuilt;
}

template class Delay<float>;

} // namespace velk::audio
