#pragma once

#include "editor/IconButton.h"
#include "plugin/presets/PresetSearchResult.h"
#include "plugin/presets/ProcessorSettingsManager.h"
#include "plugin/settings/DesktopLauncher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace velk::audio
{
class BaseAudioProcessor;
class ProcessorUI;
} // namespace velk::audio

/** The bar across the top of the editor: the maker's logo, the product title and the host's track
    (drawn by the theme), the preset controls (previous, current preset, next, search), undo and
    redo, the A/B comparison with its copy button, and the main menu button. It works on the
    processor's preset manager and shows its current preset name.

    The bar is 40 pixels high with a 6-pixel shadow below it inside the component; the product
    editor places it at (0, 0, width, 48) and binds it with setEditor before it is shown. Until then
    it paints nothing and its buttons do nothing.

    The preset search swaps the current-preset button for a text field and hangs a list of the
    matching presets (a child of the header's parent) below it. The current-preset button opens the
    editor's preset menu, the menu button the main menu (shown by the editor, ProcessorUI::showMenu):
    the product's own items, help, the preferences page and the about box. The header owns the about
    box and the alerts it shows, so that they close with the editor (closeWindows).

    Threads: message thread, except presetChanged, which any thread may call (a host's program
    change or state restore): the name reaches the button on the message thread.
    @see ProcessorUI::showPresetMenu, ProcessorSettingsManager, BaseTheme::drawProcessorHeader */
class ProcessorHeaderComponent : public juce::Component,
                                 public juce::Button::Listener,
                                 public juce::TextEditor::Listener,
                                 public juce::ListBoxModel,
                                 public velk::ProcessorSettingsManager::Listener,
                                 private juce::AsyncUpdater
{
public:
    /** Hears of the header's main menu. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** A main menu item the header does not handle itself was chosen (0: dismissed). */
        virtual void menuItemSelected(int /*itemId*/) {}

        /** The about box is about to open; set handled to show one of your own instead. */
        virtual void aboutBoxRequested(bool& /*handled*/) {}
    };

    static constexpr int barHeight = 40;
    static constexpr int shadowHeight = 6;
    /** The height editors give the header. */
    static constexpr int componentHeight = 48;

    /** Main menu items. */
    static constexpr int aboutItem = 8193;
    static constexpr int helpItem = 8194;
    static constexpr int preferencesItem = 8196;

    /** A product's own main menu item. */
    struct ProductMenuItem
    {
        juce::String text;
        bool enabled = true;
        bool ticked = false;
    };

    /** The controls, 800 × 200 until the parent places the header; clicks on empty areas pass
        through to what lies below. */
    ProcessorHeaderComponent();

    /** Stops listening to the preset manager (waiting for a notification running on another
        thread), closes the search and any about box or alert still open. */
    ~ProcessorHeaderComponent() override;

    /** Binds the header to its editor and the editor's processor, which must be a preset manager
        for the preset controls to act: takes the translated processor name as title and the
        current preset name, and listens for name changes. */
    void setEditor(velk::audio::ProcessorUI& editor);

    /** While a page covers the editor below the header (the preferences page, the preset file
        dialog), the buttons that would change the settings out of sight behind it are disabled: the
        preset controls, undo and redo, A/B and its copy; an open search closes. The logo and the
        main menu stay. A button that loses the keyboard focus so gives it to the editor. */
    void setPageOpen(bool open);

    /** Shows a new current preset name; any thread (see the class comment). */
    void presetChanged(const juce::String& name) override;

    /** Positions the preset controls: from the larger of the title's width and the point that
        centres them, never over the title; the current-preset button ends where the search button
        begins. The search field and list follow the current-preset button. */
    void layoutPresetControls();

    /** Empty; nothing calls it. */
    virtual void reservedHook();

    /** Receives every main menu choice the header does not handle itself (0 when dismissed) and
        passes it to the header's listeners, the last registered first. */
    virtual void handleMenuItem(int itemId);

    /** Fills the main menu: the product's own items and a separator when there are any; help while
        it is available; the preferences item when the editor or the preset manager has preference
        rows (disabled while the preset file dialog is open, which would cover the page); a separator
        and the about item ("About <title>..."). */
    void buildMainMenu();

    /** Carries out a main menu choice. */
    void mainMenuItemChosen(int itemId);

    /** Opens the about box over the editor, unless a header listener takes the request over. The
        box is modal and always on top; OK, Escape and its close button close it, and so does the
        header's end. A second request replaces a box still open. */
    void showAboutBox();

    /** Closes the about box and the alerts the header opened (their windows leave the screen at
        once); a help or web page that fails later shows no alert while the header is not on the
        screen. The main menu is the editor's (ProcessorUI::closeWindows). */
    void closeWindows();

    /** Opens the help of the interface language (the English help when there is none) in the
        desktop's program for HTML files. When no help file is installed, no program can be started
        or the program ends with a failure (it found nothing to show the file with), an alert says
        so; the last comes on a later message, and only while the header is on the screen. */
    void showHelp();

    /** The help file to open for a language code: the first that exists of the file of the
        processor's name and the file of the plug-in name the host adapter stored; otherwise the
        path for the name "Sonavera", untested. Empty without installed data. */
    juce::String findHelpFile(const juce::String& languageCode) const;

    /** The help file of a name and a language code: Help/<name without blanks and ':'>_<code>.html
        in the installed data (PlatformFolders); a default juce::File without installed data. */
    static juce::File getHelpFilePath(const juce::String& name, const juce::String& languageCode);

    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    /** Whether the preset search is open. */
    bool isSearching() const;

    const juce::String& getTitle() const { return title; }
    const juce::PopupMenu& getMainMenu() const { return mainMenu; }
    const std::vector<velk::PresetSearchResult>& getSearchResults() const { return searchResults; }
    juce::TextEditor& getSearchField() { return *presetSearchField; }
    juce::ListBox* getSearchResultsList() const { return presetSearchResults.get(); }
    /** The about box's window while it is open. */
    juce::DialogWindow* getAboutWindow() const { return aboutWindow.get(); }
    /** The alert about a help page or web page the desktop could not open, while it is open. */
    juce::AlertWindow* getLaunchAlert() const { return launchAlert.get(); }

    void paint(juce::Graphics& g) override;
    void resized() override;
    /** The title's width, and so the layout, depends on the look. */
    void lookAndFeelChanged() override;
    void buttonClicked(juce::Button* button) override;
    void textEditorTextChanged(juce::TextEditor& field) override;
    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent& event) override;

