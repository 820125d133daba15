/*
 * Converts between an engine parameter's plain values and the host's 0..1 values, and decides when
 * the host hears of a change. Host writes enter through setValue, which names this adapter as
 * their source so that parameterChanged can drop the echo. An engine change made in a gesture may
 * go out at once; other changes show up as a difference between the engine's value and hostValue,
 * which tellHostIfChanged looks for later. Around a state restore, beginRestore has to run before
 * the new values are applied and takeRestoredValue after them, so that the echo guard is armed
 * with the right old value.
 */
#include "plugin/host/ParameterWrapper.h"

#include "plugin/host/HostCallScope.h"
#include "plugin/host/HostRefresh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace velk
{

namespace
{

/** Discrete parameters with more steps than this are not searched for step texts. */
constexpr int maximumSearchedSteps = 1024;

/** The ScopedHostLoad objects of the calling thread. */
thread_local int hostLoads = 0;

// Does not turn NaN into a bound, so getValueForText tests the parsed number for NaN before it
// clamps.
float clampNormalised(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

} // namespace

ParameterWrapper::ScopedHostLoad::ScopedHostLoad()
{
    // A depth rather than a flag: two nested scopes count 1, 2, 1, 0, and the thread stays quiet
    // until the outer one ends.
    ++hostLoads;
}

ParameterWrapper::ScopedHostLoad::~ScopedHostLoad()
{
    --hostLoads;
}

bool ParameterWrapper::ScopedHostLoad::active()
{
    return hostLoads > 0;
}

bool ParameterWrapper::tellsHostNow(const HostLink* hostLink)
{
    return !ScopedHostLoad::active() && !HostCallScope::isInsideHostCall() &&
           HostRefresh::onMessageThread() && (hostLink == nullptr || hostLink->isHostThread());
}

ParameterWrapper::ParameterWrapper(std::shared_ptr<audio::BaseAudioProcessor> sharedProcessor,
                                   int engineIndex, std::shared_ptr<const std::atomic<uint32_t>> blockCounter,
                                   Steinberg::IPtr<HostLink> hostLink)
    : processor(std::move(sharedProcessor))
    , index(engineIndex)
    , sentValue(std::numeric_limits<float>::quiet_NaN())
    , sentBeforeRestore(std::numeric_limits<float>::quiet_NaN())
    , blocks(blockCounter != nullptr ? std::move(blockCounter) : std::make_shared<std::atomic<uint32_t>>(0u))
    , link(std::move(hostLink))
{
    // Comes before getValue, which normalises with the range and mapping stored here.
    refreshDescriptor();
    hostValue.store(getValue());
    // Registered last, so no callback meets a half-built adapter; if an earlier step throws, the
    // destructor does not run and there is nothing to unregister.
    processor->addListener(this);
}

ParameterWrapper::~ParameterWrapper()
{
    processor->removeListener(this);
}

float ParameterWrapper::getValue() const
{
    try
    {
        return toNormalised(processor->getParameterValue(index));
    }
    catch (...)
    {
        return 0.0f;
    }
}

void ParameterWrapper::setValue(float newValue)
{
    // A value held back leaves hostValue alone too, so the record of what the host knows still
    // describes the restored value.
    if (echoGuard.ignores(newValue, blockCount()))
        return;
    // Noted even when the engine then refuses or alters the value: the mismatch makes
    // tellHostIfChanged send what the engine really holds.
    hostValue.store(newValue);
    try
    {
        processor->setParameterValue(index, fromNormalised(newValue), this, true);
    }
    catch (...)
    {
        // A host call never throws; a refused value changes nothing.
    }
}

float ParameterWrapper::getDefaultValue() const
{
    return toNormalised(defaultValue);
}

juce::String ParameterWrapper::getName(int maximumStringLength) const
{
    // A negative length counts as 0 and gives an empty name, whereas getText takes 0 or less as no
    // limit.
    return juce::String::fromUTF8(name.c_str()).substring(0, std::max(0, maximumStringLength));
}

juce::String ParameterWrapper::getLabel() const
{
    return juce::String::fromUTF8(unit.c_str());
}

int ParameterWrapper::getNumSteps() const
{
    if (!isDiscrete())
        return std::numeric_limits<int>::max();
    // With minimum -12 and maximum 12 this gives 24 + 1 = 25 steps; a switch from 0 to 1 gives 2.
    const double steps = std::nearbyint(static_cast<double>(maximum) - static_cast<double>(minimum)) + 1.0;
    // Written as a negation so that NaN, which fails the comparison, also gives 1, as does a
    // maximum below the minimum.
    if (!(steps >= 1.0))
        return 1;
    // Compared as double before the cast, because converting a double outside the range of int is
    // undefined.
    return steps >= static_cast<double>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                         : static_cast<int>(steps);
}

bool ParameterWrapper::isDiscrete() const
{
    return discrete;
}

juce::String ParameterWrapper::getText(float normalisedValue, int maximumStringLength) const
{
    try
    {
        const juce::String text = juce::String::fromUTF8(
            processor->getParameterText(index, fromNormalised(normalisedValue)).c_str());
        return maximumStringLength > 0 ? text.substring(0, maximumStringLength) : text;
    }
    catch (...)
    {
        return {};
    }
}

float ParameterWrapper::getValueForText(const juce::String& text) const
{
    try
    {
        const juce::String trimmed = text.trim();
        const int steps = getNumSteps();
        if (isDiscrete() && steps <= maximumSearchedSteps)
        {
            // Steps lie one plain unit apart, so step 3 from a minimum of -12 is -9. The first
            // matching text wins, and empty step texts are passed over so that empty input cannot
            // match them.
            for (int step = 0; step < steps; ++step)
            {
                const float plain = minimum + static_cast<float>(step);
                const juce::String stepText =
                    juce::String::fromUTF8(processor->getParameterText(index, plain).c_str()).trim();
                if (stepText.isNotEmpty() && trimmed.equalsIgnoreCase(stepText))
                    return clampNormalised(toNormalised(plain));
            }
            if (minimum == 0.0f && maximum == 1.0f)
            {
                if (trimmed.equalsIgnoreCase("Off"))
                    return clampNormalised(toNormalised(0.0f));
                if (trimmed.equalsIgnoreCase("On"))
                    return clampNormalised(toNormalised(1.0f));
            }
        }

        // In a linear range of 0..10 the text "2.5 dB" reads as 2.5 and gives 0.25, while "25"
        // gives 2.5 and is clamped to 1. A negative number under the logarithmic mapping gives
        // NaN.
        const float normalised = toNormalised(static_cast<float>(trimmed.getDoubleValue()));
        return std::isnan(normalised) ? getValue() : clampNormalised(normalised);
    }
    catch (...)
    {
        return getValue();
    }
}

bool ParameterWrapper::isAutomatable() const
{
    return automatable;
}

bool ParameterWrapper::isMetaParameter() const
{
    return meta;
}

void ParameterWrapper::parameterChanged(int changedIndex, float value, const void* source)
{
    if (!inGesture.load() || changedIndex != index || source == static_cast<const void*>(processor.get()) ||
        source == static_cast<const void*>(this))
        return;
    // Elsewhere the value waits for tellHostIfChanged: sent now, it would reach the host with the
    // next block, after whatever a later load (a state restore) set, or from a thread that is not
    // the host's.
    if (!tellsHostNow(link.get()))
        return;
    // hostValue is set before the send, so that the next refresh finds no difference and does not
    // send the value twice.
    const float normalised = toNormalised(value);
    hostValue.store(normalised);
    sendToHost(normalised);
}

void ParameterWrapper::gestureBegin(int changedIndex)
{
    if (changedIndex != index)
        return;
    // The host's gesture opens before inGesture is set, because parameterChanged sends values as
    // soon as that flag is true.
    try
    {
        if (tellsHostNow(link.get()))
            beginChangeGesture();
    }
    catch (...)
    {
    }
    // Set even when the host was not told or the call threw: the flag follows the engine's
    // gesture, not the host's.
    inGesture.store(true);
}

void ParameterWrapper::gestureEnd(int changedIndex)
{
    if (changedIndex != index)
        return;
    try
    {
        if (tellsHostNow(link.get()))
            endChangeGesture();
    }
    catch (...)
    {
    }
    inGesture.store(false);
}

std::optional<float> ParameterWrapper::tellHostIfChanged(const HostSend& send)
{
    const float normalised = getValue();
    // Right after takeRestoredValue the two values are equal, so only the guard's wish for a send
    // gets the restored value out.
    if (normalised == hostValue.load() && !echoGuard.awaitsSend())
        return std::nullopt;
    hostValue.store(normalised);
    sendToHost(normalised, send);
    return normalised;
}

void ParameterWrapper::beginRestore()
{
    // A copy is needed because a send during the restore overwrites sentValue.
    sentBeforeRestore.store(sentValue.load());
}

void ParameterWrapper::takeRestoredValue()
{
    const float restored = getValue();
    const float sent = sentBeforeRestore.load();
    // If 0.8 was sent and the restore brings 0.3, the guard is armed with 0.8. The NaN test is
    // needed because NaN differs from every number and would arm the guard although nothing was
    // sent.
    if (!std::isnan(sent) && sent != restored)
        echoGuard.arm(sent);
    hostValue.store(restored);
}

void ParameterWrapper::sentAcrossRestore(float sent)
{
    if (sent != getValue())
        echoGuard.arm(sent);
}

void ParameterWrapper::formatChanged(const audio::ChannelFormat&, const audio::ChannelFormat&)
{
    try
    {
        refreshDescriptor();
    }
    catch (...)
    {
        // The previous descriptor stays.
    }
}

void ParameterWrapper::refreshDescriptor()
{
    // Fetched before a member is written, so a failure in this call leaves the previous descriptor
    // whole.
    const audio::ParameterDescriptor descriptor = processor->getParameterDescriptor(index);
    name = descriptor.name;
    unit = descriptor.unit;
    minimum = descriptor.minimum;
    maximum = descriptor.maximum;
    defaultValue = descriptor.defaultValue;
    discrete = descriptor.discrete;
    meta = descriptor.meta;
    automatable = descriptor.automatable;

    float low = normalisationMinimum.load();
    float high = normalisationMaximum.load();
    processor->getParameterRange(index, low, high);
    // Mapping 1 keeps the limits as logarithms: 10..1000 is stored as 1..3.
    if (descriptor.valueMapping == 1)
    {
        low = std::log10(low);
        high = std::log10(high);
    }
    valueMapping.store(descriptor.valueMapping);
    normalisationMinimum.store(low);
    normalisationMaximum.store(high);
}

float ParameterWrapper::toNormalised(float plain) const
{
    const float low = normalisationMinimum.load();
    const float high = normalisationMaximum.load();
    // An empty range would divide by zero below. With the stored limits 1..3, a plain 100 maps to
    // 2 and gives (2 - 1) / (3 - 1) = 0.5.
    if (high == low)
        return 0.0f;
    const float mapped = valueMapping.load() == 1 ? std::log10(plain) : plain;
    return (mapped - low) / (high - low);
}

float ParameterWrapper::fromNormalised(float normalised) const
{
    const float low = normalisationMinimum.load();
    const float high = normalisationMaximum.load();
    // The inverse of toNormalised: 0.5 between 1 and 3 gives 2, and 10 to the power 2 is 100
    // again.
    const float mapped = low + normalised * (high - low);
    return valueMapping.load() == 1 ? std::pow(10.0f, mapped) : mapped;
}

void ParameterWrapper::sendToHost(float normalised, const HostSend& send)
{
    // Noted first: a restore that begins during the call must see it.
    sentValue.store(normalised);
    try
    {
        // The framework call here only notifies listeners; setValueNotifyingHost would also call
        // setValue and write the engine again.
        if (send)
            send(normalised);
        else
            sendValueChangedMessageToListeners(normalised);
    }
    catch (...)
    {
    }
    // Reached after a failed send as well; the guard gets the block count as it stands once the
    // call has returned.
    echoGuard.noteSent(blockCount());
}

} // namespace velk
