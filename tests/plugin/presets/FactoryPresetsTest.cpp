/*
 * Checks the preset files in the source tree against the parameter table, the preset writer and
 * the preset list. The files are first read as plain XML and compared with the table row by row,
 * then loaded into a product and saved again, and last copied into a temporary factory folder,
 * from which a new product lists and loads them. The tests take the folder's content as it is, so
 * an added preset is checked without a change here.
 */
#include "plugin/presets/ProcessorSettingsManager.h"
#include "plugin/xml/UntrustedXmlReader.h"

#include "support/ChorusParameterTable.h"
#include "support/PresetTestProduct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

juce::File shippedPresetFolder()
{
    return juce::File(CHORALIS_SOURCE_DIR).getChildFile("resources").getChildFile("presets");
}

juce::Array<juce::File> shippedPresets()
{
    juce::Array<juce::File> files =
        shippedPresetFolder().findChildFiles(juce::File::findFiles, true, "*.xml");
    // Gives a fixed order, since a folder search promises none.
    files.sort();
    return files;
}

TEST(FactoryPresets, AboutEightPresetsInSubfolders)
{
    const juce::Array<juce::File> files = shippedPresets();
    EXPECT_GE(files.size(), 8);
    // The parent of the parent must be the preset folder, so a file directly in it or two folders
    // deep fails.
    for (const juce::File& file : files)
        EXPECT_EQ(file.getParentDirectory().getParentDirectory(), shippedPresetFolder())
            << file.getFullPathName() << " must lie in a subfolder";
}

TEST(FactoryPresets, EveryPresetHoldsAllChorusParametersInRange)
{
    const auto& table = chorusParameterTable();
    for (const juce::File& file : shippedPresets())
    {
        SCOPED_TRACE(file.getFullPathName().toStdString());
        const std::unique_ptr<juce::XmlElement> preset = velk::UntrustedXmlReader::parseFile(file);
        ASSERT_NE(preset, nullptr);
        EXPECT_EQ(preset->getTagName(), "Preset");
        const juce::XmlElement* settings = preset->getChildElement(0);
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->getTagName(), "ParameterSettings");
        EXPECT_EQ(settings->getStringAttribute("processor-id"), "4e700d22-2228-41eb-aad016886af6025c");
        EXPECT_FALSE(settings->hasAttribute("preset-name"));

        // Has to hold before the loop starts, because the loop uses the same index for the table.
        ASSERT_EQ(settings->getNumChildElements(), static_cast<int>(table.size()));
        for (int index = 0; index < settings->getNumChildElements(); ++index)
        {
            const juce::XmlElement* parameter = settings->getChildElement(index);
            const ChorusParameterRow& row = table[static_cast<size_t>(index)];
            SCOPED_TRACE(row.id);
            EXPECT_EQ(parameter->getTagName(), "Parameter");
            // The id is the row's position, so table and files must keep the same order.
            EXPECT_EQ(parameter->getStringAttribute("id"), juce::String(index));
            EXPECT_EQ(parameter->getStringAttribute("name"), row.id);
            EXPECT_EQ(parameter->getStringAttribute("unit"), row.unit);
            // A missing value becomes NaN, which fails both range checks, where a default of 0
            // could pass.
            const double value = parameter->getDoubleAttribute("value", std::nan(""));
            EXPECT_GE(value, row.minimum);
            EXPECT_LE(value, row.maximum);
            if (row.type != ChorusParameterRow::floating)
            {
                EXPECT_EQ(value, std::round(value));
            }
        }

        const juce::XmlElement* customData = preset->getChildElement(1);
        ASSERT_NE(customData, nullptr);
        EXPECT_EQ(customData->getTagName(), "CustomData");
        EXPECT_EQ(customData->getNumChildElements(), 0);
    }
}

TEST(FactoryPresets, EveryPresetIsWrittenAsThePresetWriterWritesIt)
{
    const TemporaryPresetFolders folders;
    for (const juce::File& file : shippedPresets())
    {
        SCOPED_TRACE(file.getFullPathName().toStdString());
        // A new product for each file keeps values of the previous preset out of the copy.
        ChorusTableProduct product;
        ASSERT_TRUE(product.loadPresetFile(file, {}));
        EXPECT_EQ(product.getCurrentPresetName(), file.getFileNameWithoutExtension());

        const juce::File copy = folders.root.getChildFile("copy.xml");
        ASSERT_TRUE(product.savePresetFile(copy));
        juce::MemoryBlock shipped;
        juce::MemoryBlock written;
        ASSERT_TRUE(file.loadFileAsData(shipped));
        ASSERT_TRUE(copy.loadFileAsData(written));
        // Compared byte by byte, so attribute order, number format and line ends count; a preset
        // edited by hand has to match what savePresetFile writes.
        EXPECT_EQ(shipped, written);
    }
}

TEST(FactoryPresets, AreListedFromTheInstalledPresetFolder)
{
    const TemporaryPresetFolders folders;
    ASSERT_TRUE(shippedPresetFolder().copyDirectoryTo(folders.factoryFolder()));
    ChorusTableProduct product;

    // One entry more than there are files: Reset, which the tree shows after the subfolders.
    EXPECT_EQ(product.getNumPresets(), 1 + shippedPresets().size());
    const juce::ValueTree factory = product.getPresetTree().getChild(0);
    const juce::Array<juce::File> subfolders =
        shippedPresetFolder().findChildFiles(juce::File::findDirectories, false, "*");
    ASSERT_EQ(factory.getNumChildren(), subfolders.size() + 1);
    for (int i = 0; i < subfolders.size(); ++i)
        EXPECT_TRUE(factory.getChild(i).hasType("PresetFolder"));
    EXPECT_EQ(factory.getChild(subfolders.size()).getProperty("Name").toString(), "Reset");

    for (int row = 1; row < product.getNumPresets(); ++row)
    {
        product.loadPreset(row);
        EXPECT_EQ(product.getCurrentPresetName(), product.getPresetName(row));
    }
}

} // namespace