protected:
    /** Shown in the main menu while true; always true here. */
    bool helpAvailable = true;
    /** The product's own main menu items by identifier; this system adds none. */
    juce::HashMap<int, ProductMenuItem> productMenuItems{101};

private:
    void handleAsyncUpdate() override;
    void showLaunchAlert(const juce::String& alertTitle, const juce::String& message);
    /** What the desktop launcher calls when a program it started has ended (on its own thread): with
        another status than 0, the alert titled alertTitle with message (the status), on the message
        thread and while the header lives. */
    velk::DesktopLauncher::Finished alertWhenFailed(const juce::String& alertTitle,
                                                    std::function<juce::String(int exitStatus)> message);
    /** Opens the maker's web site; an alert says when the desktop could not. */
    void openMakerWebsite();
    /** Loads the row step rows after the current one (wrapping around), through the editor. */
    void stepPreset(int step);
    void openSearch();
    void closeSearch();
    void showMainMenu();
    /** The component's colour for the identifier, or fallback when neither it nor its look has one. */
    juce::Colour colourOr(int colourId, juce::Colour fallback) const;

    juce::Array<Listener*> headerListeners;
    velk::audio::ProcessorUI* editor = nullptr;
    velk::audio::BaseAudioProcessor* processor = nullptr;
    velk::ProcessorSettingsManager* settingsManager = nullptr;
    juce::String title;

    std::unique_ptr<juce::DrawableButton> logoButton;
    std::unique_ptr<IconButton> undoButton;
    std::unique_ptr<IconButton> redoButton;
    std::unique_ptr<juce::TextButton> aSettingsButton;
    std::unique_ptr<juce::TextButton> bSettingsButton;
    std::unique_ptr<IconButton> copyButton;
    std::unique_ptr<IconButton> menuButton;
    std::unique_ptr<IconButton> nextPresetButton;
    std::unique_ptr<IconButton> previousPresetButton;
    std::unique_ptr<IconButton> searchPresetButton;
    std::unique_ptr<juce::TextButton> currentPresetButton;

    std::unique_ptr<juce::TextEditor> presetSearchField;
    std::unique_ptr<juce::ListBox> presetSearchResults;
    std::vector<velk::PresetSearchResult> searchResults;

    juce::PopupMenu mainMenu;
    std::unique_ptr<juce::DialogWindow> aboutWindow;
    std::unique_ptr<juce::AlertWindow> launchAlert;
    /** The row the previous or next button could not load, and the current row then; -1: none. */
    int refusedRow = -1;
    int refusedAfterRow = -1;

    /** The latest preset name told, waiting for the message thread. */
    std::mutex pendingNameMutex;
    juce::String pendingName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ProcessorHeaderComponent)
};
