// The plug-in's editor as a host opens it: through JUCE's VST3 hosting, which asks the plug-in's
// edit controller for its view and wraps it in a window of its own.

#include "host/HostTest.h"

#include <memory>

namespace
{

class Editor : public HostTest
{
};

TEST_F(Editor, OpensAtItsFirstSizeAndClosesAgainAndAgain)
{
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    auto& instance = plugin->getInstance();
    ASSERT_TRUE(instance.hasEditor());

    for (int i = 0; i < 3; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(instance.createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->getWidth(), 720);
        EXPECT_EQ(editor->getHeight(), 440);
        instance.editorBeingDeleted(editor.get());
    }
    plugin.reset();
}

} // namespace
