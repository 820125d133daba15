// The about box and the help's alerts are real windows: these run under xvfb-run.

#include "editor/AboutDialog.h"
#include "editor/DarkTheme.h"
#include "plugin/settings/DesktopLauncher.h"

#include "support/ComponentSnapshot.h"
#include "support/DesktopWindows.h"
#include "support/HeaderTestUI.h"
#include "support/MessageDispatch.h"
#include "support/PixelProbes.h"
#include "support/RecordingLauncher.h"
#include "support/ScopedDefaultLookAndFeel.h"
#include "support/ScopedEnvironment.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{

// Counts the modal components of the whole process, not those of one editor, so a box left over
// from an earlier step shows up here too.
int modalCount()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}

/** The about box's labels' texts, in the order the dialog added them. */
juce::StringArray labelTexts(juce::Component& dialog)
{
    juce::StringArray texts;
    for (auto* child : dialog.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            texts.add(label->getText());
    return texts;
}

// Looks at direct children only and stops at the first with this name. The result is null both
// when no child has the name and when that child is not a button.
juce::Button* childButton(juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            return dynamic_cast<juce::Button*>(child);
    return nullptr;
}

// The member order matters. The default look refers to the theme and so comes after it, and the
// folders come before the product so that they exist for as long as the product does.
class MainMenuOnDesktop : public ::testing::Test
{
protected:
    void SetUp() override { SKIP_WITHOUT_DISPLAY(); }
    // Runs what is still queued while the fixture's members are alive, so that no message of this
    // test is delivered during the next one.
    void TearDown() override { dispatchPendingMessages(); }

    /** An editor in a window of its own, as a host shows it. */
    std::unique_ptr<HeaderTestUI> openEditor() { return HeaderTestUI::openInWindow(product); }

    DarkTheme theme;
    const ScopedDefaultLookAndFeel defaultLook{theme};
    const TemporaryPresetFolders folders;
    PresetTestProduct product;
};

TEST_F(MainMenuOnDesktop, TheAboutBoxShowsItsTextsAndClosesOnOkEscapeOrItsCloseButton)
{
    const auto editor = openEditor();
    product.editAfterAnUndoStepOfDefaults({-12.0f, 2.0f, 0.0f, 0.0f, 3.0f, 55.0f}, "Edited");
    const auto values = product.values();
    // Counted with the editor already open, so the editor's own window is included and each closed
    // box must bring the count back to this number.
    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();

    // Three ways to close the same box. Each gets the open window and only starts the closing; the
    // loop then dispatches messages and checks the result once for all of them.
    const std::pair<const char*, std::function<void(juce::DialogWindow&)>> closers[] = {
        {"OK",
         [](juce::DialogWindow& window)
         {
             juce::Button* ok = childButton(*window.getContentComponent(), "okButton");
             // A fatal assertion leaves only this lambda, not the test, so the loop still goes on
             // to its own checks.
             ASSERT_NE(ok, nullptr);
             // triggerClick only posts the click. The box closes when the loop dispatches messages
             // afterwards.
             ok->triggerClick();
         }},
        {"Escape",
         [](juce::DialogWindow& window)
         {
             ASSERT_NE(window.getPeer(), nullptr);
             // The key goes in at the window's peer, where the window system delivers real keys,
             // so the routing to the dialog is tested as well.
             EXPECT_TRUE(window.getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey)));
         }},
        {"close button", [](juce::DialogWindow& window) { window.userTriedToCloseWindow(); }},
    };
    for (const auto& [name, close] : closers)
    {
        SCOPED_TRACE(name);
        editor->header.mainMenuItemChosen(ProcessorHeaderComponent::aboutItem);
        juce::DialogWindow* window = editor->header.getAboutWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->getName(), "About Test:Product");
        EXPECT_TRUE(window->isShowing());
        EXPECT_TRUE(window->isCurrentlyModal());
        EXPECT_TRUE(window->isAlwaysOnTop());
        EXPECT_TRUE(window->isUsingNativeTitleBar());
        EXPECT_FALSE(window->isResizable());
        EXPECT_EQ(window->getBackgroundColour(), juce::Colours::white);
        // The allowance of 2 pixels covers the rounding when odd sizes are halved to whole
        // coordinates.
        EXPECT_LE(
            window->getScreenBounds().getCentre().getDistanceFrom(editor->getScreenBounds().getCentre()), 2)
            << "centred over the editor";

        auto* dialog = dynamic_cast<AboutDialog*>(window->getContentComponent());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getLocalBounds(), juce::Rectangle<int>(0, 0, 400, 240));
        // The texts are compared by index, so adding a label to the dialog or reordering its
        // labels changes what the checks below must expect.
        const juce::StringArray texts = labelTexts(*dialog);
        ASSERT_EQ(texts.size(), 4);
        EXPECT_EQ(texts[0], "Version 1.3.1");
        // The expected year comes from the date on which this test was compiled, so no year has to
        // be kept up to date here.
        EXPECT_TRUE(texts[1].contains(AboutDialog::yearOfBuildDate(__DATE__) + " Velk Digital"));
        EXPECT_EQ(texts[2], "Velk Digital");
        EXPECT_EQ(texts[3], "Test:Product");
        const auto image = renderSnapshot(*window, "about-box-window");
        EXPECT_TRUE(pixelNear(image, 4, 4, juce::Colours::white, 0));
        // The area holds 90 × 20 = 1800 pixels, so more than a third of it must be close to this
        // colour. The wide tolerance of 60 leaves room for shading and smoothed edges.
        EXPECT_GT(countPixelsNear(image, {290, 202, 90, 20}, juce::Colour(0xffffda73), 60), 600);

        // The window may be deleted from here on, so the raw pointer must not be used again; the
        // checks below ask the header instead.
        close(*window);
        dispatchPendingMessages();
        EXPECT_EQ(editor->header.getAboutWindow(), nullptr) << "closed and let go";
        EXPECT_EQ(modalCount(), 0);
        EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), windowsBefore);
        EXPECT_EQ(product.values(), values) << "nothing else changes";
        EXPECT_EQ(product.getCurrentPresetName(), "Edited");
    }

    // A second request replaces a box still open.
    editor->header.showAboutBox();
    // A safe pointer turns null when its component is deleted, which is how the test sees that the
    // first box is really gone and not merely hidden.
    juce::Component::SafePointer<juce::Component> first(editor->header.getAboutWindow());
    editor->header.showAboutBox();
    dispatchPendingMessages();
    EXPECT_EQ(first, nullptr);
    ASSERT_NE(editor->header.getAboutWindow(), nullptr);
    EXPECT_EQ(modalCount(), 1);
    editor->header.getAboutWindow()->userTriedToCloseWindow();
    dispatchPendingMessages();
    EXPECT_EQ(editor->header.getAboutWindow(), nullptr);
}

