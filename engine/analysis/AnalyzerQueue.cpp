#include "engine/analysis/AnalyzerQueue.h"

#include "engine/dsp/SignalKernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velk::audio
{

void AnalyzerQueue::prepare(double newSampleRate)
{
    const bool valid = std::isfinite(newSampleRate) && newSampleRate > 0.0;
    const std::lock_guard<std::mutex> guard(lock);
    sampleRate = valid ? newSampleRate : 0.0;
    // Rounded half to even under the default rounding mode; at most a second's worth.
    const double window = std::nearbyint(sampleRate / 50.0);
    windowLength = window < static_cast<double>(std::numeric_limits<int>::max())
                       ? static_cast<int>(window)
                       : std::numeric_limits<int>::max();
    overflowLimit =
        sampleRate < 9.0e18 ? static_cast<int64_t>(sampleRate) : std::numeric_limits<int64_t>::max();
    clearLocked();
    accepting.store(valid);
    idle.store(!valid);
}

void AnalyzerQueue::reset()
{
    const std::lock_guard<std::mutex> guard(lock);
    clearLocked();
    idle.store(!accepting.load());
}

void AnalyzerQueue::clearLocked()
{
    incoming.clear();
    pending.clear();
    incomingSamples.store(0);
}

bool AnalyzerQueue::isSilent(const Signal& block)
{
    const int channels = block.getNumChannels();
    const int length = block.getLength();
    if (block.isEmpty() || channels <= 0)
        return true;
    // Silent when sqrt(C x S / N) <= threshold, S the sum of squares: S <= bound. The sum grows chunk
    // by chunk over all channels, so that sound settles it in the first chunk and only (near)
    // silence is summed to the end.
    constexpr int chunk = 64;
    const double bound =
        silenceThreshold * silenceThreshold * static_cast<double>(length) / static_cast<double>(channels);
    double sumOfSquares = 0.0;
    for (int start = 0; start < length; start += chunk)
    {
        const int count = std::min(chunk, length - start);
        for (int channel = 0; channel < channels; ++channel)
        {
            float norm = 0.0f;
            throwIfError(kernels::normL2(block.getReadPointer(channel) + start, count, norm));
            sumOfSquares += static_cast<double>(norm) * static_cast<double>(norm);
        }
        if (!(sumOfSquares <= bound)) // broken samples (NaN) count as sound
            return false;
    }
    return true;
}

int AnalyzerQueue::write(const Signal& block)
{
    const int length = block.getLength();
    const int channels = block.getNumChannels();
    if (block.isEmpty() || channels <= 0 || !accepting.load())
        return length;

    // Silence is tested on the source while idle (nothing to copy then), on the copy otherwise.
    const bool wasIdle = idle.load();
    if (wasIdle && isSilent(block))
        return length;

    const Signal copy = block.takeFirst(length);
    const bool loud = wasIdle || !isSilent(copy);

    const std::lock_guard<std::mutex> guard(lock);
    if (loud)
    {
        ++loudBlocks;
        idle.store(false);
    }
    else if (idle.load())
    {
        return length;
    }
    if (incoming.getAvailable() > overflowLimit)
    {
        incoming.clear();
        overflows.fetch_add(1);
    }
    incoming.push(copy);
    incomingSamples.store(incoming.getAvailable());
    return length;
}

bool AnalyzerQueue::takeWindows(std::vector<Signal>& windows)
{
    windows.clear();
    if (idle.load() || getQueuedSamples() <= windowLength)
        return false;
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (idle.load())
            return false;
        pending.append(incoming);
        incomingSamples.store(0);
        loudBlocksAtTake = loudBlocks;
    }

    if (windowLength == 0)
    {
        const auto all = std::min<int64_t>(pending.getAvailable(), std::numeric_limits<int>::max());
        windows.push_back(pending.pop(static_cast<int>(all)));
    }
    while (windowLength > 0 && pending.getAvailable() > windowLength)
        windows.push_back(pending.pop(windowLength));
    return !windows.empty();
}

void AnalyzerQueue::finishAnalysis(bool keepRunning)
{
    if (keepRunning)
        return;
    const std::lock_guard<std::mutex> guard(lock);
    if (loudBlocks == loudBlocksAtTake)
        idle.store(true);
}

} // namespace velk::audio
