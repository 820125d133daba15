/*
 * Exercises a settings page built from row descriptions over a property container, checking
 * layout, editing, applying and painting. Rows read their initial values from the container, hold
 * edits locally and write them back only on apply, while a notifying store made elsewhere travels
 * the other way into the rows. Tests fill the container before adding rows, then act on the real
 * controls found by row index or component ID, and check the container, the recorded listener
 * events and the page bounds. Actions that JUCE posts as messages need a dispatch before their
 * result can be checked.
 */
#include "editor/properties/PropertyEditor.h"
#include "editor/DarkTheme.h"
#include "editor/properties/ButtonRepresentation.h"
#include "editor/properties/HeaderRepresentation.h"
#include "editor/properties/MultipleChoiceRepresentation.h"
#include "editor/properties/MultipleChoiceUiElement.h"
#include "editor/properties/TextEditorRepresentation.h"
#include "editor/properties/TextEditorUiElement.h"

#include "support/ComponentSnapshot.h"
#include "support/MessageDispatch.h"
#include "support/PixelProbes.h"
#include "support/ScopedDefaultLookAndFeel.h"
#include "support/ThemePanel.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace
{

using velk::editing::UILanguage;

/** Records what a page tells its listeners: "applied", "edited <key> <value text>". */
class PageRecorder : public PropertyEditor::Listener
{
public:
    void propertiesApplied(PropertyEditor&, velk::PropertyContainer*) override
    {
        // Kept free of detail, so one apply that writes two rows still shows up as a single entry.
        events.push_back("applied");
    }

    void editorNotification(PropertyEditor&, int key,
                            const std::shared_ptr<Variant::BaseVariantImpl>& value) override
    {
        // The value goes through its own text form, so a bool false under key 3 is recorded as
        // "edited 3 0".
        events.push_back("edited " + std::to_string(key) + " " + value->toString());
    }

    // In order of arrival, so comparing the whole vector also catches extra, repeated or
    // misordered notifications.
    std::vector<std::string> events;
};

/** Counts notifying stores per key. */
class StoreCounter : public velk::PropertyContainer::Listener
{
public:
    void propertyChanged(int key, const std::shared_ptr<Variant::BaseVariantImpl>&) override
    {
        // Repeats are kept and order matters: a store to key 1 and then key 2 gives {1, 2}, and a
        // second store to the same key would lengthen the list.
        stores.push_back(key);
    }
    std::vector<int> stores;
};

juce::Component* child(juce::Component& page, const juce::String& id)
{
    return page.findChildWithID(id);
}

// Rows count in the order they were added, headers and buttons included, and the index must be
// below the row count. The result is null for a header, which has no control.
juce::Component* control(PropertyEditor& page, int row)
{
    auto it = page.getRows().begin();
    std::advance(it, row);
    return (*it)->getEditorComponent();
}

// Null for a button row and for a header with empty text, so check before dereferencing where such
// rows are possible.
juce::Label* label(PropertyEditor& page, int row)
{
    auto it = page.getRows().begin();
    std::advance(it, row);
    return (*it)->getLabel();
}

// The row must really hold a combo box, as choice rows and text rows with suggestions do; for
// another control the cast gives null and the dereference is undefined.
juce::ComboBox& combo(PropertyEditor& page, int row)
{
    return *dynamic_cast<juce::ComboBox*>(control(page, row));
}

// Only for text rows made without suggestions; with suggestions the row's control is a combo box
// and this cast would give null.
juce::TextEditor& field(PropertyEditor& page, int row)
{
    return *dynamic_cast<juce::TextEditor*>(control(page, row));
}

// "No" has option value 0 and "Yes" 1. The combo box therefore lists "Yes" under item ID 1 and
// "No" under the special ID for zero.
std::shared_ptr<velk::MultipleChoiceRepresentation<bool>> yesNo(int key)
{
    return velk::makeBoolChoiceRepresentation(key, "Switch", {{"No", false}, {"Yes", true}});
}

// Stores without notification, so preparing a container leaves no trace in a listener's record.
void storeBool(velk::PropertyContainer& container, int key, bool value)
{
    container.setProperty(key, std::make_shared<Variant::VariantImpl<bool>>(value), false);
}

// The expected numbers build on each other: a margin of 16, 40 for the header and 32 for each text
// row. The first field starts at 16 + 40 = 56 and the second at 88. Labels take 224 from x = 16,
// so controls start at 240 and end at 584, 16 short of the page width.
TEST(PropertyEditor, LaysOutAHeaderAndTwoTextRowsAndSizesItselfToThem)
{
    velk::PropertyContainer container;
    PropertyEditor page("Page", &container, PropertyEditor::modalWindow);
    page.addProperties({velk::makeHeaderRepresentation("Section"),
                        velk::makeTextEditorRepresentation(1, "First", {}),
                        velk::makeTextEditorRepresentation(2, "Second", {})});

    EXPECT_EQ(page.getBounds().getWidth(), 600);
    // Top margin, header, two rows and 48 for the button strip, 168 in total. The strip begins at
    // 120 and its buttons sit 4 lower, at 124.
    EXPECT_EQ(page.getHeight(), 16 + 40 + 32 + 32 + 48);
    EXPECT_EQ(label(page, 0)->getBounds(), juce::Rectangle<int>(16, 16, 600, 32));
    EXPECT_EQ(control(page, 1)->getBounds(), juce::Rectangle<int>(240, 56, 344, 24));
    EXPECT_EQ(label(page, 1)->getBounds(), juce::Rectangle<int>(16, 56, 224, 24));
    EXPECT_EQ(control(page, 2)->getBounds(), juce::Rectangle<int>(240, 88, 344, 24));
    EXPECT_EQ(child(page, "okButton")->getBounds(), juce::Rectangle<int>(16, 124, 96, 28));
    EXPECT_EQ(child(page, "cancelButton")->getBounds(), juce::Rectangle<int>(120, 124, 96, 28));
    // Buttons are 96 wide with gaps of 8, hence x = 16, 120 and 224. The Apply button has bounds
    // even though no listener was added to this page.
    EXPECT_EQ(child(page, "applyButton")->getBounds(), juce::Rectangle<int>(224, 124, 96, 28));
    EXPECT_EQ(label(page, 0)->getText(), "Section");
    EXPECT_EQ(label(page, 1)->getText(), "First:");
}

// Buttons stack from the right edge inwards in the order added, and the control before them
// shrinks. Each takes 32 plus a gap of 8, so the field's 344 becomes 264.
TEST(PropertyEditor, AButtonRowSharesTheLineOfTheControlBeforeIt)
{
    velk::PropertyContainer container;
    PropertyEditor page("Page", &container, PropertyEditor::barePage);
    int clicks = 0;
    page.addProperties({velk::makeTextEditorRepresentation(1, "Path", {}),
                        std::make_shared<velk::ButtonRepresentation>(1, "\xef\x81\xbc", [&] { ++clicks; }),
                        std::make_shared<velk::ButtonRepresentation>(1, "\xef\x80\x8d", [] {}),
                        velk::makeHeaderRepresentation(""),
                        velk::makeTextEditorRepresentation(2, "Next", {})});

    // The right edge is 552 + 32 = 584, the same as that of a full-width control; the second
    // button begins 40 further left.
    EXPECT_EQ(control(page, 1)->getBounds(), juce::Rectangle<int>(552, 16, 32, 24));
    EXPECT_EQ(control(page, 2)->getBounds(), juce::Rectangle<int>(512, 16, 32, 24));
    EXPECT_EQ(control(page, 0)->getBounds(), juce::Rectangle<int>(240, 16, 264, 24))
        << "two buttons: 2 × 40 less";
    EXPECT_EQ(label(page, 1), nullptr) << "the glyph is no label";
    EXPECT_EQ(control(page, 3), nullptr);
    EXPECT_EQ(label(page, 3), nullptr) << "an empty header has neither label nor control and takes no room";
    // 16 + 32 = 48: the two buttons and the empty header between the text rows have added no
    // height.
    EXPECT_EQ(control(page, 4)->getY(), 48);
    EXPECT_EQ(page.getHeight(), 80) << "a bare page leaves no room for the buttons";

    // triggerClick only posts the click as a message, so the counter is still 0 until the messages
    // are dispatched.
    dynamic_cast<juce::Button*>(control(page, 1))->triggerClick();
    dispatchPendingMessages();
    EXPECT_EQ(clicks, 1);
}

// A null container is accepted here, since the page has no rows that would read from it.
TEST(PropertyEditor, ShowsApplyOnlyOnceItHasAListener)
{
    PropertyEditor page("Page", nullptr, PropertyEditor::embeddedPage);
    EXPECT_FALSE(child(page, "applyButton")->isVisible());
    PageRecorder recorder;
    page.addListener(&recorder);
    EXPECT_TRUE(child(page, "applyButton")->isVisible());
}

// Runs each way of leaving or applying the page on a fresh container and page, so no case sees the
// edits or visibility left by the one before. Two rows are used but only the first is edited,
// which shows that applying does not filter out unchanged values.
TEST(PropertyEditor, WritesEveryRowOnlyWhenApplied)
{
    struct Case
    {
        const char* action;
        bool written;
        bool visibleAfter;
    };
    // Apply writes and stays open, OK and Return write and close, Cancel and Escape close without
    // writing. Shift+Return is left unhandled, so neither the container nor the visibility
    // changes.
    const Case cases[] = {
        {"cancel", false, false}, {"escape", false, false}, {"shift-return", false, true},
        {"apply", true, true},    {"ok", true, false},      {"return", true, false},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.action);
        velk::PropertyContainer container;
        container.setInt(1, 5, false);
        storeBool(container, 2, true);
        StoreCounter stores;
        // Added after the two initial stores, so the list holds only what the page itself writes.
        container.addListener(&stores);

        PropertyEditor page("Page", &container, PropertyEditor::embeddedPage);
        PageRecorder recorder;
        page.addListener(&recorder);
        page.addProperties({velk::makeTextEditorRepresentation(1, "Count", {}), yesNo(2)});
        page.setVisible(true);
        field(page, 0).setText("12");
        dispatchPendingMessages();

        const std::string action = row.action;
        // The key events are passed on as if typed in the text field, which is where the focus
        // would be while editing.
        juce::Component* origin = &field(page, 0);
        if (action == "cancel" || action == "ok" || action == "apply")
        {
            // The button IDs are the action names plus "Button", so the table's names for these
            // three cases must match them exactly.
            static_cast<juce::Button*>(child(page, action + "Button"))->triggerClick();
            dispatchPendingMessages();
        }
        else if (action == "escape")
        {
            EXPECT_TRUE(page.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey), origin));
        }
        else if (action == "return")
        {
            EXPECT_TRUE(page.keyPressed(juce::KeyPress(juce::KeyPress::returnKey), origin));
        }
        else
        {
            // False tells JUCE that the key was not consumed, leaving it for other handlers.
            EXPECT_FALSE(page.keyPressed(
                juce::KeyPress(juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0), origin));
        }

        // The fallback 0 differs from both 5 and 12, so a lost property could not pass for either
        // outcome.
        EXPECT_EQ(container.getInt(1, 0), row.written ? 12 : 5);
        // Every row is written, the unchanged one too, each with notification.
        EXPECT_EQ(stores.stores, row.written ? std::vector<int>({1, 2}) : std::vector<int>());
        // Typing "12" gives no "edited" entry; for this text row the listener hears only of the
        // apply.
        EXPECT_EQ(recorder.events,
                  row.written ? std::vector<std::string>{"applied"} : std::vector<std::string>());
        EXPECT_EQ(page.isVisible(), row.visibleAfter);
        // The counter is declared after the container and so is destroyed first; it has to be
        // unregistered while both still exist.
        container.removeListener(&stores);
    }
}

