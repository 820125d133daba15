// Keys that reach no text field of the product editor, in a real window: these run under xvfb-run.
// Clicks and keys go through the window's peer, as the framework delivers them from the display, so
// that the keyboard focus moves as it does in a host.

#include "displays/EqualizerCurveEditor.h"
#include "editor/PresetFileDialog.h"
#include "editor/ProcessorHeaderComponent.h"

#include "support/ChoralisEditorFixture.h"
#include "support/ComponentSnapshot.h"
#include "support/DesktopWindows.h"
#include "support/MessageDispatch.h"
#include "support/PeerInput.h"
#include "support/PendingWindowEvents.h"
#include "support/PixelProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{

/** A host's window around the editor, as the plug-in's editor wrapper holds it. */
struct HostWindow : juce::Component
{
    explicit HostWindow(juce::Component& editor)
    {
        addAndMakeVisible(editor);
        editor.setBounds(0, 0, 720, 440);
        setSize(720, 440);
        addToDesktop(0);
        setTopLeftPosition(40, 40);
        setVisible(true);
    }
    ~HostWindow() override { removeAllChildren(); }
};

class ChoralisUIKeysOnDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        fixture.installFactoryPresets();
        window = std::make_unique<HostWindow>(fixture.editor());
        window->toFront(true);
        // The window's focus event must not come in between the keys the tests send.
        handlePendingWindowEvents(*window);
        ASSERT_TRUE(window->getPeer()->isFocused()) << "the window has the input focus";
        input = std::make_unique<PeerInput>(*window);
    }

    void TearDown() override
    {
        window.reset();
        dispatchPendingMessages();
    }

    void clickAt(juce::Point<int> position) { input->clickAt(position); }
    /** Clicks the middle of a control of the editor or its header. */
    void clickOn(const juce::String& name) { clickAt(fixture.centreOf(name)); }
    void type(const juce::String& text) { input->type(text); }
    void press(int keyCode, juce::ModifierKeys modifiers = {}) { input->press(keyCode, modifiers); }
    juce::String focusedName() const { return fixture.focusedName(); }
    juce::Component* headerChild(const juce::String& name) const { return fixture.headerChild(name); }

    /** Clicks the background, then presses Tab until name holds the focus, at most maxSteps times. */
    void tabTo(const juce::String& name, int maxSteps)
    {
        clickAt(background);
        for (int step = 0; step < maxSteps && focusedName() != name; ++step)
            press(juce::KeyPress::tabKey);
        ASSERT_EQ(focusedName(), name);
    }

    /** Chooses the preset search's only result for "lush", as a user does with the mouse. */
    void chooseLushPadInTheSearch()
    {
        clickOn("searchPresetButton");
        type("lush");
        auto* header = dynamic_cast<ProcessorHeaderComponent*>(&fixture.child("header"));
        ASSERT_NE(header->getSearchResultsList(), nullptr);
        ASSERT_EQ(header->getSearchResults().size(), 1u);
        clickAt(header->getSearchResultsList()->getBounds().getTopLeft() + juce::Point<int>(20, 8));
        ASSERT_FALSE(header->isSearching());
        ASSERT_EQ(fixture.processor.getCurrentPresetName(), "Lush Pad");
    }

    std::vector<float> parameters() const
    {
        std::vector<float> values;
        for (int index = 0; index < fixture.processor.getNumParameters(); ++index)
            values.push_back(fixture.processor.getParameterValue(index));
        return values;
    }

    /** The pages that cover the body below the header. */
    enum class Page
    {
        preferences,
        saveDialog,
        loadDialog
    };
    struct PageCase
    {
        const char* name;
        Page page;
    };
    static constexpr PageCase pageCases[] = {
        {"the preferences page", Page::preferences},
        {"the save dialog", Page::saveDialog},
        {"the load dialog", Page::loadDialog},
    };

    /** Opens a page as the main menu or the preset menu does; the page. */
    juce::Component* openPage(Page page)
    {
        if (page == Page::preferences)
        {
            fixture.editor().showPreferences();
            return fixture.editor().getPreferencesPage();
        }
        fixture.editor().presetMenuItemChosen(page == Page::saveDialog
                                                  ? velk::audio::ProcessorUI::exportPresetItem
                                                  : velk::audio::ProcessorUI::importPresetItem);
        dispatchPendingMessages();
        return fixture.editor().getPresetFileDialog();
    }

    bool isOpen(Page page) const
    {
        if (page != Page::preferences)
            return fixture.editor().getPresetFileDialog() != nullptr;
        const juce::Component* const preferences = fixture.editor().getPreferencesPage();
        return preferences != nullptr && preferences->isVisible();
    }

    /** Closes a page that is still open, as its Cancel does. */
    void closePage(Page page)
    {
        if (isOpen(page) && page == Page::preferences)
            fixture.editor().getPreferencesPage()->setVisible(false);
        else if (isOpen(page))
            fixture.editor().getPresetFileDialog()->cancel();
        dispatchPendingMessages();
    }

    /** The names of the stops Tab visits from the focus on, the focused one first, until it comes back
        (at most 24). */
    std::vector<juce::String> tabCycle()
    {
        std::vector<juce::String> names{focusedName()};
        for (int step = 0; step < 24; ++step)
        {
            press(juce::KeyPress::tabKey);
            if (focusedName() == names.front())
                break;
            names.push_back(focusedName());
        }
        return names;
    }

    /** A point of the editor's background, which takes no focus of its own. */
    const juce::Point<int> background{700, 300};
    /** A point of an open page's or dialog's background, left of its controls. */
    const juce::Point<int> pageBackground{6, 300};

    ChoralisEditorFixture fixture;
    std::unique_ptr<HostWindow> window;
    std::unique_ptr<PeerInput> input;
};

