/*
 * Hosts one VST3 plug-in: finds and loads it, sets its channels and parameters, and runs audio
 * through it while measuring processor time. Callers load an instance, set the channel count,
 * prepare it and then process. A parameter's text is checked against the texts the plug-in itself
 * shows, step by step for discrete parameters and by the two ends of the range for continuous
 * ones, and becomes a normalised value from there. A refused text travels back as a description of
 * the accepted values, which setParameterFromText turns into the error message.
 */
#include "tools/hosting/HostedPlugin.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace velk::tools
{

namespace
{

/** Discrete parameters with more steps than this are read as continuous ones. */
constexpr int maximumListedSteps = 1024;

/** The number that text is, blanks around it and one leading + aside; nothing for any other text,
    for infinity and NaN, and for a number that a double cannot hold. Independent of the locale. */
std::optional<double> readNumber(const juce::String& text)
{
    const std::string utf8 = text.trim().toStdString();
    const char* begin = utf8.data();
    const char* const end = begin + utf8.size();
    // from_chars takes no leading plus, so one is skipped: "+6" reads as 6. In "+-6" the plus
    // stays and makes the parse fail.
    if (end - begin > 1 && begin[0] == '+' && begin[1] != '-')
        ++begin;
    double number = 0.0;
    const auto [stop, error] = std::from_chars(begin, end, number);
    // Comparing stop with end refuses trailing text such as "6 dB". from_chars also reads "inf"
    // and "nan", which isfinite turns away.
    if (error != std::errc() || stop != end || !std::isfinite(number))
        return std::nullopt;
    return number;
}

/** The text the plug-in shows for a normalised value, without the parameter's unit. */
juce::String valueText(const juce::AudioProcessorParameter& parameter, float normalised)
{
    const juce::String text = parameter.getText(normalised, 1024).trim();
    const juce::String unit = parameter.getLabel().trim();
    // With the unit "dB", "-6.0 dB" becomes "-6.0", which readNumber can read.
    if (unit.isNotEmpty() && text.endsWith(unit))
        return text.dropLastCharacters(unit.length()).trim();
    return text;
}

/** The normalised value of a discrete parameter's step, of steps steps in all. */
float stepValue(int step, int steps)
{
    // Needs at least 2 steps, or it divides by zero. Three steps lie at 0, 0.5 and 1.
    return static_cast<float>(step) / static_cast<float>(steps - 1);
}

/** The normalised value text gives a discrete parameter of steps steps (2 to maximumListedSteps),
    or nothing with the values it takes in accepted. */
std::optional<float> readStep(const juce::AudioProcessorParameter& parameter, int steps,
                              const juce::String& text, juce::String& accepted)
{
    juce::StringArray texts;
    std::vector<double> numbers;
    for (int step = 0; step < steps; ++step)
    {
        texts.add(valueText(parameter, stepValue(step, steps)));
        if (const auto number = readNumber(texts[step]))
            numbers.push_back(*number);
    }
    // True only if each step's text is a number. Only then does numbers have one entry per step,
    // so that a step can index it.
    const bool numbered = static_cast<int>(numbers.size()) == steps;

    const juce::String trimmed = text.trim();
    const auto number = readNumber(trimmed);
    // The first matching step wins. Comparing numbers as well as texts lets "-6" select a step
    // shown as "-6.0"; a text that is no number leaves number empty, which equals none of them.
    for (int step = 0; step < steps; ++step)
    {
        if (trimmed.isNotEmpty() && trimmed.equalsIgnoreCase(texts[step]))
            return stepValue(step, steps);
        if (numbered && number == numbers[static_cast<size_t>(step)])
            return stepValue(step, steps);
    }
    // Reached only when no step text matched, so a step that is itself shown as "1" takes
    // precedence over the step with index 1. With 3 steps, "2" gives 2/2 = 1.0, while "3" and
    // "1.5" are refused.
    if (!numbered)
    {
        if (steps == 2 && trimmed.equalsIgnoreCase("Off"))
            return stepValue(0, steps);
        if (steps == 2 && trimmed.equalsIgnoreCase("On"))
            return stepValue(1, steps);
        if (number && *number >= 0.0 && *number < steps && *number == std::floor(*number))
            return stepValue(static_cast<int>(*number), steps);
    }

    // Tells consecutive whole numbers from other numeric steps, to keep the message short: 1, 2,
    // 3, 4 becomes "a whole number from 1 to 4", whereas 1, 2, 4, 8 is listed in full.
    bool wholeNumbers = numbered && numbers[0] == std::floor(numbers[0]);
    for (int step = 0; wholeNumbers && step < steps; ++step)
        wholeNumbers = numbers[static_cast<size_t>(step)] == numbers[0] + step;
    if (wholeNumbers)
        accepted = "a whole number from " + texts[0] + " to " + texts[steps - 1];
    else if (numbered)
        accepted = "one of " + texts.joinIntoString(", ");
    else if (steps == 2)
        accepted = texts[0] + " or " + texts[1] + " (or 0 or 1)";
    else
        accepted = "one of " + texts.joinIntoString(", ") + " (or its number from 0 to " +
                   juce::String(steps - 1) + ")";
    return std::nullopt;
}

/** The normalised value text gives a continuous parameter (the plug-in reads the number), or
    nothing with the values it takes in accepted. */
std::optional<float> readNumberInRange(const juce::AudioProcessorParameter& parameter,
                                       const juce::String& text, juce::String& accepted)
{
    const juce::String lowestText = valueText(parameter, 0.0f);
    const juce::String highestText = valueText(parameter, 1.0f);
    const auto lowest = readNumber(lowestText);
    const auto highest = readNumber(highestText);
    // An end shown as a word or as "-inf" gives no bound to check against, so any text is refused
    // for such a parameter.
    if (!lowest || !highest)
    {
        accepted = "values this program cannot check";
        return std::nullopt;
    }
    const juce::String unit = parameter.getLabel().trim();
    accepted = "a number from " + lowestText + " to " + highestText + (unit.isNotEmpty() ? " " + unit : "");

    const auto number = readNumber(text);
    // The range may run downwards, with the larger number at normalised 0, so the bounds are
    // sorted first.
    if (!number || *number < std::min(*lowest, *highest) || *number > std::max(*lowest, *highest))
        return std::nullopt;
    char digits[32];
    // Hands the plug-in a plain form of the number, whatever was typed: "+06.50" becomes "6.5".
    // to_chars writes the shortest digits that read back as the same double, which fit in 32
    // characters, and no terminating zero, hence the explicit length.
    const auto stop = std::to_chars(digits, digits + sizeof(digits), *number).ptr;
    return parameter.getValueForText(juce::String(digits, static_cast<size_t>(stop - digits)));
}

// Counts only the time the calling thread runs, so waiting and work done on other threads are left
// out. Only the difference between two readings on the same thread means anything.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1.0e-9;
}

} // namespace

