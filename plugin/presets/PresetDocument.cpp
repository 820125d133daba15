/*
 * Writes a processor's parameters and custom data as preset XML, reads them back and saves a
 * document to disk. create builds the whole tree and has createCustomData supply its second child.
 * The way back is in two halves: readSettings returns checked values and leaves the processor
 * unchanged, while readCustomData, given the element that findCustomData returns, hands the
 * entries straight to the processor. No state is kept between calls.
 */
#include "plugin/presets/PresetDocument.h"

#include "engine/processors/BaseCustomData.h"
#include "engine/processors/CustomDataEntry.h"
#include "plugin/presets/PresetNumberText.h"
#include "plugin/state/SnapshotRecords.h"

#include <vector>

namespace velk
{

namespace
{

/** The first child element whose name equals name ignoring case. */
const juce::XmlElement* firstChildNamed(const juce::XmlElement& parent, const juce::String& name)
{
    for (const juce::XmlElement* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase(name))
            return child;
    return nullptr;
}

} // namespace

std::unique_ptr<juce::XmlElement> PresetDocument::create(audio::BaseAudioProcessor* processor,
                                                         const juce::String& presetName)
{
    auto root = std::make_unique<juce::XmlElement>("Preset");
    juce::XmlElement* const settings = root->createNewChildElement("ParameterSettings");
    if (processor != nullptr)
    {
        for (int index = 0; index < processor->getNumParameters(); ++index)
        {
            // Gaps in the numbering are skipped, not closed: with parameters 0 and 2 present, the
            // ids written are 0 and 2, so an id stays the processor's own index.
            if (!processor->hasParameter(index))
                continue;
            const audio::ParameterDescriptor descriptor = processor->getParameterDescriptor(index);
            juce::XmlElement* const parameter = settings->createNewChildElement("Parameter");
            parameter->setAttribute("id", index);
            parameter->setAttribute("unit", juce::String(descriptor.unit));
            // The float is widened exactly, so 0.3f is written as 0.300000011920929, enough digits
            // to give the same float when read back.
            parameter->setAttribute("value", PresetNumberText::formatValue(
                                                 static_cast<double>(processor->getParameterValue(index))));
            parameter->setAttribute("name", juce::String(descriptor.name));
        }
        // Without a processor this attribute is missing, and PresetSettingsReader takes an element
        // without an id for any processor.
        settings->setAttribute("processor-id", juce::String(processor->getUid().toString()));
    }
    if (presetName.isNotEmpty())
        settings->setAttribute("preset-name", presetName);
    root->addChildElement(createCustomData(processor).release());
    return root;
}

std::optional<PresetSettingsReader::Settings>
PresetDocument::readSettings(const juce::XmlElement& preset, const audio::BaseAudioProcessor& processor,
                             const std::list<ProcessorId>& acceptedProcessorIds,
                             const std::set<int>& excludedParameters)
{
    const juce::XmlElement* const settings = firstChildNamed(preset, "ParameterSettings");
    if (settings == nullptr)
        return std::nullopt;
    return PresetSettingsReader::read(*settings, processor, acceptedProcessorIds, excludedParameters);
}

bool PresetDocument::writeFile(const juce::XmlElement& document, const juce::File& file)
{
    // The framework's own temporary file finds the folder by reading the path as text.
    const juce::File temporary = juce::File::createFileWithoutCheckingPath(
        file.getFullPathName() + ".tmp" +
        juce::String::toHexString(juce::Random::getSystemRandom().nextInt()));
    // Its destructor deletes the temporary file if it still exists, so the early returns below
    // leave nothing behind.
    const juce::TemporaryFile replacement(file, temporary);
    {
        juce::FileOutputStream out(temporary);
        if (!out.openedOk())
            return false;
        document.writeTo(out);
        // The stream buffers its output, so a full disk may show up only when flushed; the status
        // is checked after that.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    // The stream's scope has ended, so the file is closed and complete before it replaces the
    // target.
    return replacement.overwriteTargetFileWithTemporary();
}

const juce::XmlElement* PresetDocument::findCustomData(const juce::XmlElement& preset)
{
    return firstChildNamed(preset, "CustomData");
}

std::unique_ptr<juce::XmlElement> PresetDocument::createCustomData(audio::BaseAudioProcessor* processor)
{
    auto element = std::make_unique<juce::XmlElement>("CustomData");
    // The cast of a null processor gives null too, so the one check below covers both cases.
    auto* const customData = dynamic_cast<audio::BaseCustomData*>(processor);
    if (customData == nullptr)
        return element;

    std::vector<audio::CustomDataEntry> entries;
    customData->getCustomData(entries);
    for (const audio::CustomDataEntry& entry : entries)
    {
        const juce::String key(entry.key);
        // The key becomes the child's tag name; an entry whose key cannot be one is left out and
        // the others are still written.
        if (!juce::XmlElement::isValidXmlName(key))
            continue;
        // MemoryBlock's text form is the framework's own, with the byte count and a '.' before the
        // data, so a standard base 64 decoder cannot read it.
        element->createNewChildElement(key)->setAttribute(
            "binaryData", SnapshotRecords::contentOf(entry.data.get()).toBase64Encoding());
    }
    return element;
}

bool PresetDocument::readCustomData(const juce::XmlElement& customData, audio::BaseAudioProcessor* processor)
{
    auto* const target = dynamic_cast<audio::BaseCustomData*>(processor);
    if (target == nullptr)
        return false;

    std::vector<audio::CustomDataEntry> entries;
    for (const juce::XmlElement* child : customData.getChildIterator())
    {
        if (child->isTextElement())
            continue;
        juce::MemoryBlock data;
        const juce::String text = child->getStringAttribute("binaryData");
        // A missing attribute leaves the block empty as well. After a failed decoding the reset
        // drops partial bytes, but the entry's key is still passed on.
        if (text.isNotEmpty() && !data.fromBase64Encoding(text))
            data.reset();
        entries.push_back(
            {child->getTagName().toStdString(), SnapshotRecords::streamOf(data.getData(), data.getSize())});
    }
    target->setCustomData(entries);
    return true;
}

} // namespace velk