// Follows one choice through its two stages: selecting "No" against a stored true is announced at
// once, but the container changes only on apply. Choosing the value already stored is announced
// not at all.
TEST(PropertyEditor, ReportsAChoiceThatDiffersFromTheStoredValueBeforeAnythingIsApplied)
{
    velk::PropertyContainer container;
    storeBool(container, 3, true);
    PropertyEditor page("Page", &container, PropertyEditor::embeddedPage);
    PageRecorder recorder;
    page.addListener(&recorder);
    page.addProperty(yesNo(3));
    dispatchPendingMessages(); // the row's own selection of the stored value reports nothing

    combo(page, 0).setSelectedId(1, juce::sendNotificationSync); // "Yes", as stored
    EXPECT_TRUE(recorder.events.empty());
    combo(page, 0).setSelectedId(MultipleChoiceUiElement::zeroItemId, juce::sendNotificationSync);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"edited 3 0"});
    // The fallback is the opposite of the expected value, here and after applying, so a missing
    // key would fail both checks.
    EXPECT_TRUE(container.getBool(3, false)) << "nothing stored before applying";

    page.applyChanges();
    EXPECT_FALSE(container.getBool(3, true)) << "option value 0 is applied as 0";
}

// Item IDs are the option values themselves, not positions: Japanese gets 7 though it is second in
// the list. English, with value 0, takes the largest int instead, and French is dropped because
// its text is empty.
TEST(PropertyEditor, ListsOptionValueZeroUnderTheLargestItemIdAndSkipsEmptyTexts)
{
    velk::PropertyContainer container;
    PropertyEditor page("Page", &container, PropertyEditor::embeddedPage);
    page.addProperty(velk::makeLanguageRepresentation(
        4, "Language",
        {{"English", UILanguage::English}, {"", UILanguage::French}, {"Japanese", UILanguage::Japanese}}));
    auto& box = combo(page, 0);
    ASSERT_EQ(box.getNumItems(), 2);
    EXPECT_EQ(box.getItemId(0), 0x7fffffff);
    EXPECT_EQ(box.getItemId(1), 7);
    EXPECT_EQ(box.getSelectedId(), 0x7fffffff) << "a missing key reads as option value 0";
}

