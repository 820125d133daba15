// The factory presets as the host's programs.

#include "host/HostTest.h"

#include <memory>
#include <vector>

namespace
{

/** The factory presets in the bundle in program order: the presets folder's own files, then each
    subfolder's, folders and files sorted by path. */
juce::StringArray factoryPresetNames(const juce::File& presets)
{
    juce::StringArray names;
    const auto addFiles = [&names](const juce::File& folder)
    {
        auto files = folder.findChildFiles(juce::File::findFiles, false, "*.xml");
        files.sort();
        for (const auto& file : files)
            names.add(file.getFileNameWithoutExtension());
    };
    addFiles(presets);
    auto folders = presets.findChildFiles(juce::File::findDirectories, false, "*");
    folders.sort();
    for (const auto& folder : folders)
        addFiles(folder);
    return names;
}

class Programs : public HostTest
{
protected:
    /** An instance prepared for playback that lists factory programs; null (and the test failed)
        otherwise. */
    static std::unique_ptr<velk::tools::HostedPlugin> preparedPlugin()
    {
        auto plugin = loadPlugin();
        if (plugin == nullptr)
            return nullptr;
        EXPECT_GT(plugin->getInstance().getNumPrograms(), 2);
        if (plugin->getInstance().getNumPrograms() <= 2)
            return nullptr;
        plugin->prepare(48000.0, 64);
        return plugin;
    }
};

TEST_F(Programs, FactoryPresetsAreListedAfterTheReset)
{
    const auto presets = factoryPresetNames(pluginBundle().getChildFile("Contents/Resources/Presets"));
    ASSERT_FALSE(presets.isEmpty()) << "the bundle holds no factory presets";

    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    auto& instance = plugin->getInstance();
    ASSERT_EQ(instance.getNumPrograms(), presets.size() + 1);
    EXPECT_EQ(instance.getProgramName(0), "Reset");
    for (int i = 0; i < presets.size(); ++i)
        EXPECT_EQ(instance.getProgramName(i + 1), presets[i]);
    for (int i = 0; i < instance.getNumPrograms(); ++i)
        EXPECT_TRUE(instance.getProgramName(i).isNotEmpty()) << "program " << i;
}

TEST_F(Programs, SelectingAProgramLoadsThePreset)
{
    auto plugin = preparedPlugin();
    ASSERT_NE(plugin, nullptr);
    auto& instance = plugin->getInstance();

    const auto defaults = parameterValues(instance, 31);
    bool someProgramChangedParameters = false;
    for (int program = 1; program < instance.getNumPrograms(); ++program)
    {
        instance.setCurrentProgram(program);
        juce::AudioBuffer<float> block(2, 64);
        block.clear();
        plugin->process(block, 64, false);
        EXPECT_EQ(instance.getCurrentProgram(), program);

        // The preset's values are in the state: a fresh instance restored from it holds them.
        auto check = loadPlugin();
        ASSERT_NE(check, nullptr);
        setComponentState(check->getInstance(), componentState(instance));
        someProgramChangedParameters |= parameterValues(check->getInstance(), 31) != defaults;
    }
    EXPECT_TRUE(someProgramChangedParameters);
}

TEST_F(Programs, TheHostsControlsFollowAProgramChange)
{
    auto plugin = preparedPlugin();
    ASSERT_NE(plugin, nullptr);
    auto& instance = plugin->getInstance();
    constexpr int count = 31;

    // A preset, another one, then the reset row back to the defaults.
    for (const int program : {instance.getNumPrograms() - 1, 1, 0})
    {
        SCOPED_TRACE(instance.getProgramName(program));
        instance.setCurrentProgram(program);
        EXPECT_TRUE(processUntil(
            *plugin,
            [&] { return sameValues(parameterValues(instance, count), pluginContents(instance).values); }));

        // The host's values stay those of the plug-in while blocks run.
        processBlocks(*plugin, 5);
        const auto inPlugin = pluginContents(instance);
        EXPECT_EQ(inPlugin.presetName, instance.getProgramName(program));
        const auto inHost = parameterValues(instance, count);
        for (int i = 0; i < count; ++i)
            EXPECT_NEAR(inHost[static_cast<size_t>(i)], inPlugin.values[static_cast<size_t>(i)], 1.0e-6f)
                << instance.getParameters()[i]->getName(100);
    }
}

} // namespace
