/*
 * Runs the modal property page as a real desktop window and checks how it closes: which result it
 * ends with, whether the edited row reaches the container, and what the listener hears. The
 * fixture owns the container, a recording listener and the list of results, and each test opens a
 * page over them, acts on its controls and then dispatches the pending messages. That dispatch has
 * to come before the checks, because clicks and modal results arrive as messages.
 */
#include "editor/DarkTheme.h"
#include "editor/properties/PropertyEditor.h"
#include "editor/properties/TextEditorRepresentation.h"

#include "support/ComponentSnapshot.h"
#include "support/DesktopWindows.h"
#include "support/MessageDispatch.h"
#include "support/ScopedDefaultLookAndFeel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Notes each call as text, with the container's value at that moment. An "applied 9" therefore
// proves that the row was written before the listener was told, and "other" that a different
// container was passed.
class Recorder : public PropertyEditor::Listener
{
public:
    explicit Recorder(velk::PropertyContainer& observed)
        : container(observed)
    {
    }

    void propertiesApplied(PropertyEditor&, velk::PropertyContainer* applied) override
    {
        events.push_back(applied == &container ? "applied " + std::to_string(container.getInt(1, 0))
                                               : "other");
    }

    velk::PropertyContainer& container;
    std::vector<std::string> events;
};

class PropertyEditorOnDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        // The starting value 5 differs from the 9 typed in the tests, so a write, or the lack of
        // one, can be seen.
        container.setInt(1, 5, false);
    }

    /** Shows the modal page over the container's key 1 and records how it closes. */
    std::unique_ptr<PropertyEditor> show(const velk::PropertyRepresentationList& rows)
    {
        return PropertyEditor::showModal("Settings", &container, rows, &recorder,
                                         [this](int result) { results.push_back(result); });
    }

    // The result is dereferenced unchecked, so the id has to belong to a button that exists on the
    // page.
    static juce::Button& button(PropertyEditor& page, const char* id)
    {
        return *dynamic_cast<juce::Button*>(page.findChildWithID(id));
    }

    velk::PropertyContainer container;
    // Declared after the container because it keeps a reference to it; members are built in this
    // order and destroyed in reverse.
    Recorder recorder{container};
    std::vector<int> results;
};

TEST_F(PropertyEditorOnDesktop, OkWritesTheRowsTellsTheListenerAndEndsWith1)
{
    DarkTheme theme;
    const ScopedDefaultLookAndFeel defaultLook(theme);
    auto page = show({velk::makeTextEditorRepresentation(1, "Count", {})});
    writeSnapshot(page->createComponentSnapshot(page->getLocalBounds()), "property-editor-modal");
    ASSERT_TRUE(page->isOnDesktop());
    EXPECT_TRUE(page->isCurrentlyModal());
    EXPECT_EQ(page->getName(), "Settings");
    EXPECT_TRUE(button(*page, "applyButton").isVisible()) << "with a listener";
    EXPECT_EQ(page->getBounds().getCentre(),
              juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getCentre());

    dynamic_cast<juce::TextEditor*>(page->getRows().front()->getEditorComponent())->setText("9");
    button(*page, "okButton").triggerClick();
    // triggerClick only posts a message, so without this the page would still be open and no
    // result recorded.
    dispatchPendingMessages();
    EXPECT_EQ(results, std::vector<int>{1});
    EXPECT_EQ(recorder.events, std::vector<std::string>{"applied 9"});
    EXPECT_FALSE(page->isCurrentlyModal());
}

TEST_F(PropertyEditorOnDesktop, CancelEscapeAndTheCloseButtonEndWith2AndWriteNothing)
{
    for (const char* way : {"cancel", "escape", "close"})
    {
        SCOPED_TRACE(way);
        // The three passes share one fixture, so old results have to go for each pass to expect
        // exactly one 2.
        results.clear();
        auto page = show({velk::makeTextEditorRepresentation(1, "Count", {})});
        dynamic_cast<juce::TextEditor*>(page->getRows().front()->getEditorComponent())->setText("9");
        const std::string action = way;
        if (action == "cancel")
            button(*page, "cancelButton").triggerClick();
        else if (action == "escape")
            page->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey), page.get());
        else
            page->userTriedToCloseWindow();
        dispatchPendingMessages();
        EXPECT_EQ(results, std::vector<int>{2});
        EXPECT_EQ(container.getInt(1, 0), 5);
        EXPECT_TRUE(recorder.events.empty());
    }
}

TEST_F(PropertyEditorOnDesktop, WithoutRowsSaysSoAndADeletedWindowEndsWith0)
{
    auto page = show({});
    ASSERT_EQ(page->getRows().size(), 1u);
    EXPECT_EQ(page->getRows().front()->getLabel()->getText(), "No properties to edit... :(");
    EXPECT_EQ(page->getHeight(), 16 + 40 + 48);

    // Deleting the window while it is modal still runs the callback, with result 0, once the
    // messages are dispatched. The last check makes sure that no modal entry is left behind to
    // block other windows.
    page.reset();
    dispatchPendingMessages();
    EXPECT_EQ(results, std::vector<int>{0});
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

} // namespace
