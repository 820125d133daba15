#include "engine/processors/BaseAudioProcessor.h"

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

/** Writes little-endian numbers and remembers whether the stream took every byte. */
class BlockWriter
{
public:
    explicit BlockWriter(files::BinaryOutputStream& output)
        : stream(output)
    {
    }

    void writeBytes(const void* source, int64_t length)
    {
        if (length < 0 || length > std::numeric_limits<int>::max())
            fail();
        if (!complete)
            return;
        const int count = static_cast<int>(length);
        complete = stream.write(source, count) == count;
    }

    void writeUInt32(uint32_t value) { writeLittleEndian(value, 4); }
    void writeUInt64(uint64_t value) { writeLittleEndian(value, 8); }
    void writeInt32(int32_t value) { writeUInt32(static_cast<uint32_t>(value)); }

    void writeFloat(float value)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        writeUInt32(bits);
    }

    /** Writes a length as int32; a length an int32 cannot hold fails the block. */
    void writeLength(int64_t length)
    {
        if (length < 0 || length > std::numeric_limits<int32_t>::max())
            fail();
        else
            writeInt32(static_cast<int32_t>(length));
    }

    /** Marks the block as incomplete; nothing more is written. */
    void fail() { complete = false; }

    bool isComplete() const { return complete; }

private:
    void writeLittleEndian(uint64_t value, int byteCount)
    {
        unsigned char bytes[8];
        for (int i = 0; i < byteCount; ++i)
            bytes[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xffu);
        writeBytes(bytes, byteCount);
    }

    files::BinaryOutputStream& stream;
    bool complete = true;
};

/** Reads little-endian numbers; every read reports whether all its bytes arrived. */
class BlockReader
{
public:
    explicit BlockReader(files::BinaryInputStream& input)
        : stream(input)
    {
    }

    bool readBytes(void* destination, int length) { return stream.read(destination, length) == length; }

    bool readUInt32(uint32_t& value) { return readLittleEndian(value, 4); }
    bool readUInt64(uint64_t& value) { return readLittleEndian(value, 8); }

    bool readInt32(int32_t& value)
    {
        uint32_t bits = 0;
        if (!readUInt32(bits))
            return false;
        value = static_cast<int32_t>(bits);
        return true;
    }

    bool readFloat(float& value)
    {
        uint32_t bits = 0;
        if (!readUInt32(bits))
            return false;
        std::memcpy(&value, &bits, sizeof(value));
        return true;
    }

    /** Reads an int32 length and accepts it when it is 0 to the bytes that remain. */
    bool readLength(int32_t& length) { return readInt32(length) && length >= 0 && length <= remaining(); }

    /** Bytes between the position and the end of the stream (0 when the position is beyond). */
    int64_t remaining() const { return std::max<int64_t>(0, stream.getSize() - stream.getPosition()); }

    files::BinaryInputStream& getStream() { return stream; }

private:
    template <typename T>
    bool readLittleEndian(T& value, int byteCount)
    {
        unsigned char bytes[8];
        if (!readBytes(bytes, byteCount))
            return false;
        T result = 0;
        for (int i = byteCount - 1; i >= 0; --i)
            result = static_cast<T>((result << 8) | bytes[i]);
        value = result;
        return true;
    }

    files::BinaryInputStream& stream;
};

/** Writes the identifier, the entry count and the entries. */
void writeCustomData(BlockWriter& writer, BaseCustomData& customData)
{
    std::vector<CustomDataEntry> entries;
    customData.getCustomData(entries);

    writer.writeUInt64(BaseAudioProcessor::customDataIdentifier);
    writer.writeLength(static_cast<int64_t>(entries.size()));
    for (const CustomDataEntry& entry : entries)
    {
        writer.writeLength(static_cast<int64_t>(entry.key.size()));
        writer.writeBytes(entry.key.data(), static_cast<int64_t>(entry.key.size()));

        files::MemoryStream* const data = entry.data.get();
        const int64_t length = data != nullptr ? data->getSize() : 0;
        writer.writeLength(length);
        if (data == nullptr || length == 0 || !writer.isComplete())
            continue;

        const int64_t position = data->getPosition();
        std::vector<char> bytes(static_cast<size_t>(length));
        data->seek(0);
        const int count = data->read(bytes.data(), static_cast<int>(length));
        data->seek(position);
        if (count == length)
            writer.writeBytes(bytes.data(), length);
        else
            writer.fail();
    }
}

/** Reads the entries after the identifier and hands them over; false when the part is cut short
    or a count or length exceeds the remaining bytes (then nothing is handed over). */
bool readCustomData(BlockReader& reader, BaseCustomData& customData)
{
    int32_t count = 0;
    if (!reader.readInt32(count))
        return false;
    if (count > 0 && count > reader.remaining() / minimumEntrySize)
        return false;

    std::vector<CustomDataEntry> entries;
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
        std::vector<char> bytes(static_cast<size_t>(dataLength));
        if (!reader.readBytes(bytes.data(), dataLength))
            return false;

        auto data = std::make_shared<files::MemoryStream>();
        data->write(bytes.data(), dataLength);
        data->seek(0);
        entries.push_back({std::move(key), std::move(data)});
    }
    customData.setCustomData(entries);
    return true;
}

} // namespace

bool BaseAudioProcessor::prepare(const ChannelFormat& input, const ChannelFormat& output)
{
    if (input == inputFormat && output == outputFormat)
        return true;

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
    const double threshold = 0.5 * std::pow(10.0, -static_cast<double>(parameter->getDecimals()));
    if (!(static_cast<double>(difference) > threshold))
        return;

    parameter->setValue(value);
    if (!notify)
        return;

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
    if (const auto& valueToText = parameter.getValueToTextFunction())
        return valueToText(value);

    std::ostringstream text;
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
    outputs = inputs;
}

Signal BaseAudioProcessor::process(const Signal& input, bool bypassed)
{
    const std::vector<Signal> inputs{input};
    std::vector<Signal> outputs;
    processBuses(inputs, outputs, bypassed);
    return outputs.empty() ? Signal() : outputs.front();
}

bool BaseAudioProcessor::saveState(std::shared_ptr<files::BinaryOutputStream> stream)
{
    if (stream == nullptr)
        return false;

    BlockWriter writer(*stream);
    const int count = getNumParameters();
    writer.writeInt32(count);
    for (int index = 0; index < count; ++index)
    {
        writer.writeInt32(index);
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

    BlockReader reader(*stream);
    int32_t count = 0;
    if (!reader.readInt32(count))
        return false;
    // A count the stream cannot hold marks a truncated or corrupt block: refuse it before
    // anything is applied.
    if (count > 0 && count > reader.remaining() / recordSize)
        return false;

    try
    {
        for (int32_t record = 0; record < count; ++record)
        {
            int32_t index = 0;
            float value = 0.0f;
            if (!reader.readInt32(index) || !reader.readFloat(value))
                return false;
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
        const int64_t start = stream->getPosition();
        uint64_t identifier = 0;
        if (reader.readUInt64(identifier) && identifier == customDataIdentifier)
        {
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
    if (slot >= parameters.size())
        parameters.resize(slot + 1, nullptr);
    parameters[slot] = parameter;
}

void BaseAudioProcessor::notifyStateLoaded() const
{
    notifyListeners([](Listener& listener) { listener.stateLoaded(); });
}

ProcessorParameter* BaseAudioProcessor::parameterAt(int index) const
{
    if (index < 0 || index >= getNumParameters())
        throw std::out_of_range("Parameter index");
    return parameters[static_cast<size_t>(index)];
}

} // namespace velk::audio
