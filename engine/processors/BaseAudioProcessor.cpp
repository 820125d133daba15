/*
 * Provides the common behaviour of processors: a table of parameters addressed by index, change
 * and gesture messages to listeners, a pass-through default for audio, and saving and loading of
 * state. Parameter changes go through setParameterValue, which filters out tiny differences and
 * tells listeners the stored value. saveState writes the parameter records and then, for
 * processors that are also a BaseCustomData, a tagged custom part; loadState reads the same order
 * back. Table slots can be null, so lookups check both the range and the pointer.
 */
#include "engine/processors/BaseAudioProcessor.h"

#include "engine/files/LittleEndianReader.h"
#include "engine/files/LittleEndianWriter.h"
#include "engine/files/MemoryStream.h"
#include "engine/processors/BaseCustomData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace velk::audio
{

namespace
{

/** Bytes of one parameter record: int32 index, float32 value. */
constexpr int64_t recordSize = 8;

/** Bytes an entry of the custom part needs at least: its two int32 lengths. */
constexpr int64_t minimumEntrySize = 8;

/** Writes the identifier, the entry count and the entries. */
void writeCustomData(files::LittleEndianWriter& writer, BaseCustomData& customData)
{
    std::vector<CustomDataEntry> entries;
    customData.getCustomData(entries);

    writer.writeUInt64(BaseAudioProcessor::customDataIdentifier);
    writer.writeLength(static_cast<int64_t>(entries.size()));
    for (const CustomDataEntry& entry : entries)
    {
        writer.writeLength(static_cast<int64_t>(entry.key.size()));
        writer.writeBytes(entry.key.data(), static_cast<int64_t>(entry.key.size()));

        // An entry without a stream is written with length 0, so after loading it comes back as an
        // empty stream rather than null.
        files::MemoryStream* const data = entry.data.get();
        const int64_t length = data != nullptr ? data->getSize() : 0;
        writer.writeLength(length);
        // A length too large for an int32 has already failed the writer, so stopping here avoids a
        // needless copy and keeps the cast to int below in range.
        if (data == nullptr || length == 0 || !writer.isComplete())
            continue;

        // The entry's stream is shared with its owner and has one position, which is put back
        // after the copy.
        const int64_t position = data->getPosition();
        std::vector<char> bytes(static_cast<size_t>(length));
        data->seek(0);
        const int count = data->read(bytes.data(), static_cast<int>(length));
        data->seek(position);
        // The length has already been written, so a short read would leave the block out of step
        // with it; the whole output is marked incomplete instead.
        if (count == length)
            writer.writeBytes(bytes.data(), length);
        else
            writer.fail();
    }
}

/** Reads the entries after the identifier and hands them over; false when the part is cut short
    or a count or length exceeds the remaining bytes (then nothing is handed over). */
bool readCustomData(files::LittleEndianReader& reader, BaseCustomData& customData)
{
    int32_t count = 0;
    if (!reader.readInt32(count))
        return false;
    // With 20 bytes remaining, at most 2 entries can fit, so a count of 3 is refused before memory
    // is reserved for it.
    if (count > 0 && count > reader.remaining() / minimumEntrySize)
        return false;

    std::vector<CustomDataEntry> entries;
    // A negative count would turn into a huge size_t here; it is treated as 0, and an empty list
    // is handed over.
    entries.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t keyLength = 0;
        if (!reader.readLength(keyLength))
            return false;
        std::string key(static_cast<size_t>(keyLength), '\0');
        if (!reader.readBytes(key.data(), keyLength))
            return false;

        int32_t dataLength = 0;
        if (!reader.readLength(dataLength))
            return false;
        // readLength has limited dataLength to the remaining bytes, which bounds this allocation
        // too.
        std::vector<char> bytes(static_cast<size_t>(dataLength));
        if (!reader.readBytes(bytes.data(), dataLength))
            return false;

        auto data = std::make_shared<files::MemoryStream>();
        data->write(bytes.data(), dataLength);
        // The write left the position at the end of the data, where the receiver would read
        // nothing.
        data->seek(0);
        entries.push_back({std::move(key), std::move(data)});
    }
    // Handing over comes last, so a part that breaks off midway does not replace the current
    // custom data.
    customData.setCustomData(entries);
    return true;
}

} // namespace

bool BaseAudioProcessor::prepare(const ChannelFormat& input, const ChannelFormat& output)
{
    // Repeating the current formats is no change, so listeners are not told again.
    if (input == inputFormat && output == outputFormat)
        return true;

    // Both formats are stored before the message goes out, so a listener that queries the
    // processor sees the new ones.
    inputFormat = input;
    outputFormat = output;
    notifyListeners([this](Listener& listener) { listener.formatChanged(inputFormat, outputFormat); });
    return true;
}

void BaseAudioProcessor::setMaximumBlockSize(int newMaximumBlockSize)
{
    maximumBlockSize = newMaximumBlockSize;
}

