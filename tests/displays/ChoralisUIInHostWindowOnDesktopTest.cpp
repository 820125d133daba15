// The product editor's keyboard focus inside a host's window, on a virtual display (these run under
// xvfb-run). The editor's window is the child of a window of another client, as a host embeds it, and
// each click first gives the host's window the input focus, as the window manager does: the editor's
// window loses the input focus and gets it back around the click, and the framework then gives the
// keyboard focus to the component that held it before. Real X focus events, handled as the framework
// handles them from the display; clicks and keys go through the window's peer.

#include "editor/ProcessorHeaderComponent.h"

#include "support/ChoralisEditorFixture.h"
#include "support/DesktopWindows.h"
#include "support/ForeignHostWindow.h"
#include "support/MappingWindowManager.h"
#include "support/MessageDispatch.h"
#include "support/PeerInput.h"
#include "support/PendingWindowEvents.h"
#include "support/ScreenWindows.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{

using velk::audio::ChorusParameterIndex;

/** Runs the messages that come in for a while, as a host's event loop does, without bringing out the
    display's events the framework has read into its queue. */
void runMessagesFor(int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
    {
        dispatchPendingMessages();
        juce::Thread::sleep(10);
    }
}

/** The menu windows on the desktop that are visible. */
std::vector<juce::Component*> visibleMenuWindows()
{
    std::vector<juce::Component*> windows;
    for (int index = 0; index < juce::Desktop::getInstance().getNumComponents(); ++index)
        if (juce::Component* window = juce::Desktop::getInstance().getComponent(index);
            window->getName() == "menu" && window->isVisible())
            windows.push_back(window);
    return windows;
}

/** The component of an item of the open menu's window, found by its place in the menu. */
juce::Component* menuItemComponent(juce::Component& window, const juce::PopupMenu& menu, int itemId)
{
    int index = 0;
    for (juce::PopupMenu::MenuItemIterator item(menu); item.next(); ++index)
        if (item.getItem().itemID == itemId)
            return index < window.getNumChildComponents() ? window.getChildComponent(index) : nullptr;
    return nullptr;
}

class ChoralisUIInHostWindowOnDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        fixture.installFactoryPresets();
        host = std::make_unique<ForeignHostWindow>(fixture.editor(), 720, 440);
        fixture.editor().grabKeyboardFocus();
        handlePendingWindowEvents(host->getWindow());
        ASSERT_EQ(host->inputFocus(), ForeignHostWindow::Focus::embedded);
        input = std::make_unique<PeerInput>(host->getWindow());
    }

    void TearDown() override
    {
        input.reset();
        host.reset();
        dispatchPendingMessages();
    }

    /** A click as the host's window manager delivers it: the host's window takes the input focus
        first, then the click reaches the editor's window. */
    void clickInHost(juce::Point<int> position)
    {
        host->takeInputFocus();
        input->clickAt(position);
        handlePendingWindowEvents(host->getWindow());
    }

    void clickInHost(const juce::String& name) { clickInHost(fixture.centreOf(name)); }

    void press(int keyCode, juce::ModifierKeys modifiers = {})
    {
        input->press(keyCode, modifiers);
        handlePendingWindowEvents(host->getWindow());
    }

    void tabTo(const juce::String& name)
    {
        clickInHost(background);
        for (int step = 0; step < 30 && fixture.focusedName() != name; ++step)
            press(juce::KeyPress::tabKey);
        ASSERT_EQ(fixture.focusedName(), name);
    }

    ProcessorHeaderComponent& header() const { return fixture.child<ProcessorHeaderComponent>("header"); }

    /** Opens the about box as the main menu does; its window. */
    juce::Component* openAboutBox() const
    {
        header().mainMenuItemChosen(ProcessorHeaderComponent::aboutItem);
        return header().getAboutWindow();
    }

    /** Opens the help, which is not installed: the alert that says so. */
    juce::Component* openHelpAlert() const
    {
        header().showHelp();
        return header().getLaunchAlert();
    }

    /** A window of the editor's own and how to open it. */
    struct OwnWindow
    {
        const char* name;
        juce::Component* (ChoralisUIInHostWindowOnDesktop::*open)() const;
    };

    /** The about box and the help's alert. */
    static constexpr OwnWindow aboutBoxAndAlert[] = {
        {"the about box", &ChoralisUIInHostWindowOnDesktop::openAboutBox},
        {"the help's alert", &ChoralisUIInHostWindowOnDesktop::openHelpAlert},
    };

    /** A point of the editor's background, which takes no focus of its own. */
    const juce::Point<int> background{428, 340};

    ChoralisEditorFixture fixture;
    std::unique_ptr<ForeignHostWindow> host;
    std::unique_ptr<PeerInput> input;
};

