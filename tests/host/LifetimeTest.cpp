// What an instance leaves in the host's process from loading to the host's exit: without an editor no
// process of its own, and at exit nothing that runs against the framework's objects already destroyed,
// whether the host deleted its instances or not.

#include "host/HostTest.h"
#include "support/ChildProcessWatch.h"

#include <cstdlib>

namespace
{

class Lifetime : public HostTest
{
protected:
    enum class EditorAtExit
    {
        neverCreated,
        closed,
        open
    };

    /** Loads an instance, runs audio through it, makes the editor as asked and ends the process with
        the instance alive, as a host that quits without deleting its plug-ins. */
    [[noreturn]] static void exitWithAnInstanceAlive(EditorAtExit editor)
    {
        // Kept where nothing deletes them at exit.
        static velk::tools::HostedPlugin* plugin = nullptr;
        static juce::AudioProcessorEditor* view = nullptr;
        plugin = loadPlugin().release();
        if (plugin == nullptr)
            std::exit(2);
        plugin->prepare(48000.0, 512);
        processBlocks(*plugin, 2);
        if (editor != EditorAtExit::neverCreated)
            view = plugin->getInstance().createEditorIfNeeded();
        if (editor == EditorAtExit::closed && view != nullptr)
        {
            plugin->getInstance().editorBeingDeleted(view);
            delete view;
            view = nullptr;
        }
        std::exit(0);
    }
};

TEST_F(Lifetime, WithoutAnEditorStartsNoProcess)
{
    const ChildProcessWatch children;
    for (int instance = 0; instance < 2; ++instance)
    {
        auto plugin = loadPlugin();
        ASSERT_NE(plugin, nullptr);
        plugin->prepare(48000.0, 512);
        processBlocks(*plugin, 5);
    }
    EXPECT_EQ(children.describeStarted(), "");
}

TEST_F(Lifetime, TheHostExitsCleanlyWithAnInstanceAlive)
{
    // Each case runs in a fresh process of this program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct
    {
        EditorAtExit editor;
        const char* name;
    } cases[] = {{EditorAtExit::neverCreated, "no editor"},
                 {EditorAtExit::closed, "an editor created and closed"},
                 {EditorAtExit::open, "an editor open"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(exitWithAnInstanceAlive(c.editor), ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