TEST_F(MainMenuOnDesktop, AnAboutBoxOrHelpAlertStillOpenClosesWithTheEditor)
{
    // Counted before an editor exists, unlike in the test above, so both the editor's window and
    // the box it opened must be gone at the end of each round.
    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();
    const std::pair<const char*, std::function<juce::Component*(HeaderTestUI&)>> openers[] = {
        {"about box",
         [](HeaderTestUI& editor)
         {
             editor.header.showAboutBox();
             return editor.header.getAboutWindow();
         }},
        {"help alert",
         [](HeaderTestUI& editor)
         {
             editor.header.showHelp(); // no help installed
             return editor.header.getLaunchAlert();
         }},
    };
    for (const auto& [name, open] : openers)
    {
        SCOPED_TRACE(name);
        auto editor = openEditor();
        // The editor's end deletes this window, so a raw pointer would be left dangling; the safe
        // pointer can still be compared afterwards.
        juce::Component::SafePointer<juce::Component> window(open(*editor));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(modalCount(), 1);

        editor.reset();
        // Checked before messages are dispatched: the window has to go together with the editor,
        // not some time later from the message queue.
        EXPECT_EQ(window, nullptr);
        dispatchPendingMessages(); // the modal callback runs for a header that is gone
        EXPECT_EQ(modalCount(), 0);
        EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), windowsBefore);
    }
}