TEST_F(ChoralisUIKeysOnDesktop, KeysNoTextFieldTakesChangeNothingAfterASearchOrAClickElsewhere)
{
    auto& editor = fixture.editor();
    const juce::Rectangle<int> display = fixture.child("equalizerEditor").getBounds();
    struct Case
    {
        const char* name;
        std::function<void()> before;
        const char* stray; // typed, then Return
    };
    const Case cases[] = {
        {"Return after choosing a search result", [&] { chooseLushPadInTheSearch(); }, ""},
        {"Return after the magnifier closed the search",
         [&]
         {
             clickOn("searchPresetButton");
             type("pad");
             clickOn("searchPresetButton");
         },
         ""},
        {"digits and Return after a click on the equaliser display",
         [&] { clickAt(display.getTopLeft() + juce::Point<int>(12, 12)); }, "55"},
        {"digits and Return after a click on the editor's background", [&] { clickAt(background); }, "55"},
        {"space and Return after a click on the next preset button", [&] { clickOn("nextPresetButton"); },
         " "},
        {"Return after a click on the equaliser switch", [&] { clickOn("EqualizerEnabled"); }, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.before();
        const std::vector<float> values = parameters();
        const juce::String presetName = fixture.processor.getCurrentPresetName();
        const int presetIndex = fixture.processor.getCurrentPresetIndex();

        type(c.stray);
        press(juce::KeyPress::returnKey);
        EXPECT_EQ(parameters(), values);
        EXPECT_EQ(fixture.processor.getCurrentPresetName(), presetName);
        EXPECT_EQ(fixture.processor.getCurrentPresetIndex(), presetIndex);
        juce::Component* const focused = juce::Component::getCurrentlyFocusedComponent();
        EXPECT_EQ(dynamic_cast<juce::Button*>(focused), nullptr) << "no button holds the keyboard";
        EXPECT_TRUE(focused == nullptr || editor.isParentOf(focused) || focused == &editor);
    }
}

// Keyboard users reach every button but the logo with Tab and Shift+Tab; a click gives none of them the
// focus.
TEST_F(ChoralisUIKeysOnDesktop, TabAndShiftTabReachEveryButtonButTheLogoAndNoClickGivesOneTheFocus)
{
    std::vector<juce::String> buttons;
    std::function<void(juce::Component&)> visit = [&](juce::Component& component)
    {
        if (auto* button = dynamic_cast<juce::Button*>(&component); button != nullptr && button->isShowing())
        {
            EXPECT_FALSE(button->getMouseClickGrabsKeyboardFocus()) << button->getName();
            if (button->getWantsKeyboardFocus())
                buttons.push_back(button->getName());
            else
                EXPECT_EQ(button->getTooltip(), "Velk Digital") << "only the logo takes no focus";
        }
        for (auto* child : component.getChildren())
            visit(*child);
    };
    visit(fixture.editor());
    ASSERT_EQ(buttons.size(), 19u) << "ten of the header, nine of the product editor";

    clickAt(background);
    ASSERT_EQ(focusedName(), "editor");
    std::vector<juce::String> forwards;
    for (int step = 0; step < 40; ++step)
    {
        press(juce::KeyPress::tabKey);
        forwards.push_back(focusedName());
    }
    for (const juce::String& name : buttons)
        EXPECT_NE(std::find(forwards.begin(), forwards.end(), name), forwards.end()) << name;
    EXPECT_EQ(forwards.front(), "previousPresetButton") << "the first of the header's buttons";

    std::vector<juce::String> backwards{forwards.back()};
    for (size_t step = 1; step < forwards.size(); ++step)
    {
        press(juce::KeyPress::tabKey, juce::ModifierKeys(juce::ModifierKeys::shiftModifier));
        backwards.push_back(focusedName());
    }
    EXPECT_EQ(std::vector<juce::String>(backwards.rbegin(), backwards.rend()), forwards);
}

// The Tab order reads the editor as a user does: the header left to right, then the body group by group,
// left to right; Shift+Tab is its exact reverse, and every stop shows that it has the focus (a button its
// ring, a value box its open field), so the editor itself is no stop.
TEST_F(ChoralisUIKeysOnDesktop, TabFollowsTheLayoutAndShiftTabIsItsReverse)
{
    const std::vector<juce::String> header{
        "previousPresetButton", "currentPresetButton", "searchPresetButton", "nextPresetButton",
        "undoButton",           "redoButton",          "aSettingsButton",    "copyButton",
        "bSettingsButton",      "menuButton"};
    const std::vector<juce::String> body{"BypassDry",
                                         "box DryLevel",
                                         "lockLevelsButton",
                                         "BypassEffect",
                                         "box EffectLevel",
                                         "EqualizerEnabled",
                                         "EQ Low Cut Enable",
                                         "EQ Low Shelf Enable",
                                         "EQ Peak Enable",
                                         "EQ High Shelf Enable",
                                         "EQ High Cut Enable",
                                         "box FrequencyModulationRate",
                                         "box FrequencyModulationDepth",
                                         "box AmplitudeModulationRate",
                                         "box AmplitudeModulationDepth",
                                         "box VoiceCount",
                                         "box StereoSpread",
                                         "box PreDelay"};
    std::vector<juce::String> cycle = header;
    cycle.insert(cycle.end(), body.begin(), body.end());

    const auto walk = [&](bool forwards)
    {
        std::vector<juce::String> names;
        for (size_t step = 0; step < cycle.size() + 1; ++step)
        {
            press(juce::KeyPress::tabKey,
                  forwards ? juce::ModifierKeys() : juce::ModifierKeys(juce::ModifierKeys::shiftModifier));
            names.push_back(focusedName());
            juce::Component* const focused = juce::Component::getCurrentlyFocusedComponent();
            EXPECT_TRUE(dynamic_cast<juce::Button*>(focused) != nullptr ||
                        dynamic_cast<juce::TextEditor*>(focused) != nullptr)
                << names.back() << " shows nothing";
        }
        return names;
    };

    clickAt(background);
    std::vector<juce::String> expected = cycle;
    expected.push_back(cycle.front());
    EXPECT_EQ(walk(true), expected) << "round once and back to the first";

    clickAt(background);
    expected.assign(cycle.rbegin(), cycle.rend());
    expected.push_back(cycle.back());
    EXPECT_EQ(walk(false), expected) << "Shift+Tab from the editor starts at the last";

    // Over the preferences page Tab goes from the header to the page, never to the body below it; of the
    // header only the main menu, which changes nothing behind the page, is a stop.
    fixture.editor().showPreferences();
    juce::Component* const page = fixture.editor().getPreferencesPage();
    clickAt(background);
    int inHeader = 0;
    int inPage = 0;
    for (size_t step = 0; step < cycle.size(); ++step)
    {
        press(juce::KeyPress::tabKey);
        juce::Component* const focused = juce::Component::getCurrentlyFocusedComponent();
        ASSERT_NE(focused, nullptr);
        if (fixture.child("header").isParentOf(focused))
        {
            EXPECT_EQ(focused->getName(), "menuButton");
            ++inHeader;
        }
        inPage += page->isParentOf(focused) ? 1 : 0;
    }
    EXPECT_EQ(inHeader + inPage, static_cast<int>(cycle.size())) << "no stop below the page";
    EXPECT_GE(inHeader, 1);
    EXPECT_GE(inPage, 1);
    page->setVisible(false);

    // While the search is open its field stands where the current preset's name stood; the results list,
    // where keys choose nothing, is no stop.
    clickOn("searchPresetButton");
    ASSERT_EQ(focusedName(), "presetSearchField");
    press(juce::KeyPress::tabKey);
    EXPECT_EQ(focusedName(), "searchPresetButton");
    press(juce::KeyPress::tabKey, juce::ModifierKeys(juce::ModifierKeys::shiftModifier));
    press(juce::KeyPress::tabKey, juce::ModifierKeys(juce::ModifierKeys::shiftModifier));
    EXPECT_EQ(focusedName(), "previousPresetButton");
}

// Escape closes the preferences page and the preset file dialogs from every stop Tab reaches while they
// are open, the header's among them, from the editor itself (where the focus stays as the preferences
// page opens) and after a click on the page's background.
TEST_F(ChoralisUIKeysOnDesktop, EscapeClosesAPageOrADialogFromEveryStop)
{
    TemporaryPresetFolders::write(fixture.processor.getUserPresetFolder().getChildFile("Mine.xml"),
                                  "<Preset/>");
    for (const PageCase& c : pageCases)
    {
        SCOPED_TRACE(c.name);
        // The preferences page leaves the focus where it was; the dialogs take it.
        const size_t tabsToFirstStop = c.page == Page::preferences ? 1 : 0;
        clickAt(background);
        ASSERT_NE(openPage(c.page), nullptr);
        for (size_t step = 0; step < tabsToFirstStop; ++step)
            press(juce::KeyPress::tabKey);
        const std::vector<juce::String> stops = tabCycle();
        EXPECT_NE(std::find(stops.begin(), stops.end(), "menuButton"), stops.end()) << "a header stop";
        closePage(c.page);

        // Each stop, reached with Tab; the focus as the page opened (the editor's, under the preferences
        // page); the focus a click on the page's background leaves.
        struct Way
        {
            juce::String name;
            std::function<void()> reach;
        };
        std::vector<Way> ways{{"as it opened", [] {}},
                              {"a click on its background", [&] { clickAt(pageBackground); }}};
        for (size_t stop = 0; stop < stops.size(); ++stop)
            ways.push_back({stops[stop], [&, stop]
                            {
                                for (size_t step = 0; step < tabsToFirstStop + stop; ++step)
                                    press(juce::KeyPress::tabKey);
                                ASSERT_EQ(focusedName(), stops[stop]);
                            }});
        for (const Way& way : ways)
        {
            SCOPED_TRACE(way.name);
            clickAt(background);
            ASSERT_NE(openPage(c.page), nullptr);
            way.reach();
            press(juce::KeyPress::escapeKey);
            dispatchPendingMessages();
            EXPECT_FALSE(isOpen(c.page)) << "closed from " << focusedName();
            closePage(c.page);
        }
    }
}

// While a page or a dialog covers the body, no header button changes the settings out of sight behind it:
// none is a stop, and neither space and Return on "<" and ">" nor a click on any of them loads a preset,
// undoes, swaps A and B or opens the preset menu or the search. Once the page has closed they work again.
TEST_F(ChoralisUIKeysOnDesktop, TheHeaderChangesNothingBehindAPageOrADialog)
{
    const char* const buttons[] = {"previousPresetButton", "nextPresetButton", "currentPresetButton",
                                   "searchPresetButton",   "undoButton",       "redoButton",
                                   "aSettingsButton",      "bSettingsButton",  "copyButton"};
    for (const PageCase& c : pageCases)
    {
        SCOPED_TRACE(c.name);
        // A step to undo and one to redo.
        fixture.editor().loadPresetRow(1);
        fixture.editor().loadPresetRow(2);
        fixture.processor.undo();
        dispatchPendingMessages();
        clickAt(background);
        ASSERT_NE(openPage(c.page), nullptr);
        const std::vector<float> values = parameters();
        const int presetIndex = fixture.processor.getCurrentPresetIndex();
        const auto expectNothingChanged = [&](const juce::String& what)
        {
            dispatchPendingMessages();
            EXPECT_EQ(parameters(), values) << what;
            EXPECT_EQ(fixture.processor.getCurrentPresetIndex(), presetIndex) << what;
            EXPECT_FALSE(juce::PopupMenu::dismissAllActiveMenus()) << what << ": no menu opened";
            EXPECT_FALSE(fixture.child<ProcessorHeaderComponent>("header").isSearching()) << what;
            EXPECT_TRUE(isOpen(c.page)) << what;
            dispatchPendingMessages();
        };

        const std::vector<juce::String> stops = tabCycle();
        for (const char* name : buttons)
            EXPECT_EQ(std::find(stops.begin(), stops.end(), name), stops.end()) << name << " is a stop";
        for (const char* name : {"previousPresetButton", "nextPresetButton"})
        {
            headerChild(name)->grabKeyboardFocus();
            type(" ");
            press(juce::KeyPress::returnKey);
            expectNothingChanged(juce::String("space and Return on ") + name);
        }
        for (const char* name : buttons)
        {
            clickOn(name);
            expectNothingChanged(juce::String("a click on ") + name);
        }
        closePage(c.page);

        const int before = fixture.processor.getCurrentPresetIndex();
        clickOn("nextPresetButton");
        EXPECT_NE(fixture.processor.getCurrentPresetIndex(), before) << "a click on \">\" loads again";
    }
}

// Tab through the preset file dialogs visits only stops that take keys (an enabled button, a text field
// that can be edited, a list with rows), and each shows that it holds the focus: its pixels change as it
// takes the focus and as it gives it up (a ring, the text field's and the list's outline). The load
// dialog's list shows it before any row is chosen; a list without rows is no stop.
TEST_F(ChoralisUIKeysOnDesktop, TabThroughTheFileDialogsVisitsOnlyStopsThatShowTheFocus)
{
    const juce::File folder = fixture.processor.getUserPresetFolder();
    struct Case
    {
        const char* name;
        Page page;
        bool withFile;
        std::vector<juce::String> cycle; // from the focus the dialog opens with
    };
    const Case cases[] = {
        {"load", Page::loadDialog, true, {"presetFileList", "cancelButton", "menuButton", "upButton"}},
        {"load-empty", Page::loadDialog, false, {"upButton", "cancelButton", "menuButton"}},
        {"save",
         Page::saveDialog,
         true,
         {"fileNameField", "cancelButton", "menuButton", "upButton", "presetFileList"}},
        {"save-empty", Page::saveDialog, false, {"fileNameField", "cancelButton", "menuButton", "upButton"}},
    };
    auto& editor = fixture.editor();
    const auto areaOf = [&](juce::Component* stop)
    { return editor.getLocalArea(stop, stop->getLocalBounds()); };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        folder.deleteRecursively();
        folder.createDirectory();
        if (c.withFile)
            TemporaryPresetFolders::write(folder.getChildFile("Mine.xml"), "<Preset/>");
        clickAt(background);
        ASSERT_NE(openPage(c.page), nullptr);

        std::vector<juce::String> visited;
        juce::Component* previous = nullptr;
        juce::Image before;
        for (size_t step = 0; step <= c.cycle.size(); ++step)
        {
            if (step > 0)
                press(juce::KeyPress::tabKey);
            juce::Component* const focused = juce::Component::getCurrentlyFocusedComponent();
            ASSERT_NE(focused, nullptr);
            const juce::String name = focusedName();
            visited.push_back(name);
            auto* const button = dynamic_cast<juce::Button*>(focused);
            auto* const field = dynamic_cast<juce::TextEditor*>(focused);
            auto* const list = dynamic_cast<juce::ListBox*>(focused);
            EXPECT_TRUE((button != nullptr && button->isEnabled()) ||
                        (field != nullptr && !field->isReadOnly()) ||
                        (list != nullptr && list->getModel()->getNumRows() > 0))
                << name << " takes no keys";

            const juce::String snapshot = c.page == Page::loadDialog && name == "presetFileList"
                                              ? juce::String("keys-file-dialog-list-focus")
                                              : "keys-file-dialog-" + juce::String(c.name) + "-" + name;
            const juce::Image image = renderSnapshot(editor, snapshot);
            if (previous != nullptr)
            {
                const auto expectChanged = [&](juce::Component* stop, const char* how)
                {
                    const juce::Rectangle<int> area = areaOf(stop);
                    EXPECT_GE(countChangedPixels(image, before, area), area.getWidth() + area.getHeight())
                        << stop->getName() << " shows nothing as it " << how;
                };
                expectChanged(focused, "takes the focus");
                expectChanged(previous, "gives the focus up");
            }
            previous = focused;
            before = image;
        }
        std::vector<juce::String> expected = c.cycle;
        expected.push_back(c.cycle.front());
        EXPECT_EQ(visited, expected);
        closePage(c.page);
    }
}