// A click on a part that takes no keyboard focus ends the focus Tab gave a button: space and Return then
// press nothing. In the host the framework gave the focus back to the button when the editor's window got
// the input focus back after the click.
TEST_F(ChoralisUIInHostWindowOnDesktop, AClickOnAPartThatTakesNoFocusEndsAFocusTabGave)
{
    struct Case
    {
        const char* name;
        std::function<juce::Point<int>()> where;
    };
    const Case cases[] = {
        {"the background", [&] { return background; }},
        {"the equaliser display", [&]
         { return fixture.child("equalizerEditor").getBounds().getTopLeft() + juce::Point<int>(60, 12); }},
        {"the level meter", [&] { return fixture.centreOf("levelMeter"); }},
        {"the gain axis", [&] { return fixture.centreOf("gainAxis"); }},
        {"a knob", [&] { return fixture.centreOf("VoiceCount") - juce::Point<int>(0, 10); }},
        {"a fader", [&] { return fixture.centreOf("DryLevel"); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        tabTo("nextPresetButton");
        clickInHost(c.where());
        EXPECT_EQ(fixture.focusedName(), "editor");
        EXPECT_EQ(host->inputFocus(), ForeignHostWindow::Focus::embedded);

        const int preset = fixture.processor.getCurrentPresetIndex();
        input->type(" ");
        press(juce::KeyPress::returnKey);
        EXPECT_EQ(fixture.processor.getCurrentPresetIndex(), preset) << "space and Return pressed nothing";
    }

    // A click on another button leaves the focus where Tab put it.
    tabTo("redoButton");
    clickInHost("EqualizerEnabled");
    EXPECT_EQ(fixture.focusedName(), "redoButton");
}

// A value typed into a box after Tab had reached a button stays, the keys stay with the editor after the
// Return, and no later click gives the focus back to that button.
TEST_F(ChoralisUIInHostWindowOnDesktop, AValueTypedAfterTabReachedAButtonLeavesTheKeysWithTheEditor)
{
    const int depth = static_cast<int>(ChorusParameterIndex::frequencyModulationDepth);
    tabTo("previousPresetButton");
    clickInHost(fixture.child("FrequencyModulationDepth").getBounds().getCentre().withY(440 - 38));
    ASSERT_EQ(fixture.focusedName(), "box FrequencyModulationDepth");
    input->type("25");
    press(juce::KeyPress::returnKey);
    EXPECT_FLOAT_EQ(fixture.processor.getParameterValue(depth), 25.0f);
    EXPECT_EQ(fixture.focusedName(), "box FrequencyModulationDepth");

    press(juce::KeyPress::tabKey);
    EXPECT_EQ(fixture.focusedName(), "box AmplitudeModulationRate") << "Tab goes on from the box";
    press(juce::KeyPress::escapeKey);

    clickInHost(background);
    EXPECT_EQ(fixture.focusedName(), "editor");
    const int preset = fixture.processor.getCurrentPresetIndex();
    input->type(" ");
    EXPECT_EQ(fixture.processor.getCurrentPresetIndex(), preset) << "space loaded no preset";
    EXPECT_FLOAT_EQ(fixture.processor.getParameterValue(depth), 25.0f) << "the typed value stays";
}

// A window the editor opens over a button reached with Tab gives the keys back when it closes: the
// editor's window has the input focus again and the button the keyboard focus. Without that the input
// focus went where the window system put it (here the root window, in a desktop the host's window).
TEST_F(ChoralisUIInHostWindowOnDesktop, AWindowTheEditorOpenedGivesTheKeysBackWhenItCloses)
{
    const auto pressIn = [](juce::Component* window, int keyCode)
    {
        ASSERT_NE(window, nullptr);
        window->getPeer()->handleKeyPress(juce::KeyPress(keyCode));
    };
    struct Case
    {
        const char* name;
        std::function<juce::Component*()> open;
        std::function<void(juce::Component*)> close;
    };
    const Case cases[] = {
        {"the help's alert, Return", [&] { return openHelpAlert(); },
         [&](juce::Component* alert) { pressIn(alert, juce::KeyPress::returnKey); }},
        {"the preset alert, Escape",
         [&]
         {
             fixture.editor().importPreset("/nonexistent/Choralis preset.xml");
             return fixture.editor().getPresetAlert();
         },
         [&](juce::Component* alert) { pressIn(alert, juce::KeyPress::escapeKey); }},
        {"the about box, Escape", [&] { return openAboutBox(); },
         [&](juce::Component* box) { pressIn(box, juce::KeyPress::escapeKey); }},
        {"the about box, Return", [&] { return openAboutBox(); },
         [&](juce::Component* box) { pressIn(box, juce::KeyPress::returnKey); }},
        {"the about box, its close button", [&] { return openAboutBox(); },
         [&](juce::Component* box) { dynamic_cast<juce::DialogWindow&>(*box).userTriedToCloseWindow(); }},
        {"the about box, OK", [&] { return openAboutBox(); },
         [&](juce::Component* box)
         {
             juce::Component* const dialog = dynamic_cast<juce::DialogWindow&>(*box).getContentComponent();
             for (juce::Component* child : dialog->getChildren())
                 if (child->getName() == "okButton")
                     dynamic_cast<juce::Button&>(*child).triggerClick();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        tabTo("menuButton");
        juce::Component* const window = c.open();
        dispatchPendingMessages();
        ASSERT_NE(window, nullptr);
        handlePendingWindowEvents(*window);
        ASSERT_TRUE(window->getPeer()->isFocused()) << "the window took the keys";

        c.close(window);
        dispatchPendingMessages();
        handlePendingWindowEvents(host->getWindow());
        EXPECT_EQ(header().getLaunchAlert(), nullptr);
        EXPECT_EQ(fixture.editor().getPresetAlert(), nullptr);
        EXPECT_EQ(header().getAboutWindow(), nullptr);
        EXPECT_EQ(host->inputFocus(), ForeignHostWindow::Focus::embedded);
        EXPECT_EQ(fixture.focusedName(), "menuButton");
    }
}

// The preset file dialog, which opens inside the editor, takes the keys while it is open and gives the
// focus back when it closes: saving types a name, opening chooses a listed file with the arrow keys, and
// Escape cancels either.
TEST_F(ChoralisUIInHostWindowOnDesktop, ThePresetFileDialogTakesTheKeysAndGivesTheFocusBackWhenItCloses)
{
    TemporaryPresetFolders::write(fixture.processor.getUserPresetFolder().getChildFile("Mine.xml"),
                                  "<Preset/>");
    struct Case
    {
        const char* name;
        int item;
        const char* focused;
        std::function<void()> chooseName;
        const char* chosenName;
    };
    const Case cases[] = {
        {"save", velk::audio::ProcessorUI::exportPresetItem, "fileNameField", [&] { input->type("Ours"); },
         "Ours"},
        {"open", velk::audio::ProcessorUI::importPresetItem, "presetFileList",
         [&] { press(juce::KeyPress::downKey); }, "Mine.xml"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        tabTo("currentPresetButton");
        fixture.editor().presetMenuItemChosen(c.item);
        dispatchPendingMessages();
        PresetFileDialog* const dialog = fixture.editor().getPresetFileDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(fixture.focusedName(), juce::String(c.focused));

        c.chooseName();
        EXPECT_EQ(dialog->getNameField().getText(), juce::String(c.chosenName));
        press(juce::KeyPress::escapeKey);
        dispatchPendingMessages();
        handlePendingWindowEvents(host->getWindow());
        EXPECT_EQ(fixture.editor().getPresetFileDialog(), nullptr);
        EXPECT_EQ(fixture.focusedName(), "currentPresetButton");
    }
}

// A window manager that maps a window without focusing it (openbox, for a window a key opened) leaves the
// framework's request for the input focus unanswered: the window would not take Return and Escape. The
// about box and the alerts take the input focus once they are mapped.
TEST_F(ChoralisUIInHostWindowOnDesktop, AWindowOpenedByAKeyTakesTheInputFocusOnceItIsMapped)
{
    MappingWindowManager windowManager;
    for (const OwnWindow& own : aboutBoxAndAlert)
    {
        SCOPED_TRACE(own.name);
        tabTo("menuButton");
        juce::Component* const window = (this->*own.open)();
        ASSERT_NE(window, nullptr);
        dispatchPendingMessages();
        EXPECT_FALSE(window->getPeer()->isFocused()) << "not mapped yet";
        EXPECT_GE(windowManager.mapWaitingWindows(), 1);
        handlePendingWindowEvents(*window);
        EXPECT_TRUE(window->getPeer()->isFocused());

        window->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
        dispatchPendingMessages();
        handlePendingWindowEvents(host->getWindow());
        EXPECT_EQ(header().getAboutWindow(), nullptr);
        EXPECT_EQ(header().getLaunchAlert(), nullptr);
        EXPECT_EQ(host->inputFocus(), ForeignHostWindow::Focus::embedded);
        EXPECT_EQ(fixture.focusedName(), "menuButton");
    }
}

// A window manager that gives the input focus to another window just after it mapped one of the editor's
// (openbox now and then focuses the host's main window after mapping the about box chosen with the mouse)
// does not keep it there for long: the editor's window takes the input focus back.
TEST_F(ChoralisUIInHostWindowOnDesktop, AWindowTakesTheInputFocusBackWhenAnotherTakesItJustAfterTheMapping)
{
    MappingWindowManager windowManager;
    for (const OwnWindow& own : aboutBoxAndAlert)
    {
        SCOPED_TRACE(own.name);
        tabTo("menuButton");
        juce::Component* const window = (this->*own.open)();
        ASSERT_NE(window, nullptr);
        dispatchPendingMessages();
        EXPECT_GE(windowManager.mapWaitingWindows(), 1);
        handlePendingWindowEvents(*window);
        ASSERT_TRUE(window->getPeer()->isFocused());

        host->takeInputFocus();
        ASSERT_EQ(host->inputFocus(), ForeignHostWindow::Focus::host);
        runMessagesFor(200);
        EXPECT_TRUE(window->getPeer()->isFocused()) << "taken back";

        window->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
        dispatchPendingMessages();
        handlePendingWindowEvents(host->getWindow());
        EXPECT_EQ(header().getAboutWindow(), nullptr);
        EXPECT_EQ(header().getLaunchAlert(), nullptr);
        EXPECT_EQ(host->inputFocus(), ForeignHostWindow::Focus::embedded);
    }
}

// When the host closes the editor, every window the editor opened leaves the screen at once, also where
// the host serves none of the plug-in's messages afterwards (it stops serving them once its last editor
// has closed) and where the editor, taken out of its window, is deleted only later; no component stays
// modal. The editor opened next then takes the keys as a fresh one does, and one Return opens one menu.
TEST_F(ChoralisUIInHostWindowOnDesktop, AClosedEditorLeavesNoWindowAndTheNextOneTakesTheKeys)
{
    const auto openMenuAlertsAboutBoxAndFileDialog = [&]
    {
        tabTo("currentPresetButton");
        press(juce::KeyPress::returnKey);
        ASSERT_EQ(visibleMenuWindows().size(), 1u);
        fixture.editor().presetMenuItemChosen(velk::audio::ProcessorUI::exportPresetItem);
        ASSERT_NE(fixture.editor().getPresetFileDialog(), nullptr);
        fixture.editor().importPreset("/nonexistent/Choralis preset.xml");
        ASSERT_NE(fixture.editor().getPresetAlert(), nullptr);
        ASSERT_NE(openHelpAlert(), nullptr);
        ASSERT_NE(openAboutBox(), nullptr);
        handlePendingWindowEvents(host->getWindow());
    };
    struct Case
    {
        const char* name;
        std::function<void()> open;
        bool deletedLater;
    };
    const Case cases[] = {
        {"a menu opened by key, alerts, the about box and a file dialog", openMenuAlertsAboutBoxAndFileDialog,
         false},
        {"the same, the editor deleted later", openMenuAlertsAboutBoxAndFileDialog, true},
        {"Return on the menu button, its click still to come, the editor deleted later",
         [&]
         {
             tabTo("menuButton");
             host->getWindow().getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
         },
         true},
        {"a value box being edited",
         [&]
         {
             clickInHost(fixture.child("FrequencyModulationDepth").getBounds().getCentre().withY(440 - 38));
             ASSERT_EQ(fixture.focusedName(), "box FrequencyModulationDepth");
             input->type("3");
         },
         false},
    };
    const int windowsWithHost = ScreenWindows::countViewableTopLevelWindows();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.open();

        // As a host closes the editor: the framework dismisses the menus, the plug-in's window closes
        // the editor's windows and takes the editor out, and the host's window goes. No message runs
        // afterwards.
        juce::PopupMenu::dismissAllActiveMenus();
        fixture.editor().closeWindows();
        input.reset();
        host.reset();
        std::unique_ptr<velk::audio::ChoralisUI> closed = fixture.takeEditor();
        if (!c.deletedLater)
            closed.reset();
        EXPECT_EQ(ScreenWindows::countViewableTopLevelWindows(), windowsWithHost - 1)
            << "only the host's window is gone";
        EXPECT_EQ(juce::Component::getNumCurrentlyModalComponents(), 0);

        // The next editor, once the host serves the plug-in's messages again.
        fixture.open();
        host = std::make_unique<ForeignHostWindow>(fixture.editor(), 720, 440);
        input = std::make_unique<PeerInput>(host->getWindow());
        fixture.editor().grabKeyboardFocus();
        handlePendingWindowEvents(host->getWindow());
        closed.reset();
        dispatchPendingMessages();
        EXPECT_EQ(juce::Component::getNumCurrentlyModalComponents(), 0);
        EXPECT_TRUE(visibleMenuWindows().empty());

        tabTo("menuButton");
        press(juce::KeyPress::returnKey);
        EXPECT_EQ(visibleMenuWindows().size(), 1u) << "one Return, one menu";
        EXPECT_EQ(juce::Component::getNumCurrentlyModalComponents(), 1);
        press(juce::KeyPress::escapeKey);
        handlePendingWindowEvents(host->getWindow());
        EXPECT_TRUE(visibleMenuWindows().empty());
        EXPECT_EQ(juce::Component::getNumCurrentlyModalComponents(), 0);
        EXPECT_EQ(fixture.focusedName(), "menuButton");
        EXPECT_EQ(host->inputFocus(), ForeignHostWindow::Focus::embedded);
    }
}

// A menu item chosen with the mouse leaves the keys with the editor: the press gave the menu's window
// the input focus, and when that window went the window manager gave it to the host's window. The about
// box chosen so takes the input focus once it is mapped.
TEST_F(ChoralisUIInHostWindowOnDesktop, AMenuItemChosenWithTheMouseLeavesTheKeysWithTheEditor)
{
    MappingWindowManager windowManager;
    windowManager.focusWhenTheFocusIsLost(host->getWindowId());
    const auto languageList = [&]() -> juce::ComboBox&
    {
        juce::ComboBox* list = nullptr;
        std::function<void(juce::Component&)> find = [&](juce::Component& parent)
        {
            for (juce::Component* child : parent.getChildren())
            {
                if (auto* box = dynamic_cast<juce::ComboBox*>(child); box != nullptr && list == nullptr)
                    list = box;
                find(*child);
            }
        };
        find(*fixture.editor().getPreferencesPage());
        return *list;
    };
    const auto itemNamed = [](const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator entry(menu); entry.next();)
            if (entry.getItem().text == text)
                return entry.getItem().itemID;
        return 0;
    };
    const auto header = [&](const char* name) -> juce::Component& { return *fixture.headerChild(name); };
    struct Case
    {
        const char* name;
        std::function<juce::Component&()> opener;
        std::function<const juce::PopupMenu&()> menu;
        std::function<int()> item;
    };
    const auto presetMenu = [&]() -> const juce::PopupMenu& { return fixture.editor().getPresetMenu(); };
    const auto mainMenu = [&]() -> const juce::PopupMenu& { return this->header().getMainMenu(); };
    const Case cases[] = {
        {"Copy to clipboard", [&]() -> juce::Component& { return header("currentPresetButton"); }, presetMenu,
         [] { return velk::audio::ProcessorUI::copyPresetItem; }},
        {"Reset, a preset", [&]() -> juce::Component& { return header("currentPresetButton"); }, presetMenu,
         [&] { return itemNamed(presetMenu(), "Reset"); }},
        {"Show Preferences...", [&]() -> juce::Component& { return header("menuButton"); }, mainMenu,
         [] { return ProcessorHeaderComponent::preferencesItem; }},
        {"the language in force, on the preferences page", languageList,
         [&]() -> const juce::PopupMenu& { return *languageList().getRootMenu(); },
         [&] { return languageList().getSelectedId(); }},
        {"About...", [&]() -> juce::Component& { return header("menuButton"); }, mainMenu,
         [] { return ProcessorHeaderComponent::aboutItem; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::Component& opener = c.opener();
        // A click on a header button leaves the focus where it was, one on the page's list gives it the
        // focus.
        if (dynamic_cast<juce::Button*>(&opener) != nullptr)
            clickInHost(background);
        clickInHost(fixture.editor().getLocalArea(&opener, opener.getLocalBounds()).getCentre());
        juce::Component* const focusBefore = juce::Component::getCurrentlyFocusedComponent();
        ASSERT_NE(focusBefore, nullptr);
        const std::vector<juce::Component*> menus = visibleMenuWindows();
        ASSERT_EQ(menus.size(), 1u);
        juce::Component& window = *menus.front();
        const int item = c.item();
        juce::Component* const itemComponent = menuItemComponent(window, c.menu(), item);
        ASSERT_NE(itemComponent, nullptr);
        // The menu takes a release as a choice only a while after it opened. The press gives the menu's
        // window the input focus (the framework focuses each window it reads a press for), and the
        // editor's window hears of its loss before the release comes.
        runMessagesFor(300);
        window.getPeer()->toFront(true);
        handlePendingWindowEvents(host->getWindow());
        ASSERT_NE(host->inputFocus(), ForeignHostWindow::Focus::embedded);
        PeerInput(window).clickAt(itemComponent->getBounds().getCentre());
        dispatchPendingMessages();
        runMessagesFor(100);
        handlePendingWindowEvents(host->getWindow());
        EXPECT_TRUE(visibleMenuWindows().empty()) << "chosen";

        if (item == ProcessorHeaderComponent::aboutItem)
        {
            juce::Component* const box = this->header().getAboutWindow();
            ASSERT_NE(box, nullptr);
            EXPECT_GE(windowManager.mapWaitingWindows(), 1);
            handlePendingWindowEvents(*box);
            runMessagesFor(100);
            EXPECT_TRUE(box->getPeer()->isFocused()) << "the about box has the input focus";
            box->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
            dispatchPendingMessages();
            runMessagesFor(100);
            handlePendingWindowEvents(host->getWindow());
        }
        EXPECT_EQ(host->inputFocus(), ForeignHostWindow::Focus::embedded);
        EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), focusBefore);
    }
}

} // namespace