// The stored code 7 is neither English (0) nor German (1). An apply that wrote the empty selection
// as 0 would silently turn the stored Japanese into English.
TEST(PropertyEditor, AChoiceRowWhoseValueMatchesNoOptionKeepsItWhenApplied)
{
    velk::PropertyContainer container;
    container.setUILanguage(4, UILanguage::Japanese);
    PropertyEditor page("Page", &container, PropertyEditor::embeddedPage);
    PageRecorder recorder;
    page.addListener(&recorder);
    page.addProperty(velk::makeLanguageRepresentation(
        4, "Language", {{"English", UILanguage::English}, {"German", UILanguage::German}}));
    dispatchPendingMessages();

    EXPECT_EQ(combo(page, 0).getSelectedId(), 0) << "nothing selected";
    page.applyChanges();
    EXPECT_EQ(container.getUILanguage(4), UILanguage::Japanese);
    // The apply is still announced although the row wrote nothing, and the failure to match was
    // not reported as an edit.
    EXPECT_EQ(recorder.events, std::vector<std::string>{"applied"});
}

// Only the row of the stored key is refreshed. Reloading the whole page would lose text typed in
// other rows but not yet applied.
TEST(PropertyEditor, ShowsAStoreMadeElsewhereInTheRowsOfItsKey)
{
    velk::PropertyContainer container;
    container.setInt(1, 1, false);
    PropertyEditor page("Page", &container, PropertyEditor::embeddedPage);
    page.addProperties(
        {velk::makeTextEditorRepresentation(1, "A", {}), velk::makeTextEditorRepresentation(2, "B", {})});
    field(page, 1).setText("typed");
    // The last argument asks for notification, which is how the page learns of the store. The
    // check follows without a dispatch, so the row must be updated within this call.
    container.setInt(1, 42, true);
    EXPECT_EQ(field(page, 0).getText(), "42");
    EXPECT_EQ(field(page, 1).getText(), "typed") << "other rows keep their edits";
}

