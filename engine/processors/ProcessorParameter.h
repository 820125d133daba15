#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace velk::audio
{

/** A processor setting: an ID, a unit, a value with range and default, a number of decimals for
    display and change detection, and an optional value-to-text function.

    The value and the changed flag are atomics: any thread may set the value while the audio thread
    reads it and tests and clears the flag. Everything else is fixed by the setup (at the owning
    processor's construction) and read without synchronisation afterwards. */
class ProcessorParameter
{
public:
    using ValueToTextFunction = std::function<std::string(float)>;

    ProcessorParameter() = default;
    ProcessorParameter(const ProcessorParameter&) = delete;
    ProcessorParameter& operator=(const ProcessorParameter&) = delete;
    virtual ~ProcessorParameter() = default;

    /** The current value as float. Audio-thread safe. */
    virtual float getValue() const = 0;

    virtual float getDefaultValue() const = 0;

    /** Stores the value, converted to the parameter's type and limited to its range, and sets the
        changed flag, also when the stored value stays the same. A NaN is refused: the value and the
        flag stay as they were. Audio-thread safe; does not allocate. */
    virtual void setValue(float value) = 0;

    virtual void getRange(float& minimum, float& maximum) const = 0;

    /** Digits after the point in value texts; changes of 0.5 * 10^-decimals or less are ignored. */
    virtual int getDecimals() const { return decimals; }

    /** The parameter ID ("VoiceCount"). */
    const std::string& getName() const { return name; }

    /** The unit text ("dB"; may be empty). */
    const std::string& getUnit() const { return unit; }

    /** 0 = linear, 1 = logarithmic. */
    int getValueMapping() const { return valueMapping; }

    /** Empty unless the setup installed one. */
    const ValueToTextFunction& getValueToTextFunction() const { return valueToText; }

    bool isDiscrete() const { return discrete; }
    void setDiscrete(bool shouldBeDiscrete) { discrete = shouldBeDiscrete; }

    bool isMeta() const { return meta; }
    void setMeta(bool shouldBeMeta) { meta = shouldBeMeta; }

    bool isAutomatable() const { return automatable; }
    void setAutomatable(bool shouldBeAutomatable) { automatable = shouldBeAutomatable; }

    /** True once setValue has run since the flag was last cleared. Audio-thread safe. */
    bool isChanged() const { return changed.load(); }

    /** Clears the changed flag and returns whether it was set. Audio-thread safe; an unset flag
        costs one plain load (no locked exchange). */
    bool clearChanged() { return changed.load(std::memory_order_relaxed) && changed.exchange(false); }

    /** Set while a control holds a change gesture open on this parameter (message thread only). */
    bool gestureInProgress = false;

protected:
    /** Stores the ID and unit of a setup and makes the value mapping linear. */
    void setNameAndUnit(std::string newName, std::string newUnit);

    void setDecimals(int newDecimals) { decimals = newDecimals; }

    void setValueToTextFunction(ValueToTextFunction function) { valueToText = std::move(function); }

    /** Called by setValue after the value is stored. */
    void markChanged() { changed.store(true); }

private:
    std::string name;
    std::string unit;
    int32_t valueMapping = 0;
    ValueToTextFunction valueToText;
    int32_t decimals = 0;
    bool discrete = false;
    bool meta = false;
    bool automatable = true;
    std::atomic<bool> changed{false};
};

} // namespace velk::audio