TEST_F(MainMenuOnDesktop, HelpThatCannotBeOpenedIsReportedAndNothingElseStarts)
{
    const auto editor = openEditor();
    struct Case
    {
        const char* name;
        bool installed;
        bool starts;
        // How often the starter is called. It is 0 without an installed help file, because the
        // header then raises the alert without trying to start a program.
        size_t startsTried;
    };
    // The order counts: the help file written in the second round stays in the folder for the
    // third, so the round without help must come first.
    const Case cases[] = {
        {"no help installed", false, true, 0},
        {"no program to open it", true, false, 1},
        {"opened", true, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.installed)
            TemporaryPresetFolders::write(folders.root.getChildFile("installed/Help/TestProduct_en.html"),
                                          "<html/>");
        std::vector<juce::StringArray> started;
        // Stands in for starting a program: it notes the arguments and returns whether the start
        // succeeded. The callback for the program's end is ignored, so only failures at the start
        // can raise an alert in this test.
        velk::DesktopLauncher::setStarterForTesting(
            [&started, c](const juce::StringArray& arguments, const velk::DesktopLauncher::Finished&)
            {
                started.push_back(arguments);
                return c.starts;
            });
        editor->header.mainMenuItemChosen(ProcessorHeaderComponent::helpItem);
        // The starter holds a reference to this round's list, so it is taken out before the list
        // goes out of scope.
        velk::DesktopLauncher::setStarterForTesting({});
        EXPECT_EQ(started.size(), c.startsTried);

        juce::AlertWindow* alert = editor->header.getLaunchAlert();
        // True only for the round in which the program was asked for and did start; the other two
        // rounds must have an alert.
        if (c.startsTried == 1 && c.starts)
        {
            EXPECT_EQ(alert, nullptr);
            continue;
        }
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->getName(), "Help");
        EXPECT_TRUE(alert->isCurrentlyModal());
        renderSnapshot(*alert, juce::String("help-alert-") + (c.installed ? "no-program" : "not-installed"));
        alert->exitModalState(1); // its OK button
        dispatchPendingMessages();
        EXPECT_EQ(editor->header.getLaunchAlert(), nullptr);
    }
}