ProcessingDetails BaseAudioProcessor::getProcessingDetails() const
{
    return {};
}

int BaseAudioProcessor::getMaxNumInputBuses() const
{
    return 1;
}

int BaseAudioProcessor::getMaxNumOutputBuses() const
{
    return 1;
}

bool BaseAudioProcessor::supportsDifferentInputOutputLayouts() const
{
    return false;
}

void BaseAudioProcessor::getParameterRange(int index, float& minimum, float& maximum) const
{
    // An index outside the table throws in parameterAt, while an empty slot leaves minimum and
    // maximum as the caller set them.
    if (const ProcessorParameter* parameter = parameterAt(index))
        parameter->getRange(minimum, maximum);
}

bool BaseAudioProcessor::hasParameter(int index) const
{
    return index >= 0 && index < getNumParameters() && parameters[static_cast<size_t>(index)] != nullptr;
}

float BaseAudioProcessor::getParameterValue(int index) const
{
    const ProcessorParameter* parameter = parameterAt(index);
    return parameter != nullptr ? parameter->getValue() : 0.0f;
}

void BaseAudioProcessor::setParameterValue(int index, float value, const void* source, bool notify)
{
    ProcessorParameter* const parameter = parameterAt(index);
    if (parameter == nullptr || std::isnan(value))
        return;

    // The difference is formed in float and compared in double. An infinite request passes and
    // is limited by the parameter; a NaN difference (never from a finite value) does not.
    const float difference = std::fabs(parameter->getValue() - value);
    // Half a unit of the last shown decimal: with 2 decimals the threshold is 0.005, so a change
    // of 0.003 is dropped and one of 0.01 goes through.
    const double threshold = 0.5 * std::pow(10.0, -static_cast<double>(parameter->getDecimals()));
    if (!(static_cast<double>(difference) > threshold))
        return;

    parameter->setValue(value);
    if (!notify)
        return;

    // Read back after setting, because the parameter may have limited the requested value.
    const float stored = parameter->getValue();
    notifyListeners([index, stored, source](Listener& listener)
                    { listener.parameterChanged(index, stored, source); });
}

void BaseAudioProcessor::setParameterValueWithGesture(int index, float value)
{
    (void)parameterAt(index); // a bad index throws before any gesture begins

    notifyListeners([index](Listener& listener) { listener.gestureBegin(index); });
    try
    {
        // A change that throws still ends the gesture before the exception goes on, so listeners
        // are not left with an open one. A null source marks no particular originator.
        setParameterValue(index, value, nullptr, true);
    }
    catch (...)
    {
        notifyListeners([index](Listener& listener) { listener.gestureEnd(index); });
        throw;
    }
    notifyListeners([index](Listener& listener) { listener.gestureEnd(index); });
}

void BaseAudioProcessor::resetParameter(int index)
{
    if (const ProcessorParameter* parameter = parameterAt(index))
        setParameterValueWithGesture(index, parameter->getDefaultValue());
}

bool BaseAudioProcessor::beginControlGesture(int index)
{
    if (!hasParameter(index))
        return false;
    ProcessorParameter& parameter = *parameters[static_cast<size_t>(index)];
    if (parameter.gestureInProgress)
        return false;
    // The flag is set before listeners are told, so a listener that begins the same gesture again
    // gets false instead of a second message.
    parameter.gestureInProgress = true;
    notifyListeners([index](Listener& listener) { listener.gestureBegin(index); });
    return true;
}

void BaseAudioProcessor::endControlGesture(int index)
{
    if (!hasParameter(index))
        return;
    ProcessorParameter& parameter = *parameters[static_cast<size_t>(index)];
    if (!parameter.gestureInProgress)
        return;
    // Cleared before the message for the same reason: an end requested from within a listener
    // finds nothing left to end.
    parameter.gestureInProgress = false;
    notifyListeners([index](Listener& listener) { listener.gestureEnd(index); });
}

ParameterDescriptor BaseAudioProcessor::getParameterDescriptor(int index) const
{
    if (!hasParameter(index))
        return {};
    return ParameterDescriptor(*parameters[static_cast<size_t>(index)]);
}

std::string BaseAudioProcessor::getParameterText(int index, float value) const
{
    if (!hasParameter(index))
        return {};

    const ProcessorParameter& parameter = *parameters[static_cast<size_t>(index)];
    // A parameter's own text function takes precedence and replaces the number, the decimals and
    // the unit together.
    if (const auto& valueToText = parameter.getValueToTextFunction())
        return valueToText(value);

    std::ostringstream text;
    // The classic locale keeps the point as decimal separator whatever the global locale is: 0.5
    // with 2 decimals and unit dB gives "0.50 dB".
    text.imbue(std::locale::classic());
    text << std::fixed << std::setprecision(parameter.getDecimals()) << value << ' ' << parameter.getUnit();
    return text.str();
}