// A value box that closes with Return or Escape leaves the keyboard with the editor, at the box: the typed
// value stays (Return) or goes (Escape), and Tab and Shift+Tab go on from the box. The framework's own
// label would leave no component focused, and no key would reach the editor any more.
TEST_F(ChoralisUIKeysOnDesktop, AValueBoxClosedWithReturnOrEscapeKeepsTheKeyboardAtTheBox)
{
    const int depth = static_cast<int>(velk::audio::ChorusParameterIndex::frequencyModulationDepth);
    const juce::Point<int> depthBox =
        fixture.child("FrequencyModulationDepth").getBounds().getCentre().withY(440 - 38);
    struct Case
    {
        const char* name;
        bool byTab;
        int closingKey;
        bool backwards;
    };
    const Case cases[] = {
        {"clicked, Return, Tab", false, juce::KeyPress::returnKey, false},
        {"clicked, Escape, Shift+Tab", false, juce::KeyPress::escapeKey, true},
        {"reached with Tab, Return, Shift+Tab", true, juce::KeyPress::returnKey, true},
        {"reached with Tab, Escape, Tab", true, juce::KeyPress::escapeKey, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fixture.processor.resetParameter(depth);
        dispatchPendingMessages();
        const float before = fixture.processor.getParameterValue(depth);
        if (c.byTab)
            tabTo("box FrequencyModulationDepth", 30);
        else
            clickAt(depthBox);
        ASSERT_NE(dynamic_cast<juce::TextEditor*>(juce::Component::getCurrentlyFocusedComponent()), nullptr)
            << "the box is open for editing";
        ASSERT_EQ(focusedName(), "box FrequencyModulationDepth");

        type("25");
        press(c.closingKey);
        const bool typed = c.closingKey == juce::KeyPress::returnKey;
        EXPECT_FLOAT_EQ(fixture.processor.getParameterValue(depth), typed ? 25.0f : before);
        ASSERT_EQ(focusedName(), "box FrequencyModulationDepth");
        EXPECT_EQ(dynamic_cast<juce::TextEditor*>(juce::Component::getCurrentlyFocusedComponent()), nullptr)
            << "closed";
        // The box shows the focus with the editing outline, in the theme's amber.
        const juce::Rectangle<int> box =
            juce::Component::getCurrentlyFocusedComponent()->getBoundsInParent() +
            fixture.child("FrequencyModulationDepth").getPosition();
        const juce::Image image = renderSnapshot(fixture.editor(), "keys-value-box-kept-focus");
        EXPECT_GT(countPixels(image, box,
                              [](juce::Colour pixel) {
                                  return pixel.getRed() > 200 && pixel.getGreen() > 130 &&
                                         pixel.getBlue() < 80;
                              }),
                  2 * (box.getWidth() + box.getHeight()))
            << "the outline";

        press(juce::KeyPress::tabKey,
              c.backwards ? juce::ModifierKeys(juce::ModifierKeys::shiftModifier) : juce::ModifierKeys());
        EXPECT_EQ(focusedName(), c.backwards ? "box FrequencyModulationRate" : "box AmplitudeModulationRate");
        EXPECT_FLOAT_EQ(fixture.processor.getParameterValue(depth), typed ? 25.0f : before) << "still";
        press(juce::KeyPress::escapeKey);
    }
}

// A button the user reached with Tab shows it and takes Return and space; the focus the framework
// passes on by itself never lands on a button.
TEST_F(ChoralisUIKeysOnDesktop, KeysOnAButtonReachedWithTabAndTabAfterTheFocusWasPassedOn)
{
    auto& header = fixture.child("header");
    /** Pixels of the theme's amber focus ring (and of nothing else the header draws there). */
    const auto ringPixels = [&](const juce::String& name, const juce::String& snapshot)
    {
        const juce::Image image = renderSnapshot(header, snapshot);
        return countPixels(image, headerChild(name)->getBounds(),
                           [](juce::Colour c)
                           { return c.getRed() > 160 && c.getGreen() > 100 && c.getBlue() < 90; });
    };

    struct Case
    {
        const char* name;
        std::function<void()> steps;
    };
    const Case cases[] = {
        {"Tab from the background reaches the first header button, with its focus ring",
         [&]
         {
             clickAt(background);
             const int before = ringPixels("previousPresetButton", "keys-header-before-tab");
             press(juce::KeyPress::tabKey);
             EXPECT_EQ(focusedName(), "previousPresetButton");
             EXPECT_GT(ringPixels("previousPresetButton", "keys-header-tab-focus-ring"), before + 30);
         }},
        {"Return on the current-preset button reached with Tab opens the preset menu",
         [&]
         {
             tabTo("currentPresetButton", 12);
             ASSERT_FALSE(juce::PopupMenu::dismissAllActiveMenus());
             press(juce::KeyPress::returnKey);
             EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus()) << "a menu was open";
             dispatchPendingMessages();
             EXPECT_EQ(focusedName(), "currentPresetButton") << "back where it was";
         }},
        {"space and Return on the next-preset button reached with Tab load the next presets",
         [&]
         {
             tabTo("nextPresetButton", 12);
             const int index = fixture.processor.getCurrentPresetIndex();
             type(" ");
             EXPECT_EQ(fixture.processor.getCurrentPresetIndex(), index + 1);
             press(juce::KeyPress::returnKey);
             EXPECT_EQ(fixture.processor.getCurrentPresetIndex(), index + 2);
             EXPECT_EQ(focusedName(), "nextPresetButton");
         }},
        {"Tab after the search closes with a choice starts from the editor",
         [&]
         {
             chooseLushPadInTheSearch();
             EXPECT_EQ(focusedName(), "editor");
             press(juce::KeyPress::tabKey);
             EXPECT_EQ(focusedName(), "previousPresetButton");
         }},
        {"Tab after the magnifier closes the search starts from the editor",
         [&]
         {
             clickOn("searchPresetButton");
             ASSERT_EQ(focusedName(), "presetSearchField");
             clickOn("searchPresetButton");
             EXPECT_EQ(focusedName(), "editor");
             press(juce::KeyPress::tabKey);
             EXPECT_EQ(focusedName(), "previousPresetButton");
         }},
        {"a click on the display takes the focus from a button reached with Tab to the editor",
         [&]
         {
             tabTo("searchPresetButton", 12);
             clickAt(fixture.child("equalizerEditor").getBounds().getTopLeft() + juce::Point<int>(12, 12));
             EXPECT_EQ(focusedName(), "editor");
         }},
        {"a click on another button leaves the focus on the button reached with Tab",
         [&]
         {
             tabTo("redoButton", 12);
             clickOn("EqualizerEnabled");
             EXPECT_EQ(focusedName(), "redoButton");
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.steps();
    }
}

// After a click on the display the editor holds the focus in a window that keeps the input focus, so
// modifier keys still reach the display under the mouse (here its Alt readout).
TEST_F(ChoralisUIKeysOnDesktop, TheDisplayStillHearsAltAfterAClickOnIt)
{
    auto& display = dynamic_cast<EqualizerCurveEditor&>(fixture.child("equalizerEditor"));
    display.setReadoutEnabled(true);
    clickAt(display.getBounds().getCentre() + juce::Point<int>(0, 20));
    EXPECT_TRUE(window->getPeer()->isFocused());
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), &fixture.editor());
    ASSERT_TRUE(display.getReadout().isEmpty());
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::altModifier);
    window->getPeer()->handleModifierKeysChange();
    dispatchPendingMessages();
    EXPECT_TRUE(display.getReadout().isNotEmpty()) << "the Alt readout";
    juce::ModifierKeys::currentModifiers = {};
    window->getPeer()->handleModifierKeysChange();
    dispatchPendingMessages();
}

} // namespace