// The type already in the container decides how typed text is read, and each row of the table runs
// one text through show, type and apply. Numbers out of int range are clamped, while a double or
// float that overflows is refused and the old value stays.
TEST(TextEditorUiElement, FormatsAndParsesByTheStoredType)
{
    struct Case
    {
        const char* type;
        const char* typed;
        const char* storedText; // of the value applied; null: nothing stored
        const char* shown;      // the text the row shows for the initial value
    };
    // For int, leading spaces and trailing text are ignored, so "  -12x" gives -12, and text
    // without a number gives 0. For bool, "on" counts as true but "yes" as false. 1e39 fits a
    // double but exceeds the float maximum of about 3.4e38, so the float row refuses it.
    const Case cases[] = {
        {"bool", "on", "1", "Off"},
        {"bool", "yes", "0", "Off"},
        {"int", "  -12x", "-12", "3"},
        {"int", "abc", "0", "3"},
        {"int", "99999999999", "2147483647", "3"},
        {"int", "-99999999999", "-2147483648", "3"},
        {"double", "2.5", "2.500000", "0.25"},
        {"double", "1e999", nullptr, "0.25"},
        {"float", "1e39", nullptr, "0.5"},
        {"float", "-0.75", "-0.750000", "0.5"},
        {"string", "text", "text", "old"},
        {"juce", "text", "", "old"},
        {"language", "1", nullptr, ""},
        {"missing", "1", nullptr, ""},
    };
    // The type "missing" matches no branch below, so its key stays absent and its earlier value is
    // null.
    for (const auto& row : cases)
    {
        SCOPED_TRACE(std::string(row.type) + " \"" + row.typed + "\"");
        velk::PropertyContainer container;
        const std::string type = row.type;
        if (type == "bool")
            storeBool(container, 1, false);
        else if (type == "int")
            container.setInt(1, 3, false);
        else if (type == "double")
            container.setProperty(1, std::make_shared<Variant::VariantImpl<double>>(0.25), false);
        else if (type == "float")
            container.setFloat(1, 0.5f);
        else if (type == "string")
            container.setString(1, "old");
        else if (type == "juce")
            container.setProperty(1, std::make_shared<Variant::VariantImpl<juce::String>>("old"), false);
        else if (type == "language")
            container.setUILanguage(1, UILanguage::German);
        // The pointer is kept, not the value, since a store puts a new object in place. That tells
        // a store of an equal value, as with bool "yes" over false, from no store.
        const auto before = container.getProperty(1);

        PropertyEditor page("Page", &container, PropertyEditor::embeddedPage);
        page.addProperty(velk::makeTextEditorRepresentation(1, "Value", {}));
        EXPECT_EQ(field(page, 0).getText(), juce::String(row.shown));
        field(page, 0).setText(row.typed);
        page.applyChanges();

        if (row.storedText == nullptr)
        {
            EXPECT_EQ(container.getProperty(1), before) << "nothing stored";
            continue;
        }
        ASSERT_NE(container.getProperty(1), before);
        EXPECT_EQ(container.getProperty(1)->toString(), row.storedText);
        if (type == "juce")
        {
            // The text form of a stored juce::String is empty, as the table expects, so the
            // content has to be read by type.
            EXPECT_EQ(Variant::get<juce::String>(container.getProperty(1)), "text");
        }
    }
}

