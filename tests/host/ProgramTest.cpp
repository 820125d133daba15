// The factory presets as the host's programs.

#include "host/HostTest.h"
#include "support/DesktopWindows.h"
#include "support/MessageDispatch.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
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

/** What the host side of an instance hears from the plug-in while it lives: gestures and value
    changes of the product's parameters, and whether a value came on a thread that is not the host's
    message thread. */
class HostEars : public juce::AudioProcessorParameter::Listener
{
public:
    explicit HostEars(juce::AudioPluginInstance& heardInstance)
        : instance(heardInstance)
    {
        for (int i = 0; i < count; ++i)
            instance.getParameters()[i]->addListener(this);
    }

    ~HostEars() override
    {
        for (int i = 0; i < count; ++i)
            instance.getParameters()[i]->removeListener(this);
    }

    HostEars(const HostEars&) = delete;
    HostEars& operator=(const HostEars&) = delete;

    void parameterValueChanged(int, float) override
    {
        ++values;
        if (!juce::MessageManager::existsAndIsCurrentThread())
            ++offThread;
    }
    void parameterGestureChanged(int, bool starting) override { ++(starting ? gestures : gestureEnds); }

    static constexpr int count = 31;
    juce::AudioPluginInstance& instance;
    std::atomic<int> values{0};
    std::atomic<int> offThread{0};
    std::atomic<int> gestures{0};
    std::atomic<int> gestureEnds{0};
};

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

    /** Chooses each of three programs as the host and checks what the host heard: values before the
        call returns, no gesture, every value on its message thread, and its controls equal to the
        plug-in's values. pump runs the host's message loop and the plug-in's blocks for a while. */
    static void checkHostProgramChanges(velk::tools::HostedPlugin& plugin, const std::function<void()>& pump)
    {
        auto& instance = plugin.getInstance();
        for (const int program : {instance.getNumPrograms() - 1, 1, 0})
        {
            SCOPED_TRACE(instance.getProgramName(program));
            HostEars ears(instance);
            instance.setCurrentProgram(program);
            EXPECT_GT(ears.values.load(), 0);
            pump();

            EXPECT_EQ(ears.gestures.load(), 0);
            EXPECT_EQ(ears.gestureEnds.load(), 0);
            EXPECT_EQ(ears.offThread.load(), 0);
            const auto inPlugin = pluginContents(instance);
            EXPECT_EQ(inPlugin.presetName, instance.getProgramName(program));
            EXPECT_TRUE(sameValues(parameterValues(instance, HostEars::count), inPlugin.values));
        }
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

TEST_F(Programs, AProgramTheHostChoosesReachesItOnItsThreadWithoutGestures)
{
    auto plugin = preparedPlugin();
    ASSERT_NE(plugin, nullptr);
    // No editor: the plug-in's framework runs a message thread of its own.
    checkHostProgramChanges(*plugin, [&] { processBlocks(*plugin, 20); });
}

class ProgramsOnDesktop : public Programs
{
};

TEST_F(ProgramsOnDesktop, AProgramTheHostChoosesWhileItShowsTheEditorReachesItWithoutGestures)
{
    SKIP_WITHOUT_DISPLAY();
    auto plugin = preparedPlugin();
    ASSERT_NE(plugin, nullptr);
    auto& instance = plugin->getInstance();

    // The editor shown in a window of the host: the plug-in's framework takes the host's message
    // thread for its own.
    std::unique_ptr<juce::AudioProcessorEditor> editor(instance.createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    editor->addToDesktop(0);
    editor->setVisible(true);
    const auto pump = [&]
    {
        for (int i = 0; i < 20; ++i)
        {
            processBlocks(*plugin, 1);
            dispatchPendingMessages();
        }
    };
    pump();

    checkHostProgramChanges(*plugin, pump);

    instance.editorBeingDeleted(editor.get());
    editor.reset();
}

} // namespace
