// The preset manager used from two threads at once, as the editor (a rescan when the preset menu
// opens, on the message thread) and a host (program changes on its own thread) use it. Run under
// ThreadSanitizer as well.

#include "plugin/presets/ProcessorSettingsManager.h"

#include "support/PresetTestProduct.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

/** Hears the preset name and asks the manager for it from inside the notification, as a listener
    may. */
class NameListener : public velk::ProcessorSettingsManager::Listener
{
public:
    explicit NameListener(velk::ProcessorSettingsManager& managerToHear)
        : manager(managerToHear)
    {
        manager.addListener(this);
    }

    ~NameListener() override { manager.removeListener(this); }

    NameListener(const NameListener&) = delete;
    NameListener& operator=(const NameListener&) = delete;

    void presetChanged(const juce::String& name) override
    {
        (void)manager.getCurrentPresetName();
        const std::lock_guard<std::mutex> lock(mutex);
        last = name;
        ++count;
    }

    juce::String lastName() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return last;
    }

    int notifications() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return count;
    }

private:
    velk::ProcessorSettingsManager& manager;
    mutable std::mutex mutex;
    juce::String last;
    int count = 0;
};

TEST(PresetManagerThreads, ARescanWhileAnotherThreadChangesProgramsKeepsTheListAndTheCurrentPresetWhole)
{
    const Watchdog watchdog("the preset manager's two-thread test", std::chrono::seconds(240));
    const TemporaryPresetFolders folders;
    PresetTestProduct product;

    // User presets of distinct settings; the rescanning thread adds and removes one more, so that
    // the list grows and shrinks under the other thread.
    const juce::File userFolder = folders.userFolder();
    for (int i = 0; i < 6; ++i)
    {
        product.setValues({-30.0f + 5.0f * static_cast<float>(i), static_cast<float>(1 + i % 6), 0.0f,
                           static_cast<float>(i % 2), 0.5f + static_cast<float>(i),
                           10.0f * static_cast<float>(i)});
        ASSERT_TRUE(product.savePresetFile(userFolder.getChildFile("Preset " + juce::String(i) + ".xml")));
    }
    const juce::File source = userFolder.getChildFile("Preset 0.xml");
    product.rebuildPresetTree(nullptr);
    ASSERT_EQ(product.getNumPresets(), 7);
    NameListener listener(product);

    std::atomic<bool> rescanning{true};
    std::thread editor(
        [&]
        {
            for (int i = 0; i < 120; ++i)
            {
                const juce::File extra = userFolder.getChildFile("Extra " + juce::String(i % 3) + ".xml");
                if (i % 2 == 0)
                    source.copyFileTo(extra);
                else
                    extra.deleteFile();
                product.rebuildPresetTree(nullptr);
                std::vector<velk::PresetSearchResult> results;
                product.findPresets("preset", results);
                EXPECT_GE(results.size(), 6u);
                EXPECT_EQ(product.getPresetTree().getNumChildren(), 2);
                if (i % 10 == 0)
                    product.setCurrentPresetName("Exported " + juce::String(i));
            }
            rescanning = false;
        });

    // The host: program changes, names and the current row, as its program interface reads them.
    int round = 0;
    while (rescanning)
    {
        const int count = product.getNumPresets();
        EXPECT_GE(count, 7);
        product.loadPreset(round % (count + 1)); // now and then a row the list may no longer hold
        product.loadNextPreset();
        EXPECT_FALSE(product.getPresetName(round % 7).isEmpty()); // the list never has fewer rows
        const int current = product.getCurrentPresetIndex();
        EXPECT_GE(current, 0);
        (void)product.getCurrentPresetName();
        if (round % 5 == 0)
            product.undo();
        ++round;
    }
    editor.join();

    EXPECT_GT(round, 0);
    EXPECT_GT(listener.notifications(), 0);
    const int current = product.getCurrentPresetIndex();
    EXPECT_GE(current, 0);
    EXPECT_LT(current, product.getNumPresets());
    // Whichever thread changed the name last, the last name the listener heard is the current one.
    EXPECT_EQ(listener.lastName(), product.getCurrentPresetName());
}

} // namespace