int BaseAudioProcessor::getNumParameters() const
{
    return static_cast<int>(parameters.size());
}

void BaseAudioProcessor::reset() {}

void BaseAudioProcessor::processBuses(const std::vector<Signal>& inputs, std::vector<Signal>& outputs, bool)
{
    // The default copies every input bus to the outputs and ignores the bypass flag, since both
    // cases would sound the same.
    outputs = inputs;
}

Signal BaseAudioProcessor::process(const Signal& input, bool bypassed)
{
    // Wraps the signal as a single bus so that an override of processBuses serves this call too;
    // buses after the first output are dropped.
    const std::vector<Signal> inputs{input};
    std::vector<Signal> outputs;
    processBuses(inputs, outputs, bypassed);
    return outputs.empty() ? Signal() : outputs.front();
}

bool BaseAudioProcessor::saveState(std::shared_ptr<files::BinaryOutputStream> stream)
{
    if (stream == nullptr)
        return false;

    files::LittleEndianWriter writer(*stream);
    const int count = getNumParameters();
    writer.writeInt32(count);
    for (int index = 0; index < count; ++index)
    {
        writer.writeInt32(index);
        // Empty slots get a record with value 0, so the number of records matches the count
        // written first. Loading skips them if the slot is still empty.
        writer.writeFloat(hasParameter(index) ? getParameterValue(index) : 0.0f);
    }

    if (auto* const customData = dynamic_cast<BaseCustomData*>(this))
        writeCustomData(writer, *customData);
    return writer.isComplete();
}

bool BaseAudioProcessor::loadState(std::shared_ptr<files::BinaryInputStream> stream)
{
    if (stream == nullptr)
        return false;

    files::LittleEndianReader reader(*stream);
    int32_t count = 0;
    if (!reader.readInt32(count))
        return false;
    // A count the stream cannot hold marks a truncated or corrupt block: refuse it before
    // anything is applied.
    if (count > 0 && count > reader.remaining() / recordSize)
        return false;

    try
    {
        // A count of 0 or less runs no record, and reading goes straight on to the custom part.
        for (int32_t record = 0; record < count; ++record)
        {
            int32_t index = 0;
            float value = 0.0f;
            if (!reader.readInt32(index) || !reader.readFloat(value))
                return false;
            // Records with an unknown index or a non-finite value are skipped rather than refused,
            // so state saved with more parameters still loads. Listeners get no message per value,
            // just one stateLoaded at the end.
            if (std::isfinite(value) && hasParameter(index))
                setParameterValue(index, value, nullptr, false);
        }
    }
    catch (const std::out_of_range&)
    {
        return false;
    }

    auto* const customData = dynamic_cast<BaseCustomData*>(this);
    if (customData != nullptr && reader.remaining() > 0)
    {
        // Bytes that do not start with the identifier are not custom data. The stream goes back to
        // this position, so whoever reads next finds them untouched.
        const int64_t start = stream->getPosition();
        uint64_t identifier = 0;
        if (reader.readUInt64(identifier) && identifier == customDataIdentifier)
        {
            // Parameters read before this point stay applied when the custom part fails, but
            // listeners get no stateLoaded.
            if (!readCustomData(reader, *customData))
                return false;
        }
        else if (!stream->seek(start))
        {
            return false;
        }
    }

    notifyStateLoaded();
    return true;
}

std::string BaseAudioProcessor::getName() const
{
    return {};
}

ProcessorId BaseAudioProcessor::getUid() const
{
    return {};
}

bool BaseAudioProcessor::hasEditor() const
{
    return false;
}

juce::Component* BaseAudioProcessor::createEditor()
{
    return nullptr;
}

void BaseAudioProcessor::addListener(Listener* listener)
{
    processorListeners.add(listener);
}

void BaseAudioProcessor::removeListener(Listener* listener)
{
    processorListeners.remove(listener);
}

void BaseAudioProcessor::registerParameter(int index, ProcessorParameter* parameter)
{
    if (index < 0)
        throw std::out_of_range("Parameter index");
    const auto slot = static_cast<size_t>(index);
    // Registering index 5 in an empty table makes six slots, with 0 to 4 null until they are
    // registered. Registering an index again replaces its pointer.
    if (slot >= parameters.size())
        parameters.resize(slot + 1, nullptr);
    parameters[slot] = parameter;
}

void BaseAudioProcessor::notifyStateLoaded() const
{
    notifyListeners([](Listener& listener) { listener.stateLoaded(); });
}

// Throws for an index outside the table but returns null for an empty slot, so callers must still
// check the result. hasParameter answers both cases with false and is the choice where a bad index
// is no error.
ProcessorParameter* BaseAudioProcessor::parameterAt(int index) const
{
    if (index < 0 || index >= getNumParameters())
        throw std::out_of_range("Parameter index");
    return parameters[static_cast<size_t>(index)];
}

} // namespace velk::audio