juce::OwnedArray<juce::PluginDescription> HostedPlugin::describe(const juce::File& bundle)
{
    juce::OwnedArray<juce::PluginDescription> descriptions;
    juce::VST3PluginFormat format;
    if (format.fileMightContainThisPluginType(bundle.getFullPathName()))
        format.findAllTypesForFile(descriptions, bundle.getFullPathName());
    return descriptions;
}

std::unique_ptr<HostedPlugin> HostedPlugin::load(const juce::File& bundle, juce::String& error)
{
    const auto descriptions = describe(bundle);
    if (descriptions.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }

    juce::VST3PluginFormat format;
    // The rate and block size here are just starting values; prepare sets the ones used for
    // processing.
    auto instance = format.createInstanceFromDescription(*descriptions[0], 48000.0, 512, error);
    if (instance == nullptr)
        return nullptr;
    return std::make_unique<HostedPlugin>(std::move(instance));
}

HostedPlugin::HostedPlugin(std::unique_ptr<juce::AudioPluginInstance> pluginInstance)
    : instance(std::move(pluginInstance))
{
}

juce::AudioChannelSet HostedPlugin::channelSetFor(int channelCount)
{
    // canonicalChannelSet would give discrete channels for 12 and 14, so these two layouts are
    // named explicitly.
    if (channelCount == 12)
        return juce::AudioChannelSet::create7point1point4();
    if (channelCount == 14)
        return juce::AudioChannelSet::create7point1point6();
    return juce::AudioChannelSet::canonicalChannelSet(channelCount);
}

bool HostedPlugin::setChannelCount(int channelCount)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(channelSetFor(channelCount));
    layout.outputBuses.add(channelSetFor(channelCount));
    return instance->setBusesLayout(layout);
}

void HostedPlugin::prepare(double sampleRate, int blockSize)
{
    // The framework's VST3 host sets up the plug-in's processing only when the rate or block size
    // differs from the one it holds, and takes both from prepareToPlay itself.
    instance->prepareToPlay(sampleRate, blockSize);
}

juce::AudioProcessorParameter* HostedPlugin::findParameter(const juce::String& name) const
{
    // The match is exact, including case, and the first parameter with the name wins.
    for (auto* parameter : instance->getParameters())
        if (parameter->getName(1024) == name)
            return parameter;
    return nullptr;
}

bool HostedPlugin::setParameterFromText(const juce::String& name, const juce::String& text,
                                        juce::String& error)
{
    auto* parameter = findParameter(name);
    if (parameter == nullptr)
    {
        error = "unknown parameter " + name;
        return false;
    }

    // The step limit also bounds the work, since readStep asks the plug-in for the text of each
    // step. Discrete parameters with fewer than 2 steps are read as continuous too, which keeps
    // stepValue from dividing by zero.
    const int steps = parameter->getNumSteps();
    juce::String accepted;
    const auto value = parameter->isDiscrete() && steps >= 2 && steps <= maximumListedSteps
                           ? readStep(*parameter, steps, text, accepted)
                           : readNumberInRange(*parameter, text, accepted);
    // A refused text returns before setValue, so the parameter keeps its value.
    if (!value)
    {
        error = name + " takes " + accepted + ", not \"" + text + "\"";
        return false;
    }
    parameter->setValue(*value);
    return true;
}

double HostedPlugin::process(juce::AudioBuffer<float>& audio, int blockSize, bool bypassed)
{
    juce::MidiBuffer midi;
    double cpuSeconds = 0.0;
    // blockSize must be above zero and no larger than the size given to prepare. With 1200 samples
    // and blocks of 512, the lengths are 512, 512 and 176.
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int length = juce::jmin(blockSize, audio.getNumSamples() - start);
        // Refers to the samples of audio from start on without copying them, so the plug-in's
        // output lands directly in the caller's buffer.
        juce::AudioBuffer<float> block(audio.getArrayOfWritePointers(), audio.getNumChannels(), start,
                                       length);

        // Read right around the call so that the loop's own work is not counted.
        const double before = threadCpuSeconds();
        if (bypassed)
            instance->processBlockBypassed(block, midi);
        else
            instance->processBlock(block, midi);
        cpuSeconds += threadCpuSeconds() - before;
        // Drops events the plug-in may have put out, which would otherwise be its input in the
        // next block.
        midi.clear();
    }
    return cpuSeconds;
}

} // namespace velk::tools
