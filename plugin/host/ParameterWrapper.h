#pragma once

#include "engine/processors/BaseAudioProcessor.h"
#include "plugin/host/HostEchoGuard.h"
#include "plugin/host/HostLink.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velk
{

/** Shows one engine parameter to the host: maps its plain value linearly (or, for a logarithmic
    value mapping, by its base-10 logarithm) to the host's normalised 0..1 value, answers the
    host's questions about name, unit, steps and texts, and writes host automation into the engine.

    The host hears of engine changes in two ways. When the adapter may tell the host now
    (tellsHostNow: on the framework's message thread, which is the host's thread, outside a load the
    host asked for and outside any host call into the plug-in) a change made inside an engine gesture on this
   parameter is sent to the host at once, unless the host made it (source = this adapter) or the processor
   itself did (source = the processor): the engine's gesture begin and end become the host's change gestures.
   Every other change that the host did not make (a program the host chose, a load on the host's own thread, a
    state restore, undo, redo, A/B comparison) reaches it through tellHostIfChanged, which the
    processor wrapper's refresh calls on the host's thread after loads. Elsewhere the adapter sends
    nothing: the framework's VST3 wrapper updates its edit controller and calls the host only on its
    message thread, which is not the host's while the host shows no editor, and keeps a value
    announced on another thread for the output parameter changes of the next block, where it would
    overrule a state restored in between.

    A value sent to the host can also come back after a state restore: the host may still hold it
    and hand it to the processor or the edit controller later. After a restore the adapter ignores
    the last value it sent before, when that differs from the restored one (HostEchoGuard), and has
    the refresh send the restored value, so that the host ends with it too.

    No exception leaves a host call: failures give the neutral answer (0, empty text, no change).
    Threads: setValue and getValue may run on the audio thread (atomics, no lock, no allocation in
    the engine); texts and descriptor reads run on the host's message thread. */
class ParameterWrapper : public juce::AudioProcessorParameter, public audio::BaseAudioProcessor::Listener
{
public:
    /** Sends a normalised value to the host in place of the framework's listeners. */
    using HostSend = std::function<void(float normalised)>;

    /** While one exists on a thread, the adapters tell the host nothing of the changes made on that
        thread (no gesture, no value): the host asked for them (a program change) and hears of them
        from the refresh that follows. */
    class ScopedHostLoad
    {
    public:
        ScopedHostLoad();
        ~ScopedHostLoad();
        ScopedHostLoad(const ScopedHostLoad&) = delete;
        ScopedHostLoad& operator=(const ScopedHostLoad&) = delete;

        /** Whether one exists on the calling thread. */
        static bool active();
    };

    /** Keeps a share of the processor, reads the descriptor and listens to the processor. blocks
        counts the processed blocks (the wrapper's counter); null gives a count that stays 0. link is
        the wrapper's link to the host's thread; null counts the message thread as the host's. */
    ParameterWrapper(std::shared_ptr<audio::BaseAudioProcessor> processor, int index,
                     std::shared_ptr<const std::atomic<uint32_t>> blocks = nullptr,
                     Steinberg::IPtr<HostLink> link = nullptr);

    /** Whether changes made on the calling thread may go to the host through the framework at once:
        on the framework's message thread, when that is the host's thread (link), outside a
        ScopedHostLoad and outside a host call into the plug-in (HostCallScope::isInsideHostCall). */
    static bool tellsHostNow(const HostLink* link);

    /** Leaves the processor's listener list. */
    ~ParameterWrapper() override;

    ParameterWrapper(const ParameterWrapper&) = delete;
    ParameterWrapper& operator=(const ParameterWrapper&) = delete;

    float getValue() const override;

    /** Sets the engine parameter from a normalised value, with this adapter as source; a value
        the echo guard holds back after a restore changes nothing. */
    void setValue(float newValue) override;

    float getDefaultValue() const override;

    /** The first maximumStringLength characters of the parameter ID. */
    juce::String getName(int maximumStringLength) const override;

    /** The unit. */
    juce::String getLabel() const override;

    /** For a discrete parameter maximum - minimum (rounded to the nearest integer, halves to even)
        + 1; otherwise the framework's step count of a continuous parameter. */
    int getNumSteps() const override;

    bool isDiscrete() const override;

    /** The engine's text of the value; cut to maximumStringLength characters when that is above
        0. */
    juce::String getText(float normalisedValue, int maximumStringLength) const override;

    /** The normalised value of a text, clamped to 0..1. A discrete parameter first compares the
        text (trimmed, ignoring case) with the texts of its steps, a switch also with "Off" and "On";
        otherwise the text's leading number (as the framework reads a double; 0 without one) is
        taken as plain value. A text that gives NaN yields the current value. */
    float getValueForText(const juce::String& text) const override;

    bool isAutomatable() const override;
    bool isMetaParameter() const override;

    void parameterChanged(int index, float value, const void* source) override;
    void gestureBegin(int index) override;
    void gestureEnd(int index) override;
    void formatChanged(const audio::ChannelFormat& input, const audio::ChannelFormat& output) override;

    /** Reads the descriptor and the range again. */
    void refreshDescriptor();

    /** Plain to normalised and back; neither clamps. */
    float toNormalised(float plain) const;
    float fromNormalised(float normalised) const;

    /** The engine parameter index. */
    int getEngineIndex() const noexcept { return index; }

    /** Whether an engine gesture on this parameter is open. */
    bool isInGesture() const noexcept { return inGesture.load(); }

    /** Sends the current value to the host, without a gesture, when it differs from the value the
        host last set or heard of, or when the echo guard waits for it; returns the value sent. send
        sends it (null: through the framework's listeners, on its message thread). On the host's
        thread. */
    std::optional<float> tellHostIfChanged(const HostSend& send = nullptr);

    /** A state restore begins: notes the value last sent to the host, which the host may still hand
        back. Called before the restored values are applied. */
    void beginRestore();

    /** After a successful restore: takes the restored value as the one the host knows (the host
        reads it from the edit controller). When the value noted by beginRestore differs from it,
        the echo guard holds that one back and waits for the next refresh to send the restored
        value. */
    void takeRestoredValue();

    /** sent was read before a restore and sent while or after the restore ran: when it is no longer
        the current value, the echo guard holds it back and waits for the next refresh to send the
        current value. Message thread. */
    void sentAcrossRestore(float sent);

private:
    /** Tells the host a new normalised value (through send, or the framework's listeners) and notes
        it as the last one sent. */
    void sendToHost(float normalised, const HostSend& send = nullptr);
    uint32_t blockCount() const { return blocks->load(); }

    std::shared_ptr<audio::BaseAudioProcessor> processor;
    const int index;
    std::atomic<float> normalisationMinimum{0.0f};
    std::atomic<float> normalisationMaximum{1.0f};
    std::string name;
    std::string unit;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float defaultValue = 0.0f;
    std::atomic<int> valueMapping{0};
    bool discrete = false;
    bool meta = false;
    bool automatable = true;
    std::atomic<bool> inGesture{false};
    /** The normalised value the host last set or heard of. */
    std::atomic<float> hostValue{0.0f};
    /** The normalised value last sent to the host; NaN before the first. */
    std::atomic<float> sentValue;
    /** sentValue when the running or last restore began. */
    std::atomic<float> sentBeforeRestore;
    HostEchoGuard echoGuard;
    std::shared_ptr<const std::atomic<uint32_t>> blocks;
    Steinberg::IPtr<HostLink> link;
};

} // namespace velk