// xdg-open starts but finds no program for HTML files (it then ends with status 3): the same kind of
// alert says so, from the launcher's thread through the message thread, and only while the header
// exists.
TEST_F(MainMenuOnDesktop, HelpWhoseProgramFailsIsReportedWhileTheHeaderLives)
{
    const juce::File help = TemporaryPresetFolders::write(
        folders.root.getChildFile("installed/Help/TestProduct_en.html"), "<html/>");
    // A small script that takes the place of the real xdg-open. It uses nothing but the shell's
    // own exit, so it runs although PATH names no other folder.
    const juce::File standIn = folders.root.getChildFile("bin/xdg-open");
    TemporaryPresetFolders::write(standIn, "#!/bin/sh\nexit 3\n");
    ASSERT_TRUE(standIn.setExecutePermission(true));
    {
        // PATH is replaced, not extended, so a real xdg-open on the machine cannot be found. The
        // setting lasts to the end of this block and has to be in place before the help is
        // requested.
        const ScopedEnvironment path("PATH", standIn.getParentDirectory().getFullPathName().toRawUTF8());
        const auto editor = openEditor();
        editor->header.mainMenuItemChosen(ProcessorHeaderComponent::helpItem);
        {
            const Watchdog watchdog("the help's alert", std::chrono::seconds(60));
            // The exit status arrives on another thread and is passed to the message thread, which
            // here runs only when this loop dispatches. A single dispatch could come too early,
            // hence the polling under a watchdog of 60 seconds.
            while (editor->header.getLaunchAlert() == nullptr)
            {
                dispatchPendingMessages();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        juce::AlertWindow* alert = editor->header.getLaunchAlert();
        EXPECT_TRUE(alert->isCurrentlyModal());
        EXPECT_EQ(alert->getDescription(),
                  "Help. The help could not be opened: xdg-open could not show it (exit status 3). You can "
                  "open the file yourself: " +
                      help.getFullPathName());
        renderSnapshot(*alert, "help-alert-program-failed");
        alert->exitModalState(1);
        dispatchPendingMessages();
        EXPECT_EQ(editor->header.getLaunchAlert(), nullptr);
    }

    struct Case
    {
        const char* name;
        int exitStatus;
        bool headerLives;
    };
    // The remaining outcomes need no real process: the recorded callback is called with the status
    // by hand. Status 0 brings no alert, -1 brings one, and 3 brings none because the editor is
    // already gone.
    const Case cases[] = {
        {"opened", 0, true},
        {"ended by a signal", -1, true},
        {"failed after the editor closed", 3, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Made anew in each round so that its list starts empty and index 0 is this round's
        // request. It is declared before the editor and therefore outlives it.
        RecordingLauncher launcher;
        auto editor = openEditor();
        editor->header.mainMenuItemChosen(ProcessorHeaderComponent::helpItem);
        ASSERT_EQ(launcher.finished.size(), 1u);
        ASSERT_TRUE(launcher.finished[0]);
        if (!c.headerLives)
            editor.reset();
        // Called from a second thread, as the real launcher does. Joining it first makes sure that
        // whatever it posts is already queued when messages are dispatched.
        std::thread([&] { launcher.finished[0](c.exitStatus); }).join();
        dispatchPendingMessages();
        // The round ended by a signal leaves its alert open. The editor's destruction at the end
        // of the round removes it, and the count of 0 expected in the next round relies on that.
        EXPECT_EQ(modalCount(), c.exitStatus != 0 && c.headerLives ? 1 : 0);
        if (editor != nullptr)
        {
            EXPECT_EQ(editor->header.getLaunchAlert() != nullptr, c.exitStatus != 0);
        }
    }
}

// The logo opens the maker's web site through xdg-open as well: a start that fails or a program that
// ends with another status than 0 brings the same kind of alert as for the help, while the header
// lives.
TEST_F(MainMenuOnDesktop, AWebPageTheLogoCannotOpenIsReported)
{
    const juce::String site = JucePlugin_ManufacturerWebsite;
    struct Case
    {
        const char* name;
        bool starts;
        int exitStatus;
        bool headerLives;
        const char* message; // null: no alert
    };
    // Each message stops just before the address, which the comparison below appends; the trailing
    // spaces are therefore part of the expected text.
    const Case cases[] = {
        {"no program to open it", false, 0, true,
         "The web page could not be opened: no program to open it (xdg-open) was found. Its address is "},
        {"xdg-open found no browser", true, 3, true,
         "The web page could not be opened: xdg-open could not show it (exit status 3). You can open the "
         "address yourself: "},
        {"opened", true, 0, true, nullptr},
        {"failed after the editor closed", true, 3, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<juce::StringArray> started;
        velk::DesktopLauncher::Finished finished;
        velk::DesktopLauncher::setStarterForTesting(
            [&](const juce::StringArray& arguments, velk::DesktopLauncher::Finished whenFinished)
            {
                started.push_back(arguments);
                // The callback is kept beyond the starter's return so that the test decides when
                // the program ends, and whether the editor still exists by then.
                finished = std::move(whenFinished);
                return c.starts;
            });
        auto editor = openEditor();
        editor->headerChild<juce::Button>("")->triggerClick();
        // The click is only posted, so it must be dispatched while the recording starter is still
        // in place. In the opposite order the click would not reach the recording starter.
        dispatchPendingMessages();
        velk::DesktopLauncher::setStarterForTesting({});
        // Exactly one start is expected, with the program and the address as two separate
        // arguments.
        ASSERT_EQ(started,
                  (std::vector<juce::StringArray>{juce::StringArray(juce::String("xdg-open"), site)}));
        // A program that never started cannot end, so the callback is used only after a successful
        // start.
        if (c.starts)
        {
            ASSERT_TRUE(finished);
            if (!c.headerLives)
                editor.reset();
            std::thread([&] { finished(c.exitStatus); }).join();
            dispatchPendingMessages();
        }
        EXPECT_EQ(modalCount(), c.message != nullptr ? 1 : 0);
        // Without an editor there is no header to ask for its alert; the modal count above has
        // already shown that none opened.
        if (editor == nullptr)
            continue;
        juce::AlertWindow* alert = editor->header.getLaunchAlert();
        if (c.message == nullptr)
        {
            EXPECT_EQ(alert, nullptr);
            continue;
        }
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->getName(), "Velk Digital");
        EXPECT_EQ(alert->getDescription(), "Velk Digital. " + juce::String(c.message) + site);
        renderSnapshot(*alert, juce::String("logo-alert-") + (c.starts ? "program-failed" : "no-program"));
        alert->exitModalState(1);
        dispatchPendingMessages();
        EXPECT_EQ(editor->header.getLaunchAlert(), nullptr);
    }
}

} // namespace