// Matching goes by meaning, not spelling: a stored int 16 selects "16.0". Item IDs are list
// positions counted from 1, so "16.0" has ID 3 and "32" ID 4 although the box shows only three
// items. 12 matches nothing and appears as free text with ID 0.
TEST(TextEditorUiElement, SelectsTheSuggestionThatMeansTheStoredValueElseShowsItAsText)
{
    struct Case
    {
        int stored;
        int selectedId;
        const char* text;
    };
    // The suggestions "", "8", "16.0", "32": the empty one is skipped with its identifier.
    const Case cases[] = {{16, 3, "16.0"}, {32, 4, "32"}, {12, 0, "12"}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.stored);
        velk::PropertyContainer container;
        container.setInt(1, row.stored, false);
        PropertyEditor page("Page", &container, PropertyEditor::embeddedPage);
        page.addProperty(velk::makeTextEditorRepresentation(1, "Size", {"", "8", "16.0", "32"}));
        dispatchPendingMessages();
        auto& box = combo(page, 0);
        EXPECT_TRUE(box.isTextEditable());
        EXPECT_EQ(box.getNumItems(), 3);
        EXPECT_EQ(box.getSelectedId(), row.selectedId);
        EXPECT_EQ(box.getText(), row.text);
    }
}

// Paints a page with mixed rows and probes a few areas by brightness, with thresholds loose enough
// to bear differences in font rendering. The areas follow from the layout, so a change of row
// heights or margins must be carried over to them.
TEST(PropertyEditor, RendersItsRowsOnTheThemeBackground)
{
    DarkTheme theme;
    // Set before the page is built and, being declared earlier, still in place when the page is
    // destroyed.
    const ScopedDefaultLookAndFeel defaultLook(theme);
    velk::PropertyContainer container;
    storeBool(container, 2, true);
    container.setString(3, "Velk Digital");
    container.setInt(4, 16, false);

    PropertyEditor page("Settings", &container, PropertyEditor::embeddedPage);
    PageRecorder recorder;
    page.addListener(&recorder);
    page.addProperties(
        {velk::makeHeaderRepresentation("User Interface Settings"),
         velk::makeLanguageRepresentation(
             1, "UI language", {{"English (US)", UILanguage::English}, {"German (DE)", UILanguage::German}}),
         velk::makeBoolChoiceRepresentation(2, "Show tooltips", {{"No", false}, {"Yes", true}}),
         velk::makeHeaderRepresentation("Other"), velk::makeTextEditorRepresentation(3, "Maker", {}),
         std::make_shared<velk::ButtonRepresentation>(3, "\xef\x81\xbc", [] {}),
         velk::makeTextEditorRepresentation(4, "Block size", {"8", "16", "32"})});
    dispatchPendingMessages();
    const auto image = renderSnapshot(page, "property-editor");

    ASSERT_EQ(image.getWidth(), 600);
    // Seven rows but only six heights between margin and button strip, 272 in total: the button
    // shares the line of "Maker".
    ASSERT_EQ(image.getHeight(), 16 + 40 + 32 + 32 + 40 + 32 + 32 + 48);
    // The dark background behind the labels and buttons, light fields for the controls.
    EXPECT_TRUE(pixelNear(image, 8, 100, juce::Colour(0xff34373f), 6));
    // The area lies 2 inside the box at (240, 56) and holds 300 × 20 = 6000 pixels, so up to a
    // sixth may be text or other darker parts.
    EXPECT_GT(countPixels(image, {242, 58, 300, 20}, [](juce::Colour c) { return c.getBrightness() > 0.6f; }),
              5000)
        << "the language box's light body";
    // "Maker" starts at 16 + 40 + 32 + 32 + 40 = 160; the probe again begins 2 further in.
    EXPECT_GT(
        countPixels(image, {242, 162, 200, 20}, [](juce::Colour c) { return c.getBrightness() < 0.2f; }), 20)
        << "dark text in the light text field";
    EXPECT_GT(countPixels(image, {16, 56, 224, 24}, [](juce::Colour c) { return c.getBrightness() > 0.9f; }),
              20)
        << "white label text";
}

} // namespace
