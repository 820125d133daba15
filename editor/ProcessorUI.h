#pragma once

#include "editor/ClipboardReader.h"
#include "editor/EditorMenus.h"
#include "editor/KeyboardFocusKeeper.h"
#include "editor/PresetFileDialog.h"
#include "editor/ProcessorNotificationQueue.h"
#include "editor/properties/PropertyEditor.h"
#include "editor/properties/PropertyRepresentationList.h"
#include "engine/core/PropertyContainer.h"
#include "engine/processors/BaseAudioProcessor.h"
#include "plugin/settings/SettingsKeyList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace velk
{
class ProcessorSettingsManager;
}

namespace velk::audio
{

/** The base of a processor's editor content: binds the editor to one processor, keeps the editor's
    own settings (size, tooltips, interface language) as properties of its own container, fixes its
    first size as its minimum, and owns the resize corner, the tooltip window, the preferences page
    and the alert it shows on a change of language.

    Processor notifications (parameter changes, state loads, format changes) may come from any
    thread, the audio thread included: a ProcessorNotificationQueue records them without a lock or
    allocation and delivers them on the message thread (handleParameterChange per changed parameter
    with its latest value, refresh after a load or format change), never after the editor is gone.
    Changes the editor made itself (source = this editor) are not delivered. Everything else runs on
    the message thread.

    The preset menu, the preset file dialog, import, export and the clipboard work on the processor's
    preset manager (getSettingsManager); without one they do nothing.

    Keys: the editor takes the keyboard focus itself whenever the framework passes the focus on
    without a choice of the user's (a click on a part that takes none, a text field that hides, a
    control that is disabled): the framework would give it to the first child that takes it, and a
    stray Return would press that button. Tab and Shift+Tab go round the stops of getTabStops
    (EditorTabOrder); Return and space press a button that holds the focus; a click on a button of
    the header, the product editor or the meter leaves the focus where it was (those buttons are made
    so). While a page covers the editor below the header (the preferences page, the preset file
    dialog), Escape closes it from wherever the keys are in the editor, the header included. A
    KeyboardFocusKeeper keeps the focus where a click put it while the window system moves the input
    focus between the host's window and the editor's, and the menus (EditorMenus), the alerts and the
    preset file dialog give the focus back to where it was when they close.

    Windows: the editor owns every window it opens (its menus, its alerts, the preset file dialog,
    the preferences page; the header owns the about box and its alerts), and closeWindows closes them
    all when the editor leaves its window or goes.

    Order of use: the processor constructs the editor (a subclass builds its controls and sets its
    first size), the stored settings are restored into it, initialise makes the tooltip window and
    calls refresh.
    @see ProcessorEditorWrapper (which hosts it), PropertyEditor (the preferences page),
         ProcessorHeaderComponent (the header bar), PresetFileDialog */
class ProcessorUI : public juce::Component, public PropertyContainer, private juce::ComponentListener
{
public:
    /** Keys of the editor's settings. */
    static constexpr int widthKey = 0x1000;              // int
    static constexpr int heightKey = 0x1001;             // int
    static constexpr int tooltipsKey = 0x1002;           // bool
    static constexpr int languageKey = 0x1003;           // editing::UILanguage
    static constexpr int processorPropertyBase = 0x2000; // and above: the processor's own properties

    /** The largest width and height a stored setting can give the editor. */
    static constexpr int maximumSize = 8192;

    /** Height of the header bar, which the preferences page leaves free. */
    static constexpr int headerHeight = 40;

    /** Listens to the processor, which must outlive the editor. */
    explicit ProcessorUI(BaseAudioProcessor& processor);

    /** Stops listening first: no notification reaches the editor afterwards; closes its windows. */
    ~ProcessorUI() override;

    ProcessorUI(const ProcessorUI&) = delete;
    ProcessorUI& operator=(const ProcessorUI&) = delete;

    /** Once, after the settings are restored: the tooltip window when tooltips are on, then
        refresh. */
    void initialise();

    /** Re-reads every control from the processor. */
    virtual void refresh() = 0;

    /** A parameter was changed elsewhere; calls refresh here. */
    virtual void handleParameterChange(int index, float value);

    /** Appends the interface rows of the preferences page: a header, the language (of
        availableLanguages) and, with showTooltipsOption, the tooltip switch. */
    virtual void addPreferenceProperties(PropertyRepresentationList& list);

    /** The settings kept in the settings file: "Width" and "Height" while resizable, and
        "EnableTooltips". */
    virtual void getSettingsKeys(SettingsKeyList& keys);

    /** The parameter a control belongs to: the lowest index whose parameter ID begins the
        component's name, or -1. */
    virtual int findParameterIndex(const juce::Component& component);

    /** Colours the direct children named after a parameter (a slider's rotary fill, a toggle's
        text, a text button's texts) with colour, or back with the look-and-feel's colour. */
    virtual void setParameterColour(int index, bool useCustom, const juce::Colour& colour);

    /** Draws the theme's background when the look-and-feel is a BaseTheme. */
    virtual void paintBackground(juce::Graphics& g, int width, int height);

    /** The processor's input sample rate, or 48000 when that is not above 0. */
    double getSampleRate() const;

    /** The processor the editor belongs to. */
    BaseAudioProcessor& getProcessor() const { return processor; }

    /** The processor as a preset manager, or null. */
    ProcessorSettingsManager* getSettingsManager() const;

    /** Builds (or rebuilds) the preferences page over the editor below the header and shows it;
        nothing when there are no rows or while the preset file dialog is open (it would cover the
        dialog). */
    void showPreferences();

    /** Identifiers of the preset menu's items. */
    static constexpr int exportPresetItem = 8208;
    static constexpr int importPresetItem = 8209;
    static constexpr int copyPresetItem = 8210;
    static constexpr int pastePresetItem = 8211;
    static constexpr int firstPresetItem = 8448; // + the preset's index in the preset list

    /** Rescans the preset folders and fills the preset menu: a section per top folder of the preset
        tree with its presets (subfolders as submenus), then the import and export commands; paste
        is enabled while some program holds the clipboard (not the primary selection), which is asked
        of the display without waiting for that program. Empty without a preset manager. Reads the
        disk. */
    void buildPresetMenu();

    /** Builds the preset menu and shows it below target (showMenu); the choice reaches
        presetMenuItemChosen. */
    void showPresetMenu(juce::Component* target);

    /** Shows a menu of the editor below target, a component of the editor (EditorMenus): chosen
        receives the item chosen (0: dismissed) on a later message, never once closeWindows has run
        or the editor is gone. When the menu closes, the editor keeps the keys and repaints what the
        menu covered. Nothing while the editor is not on the screen. */
    void showMenu(const juce::PopupMenu& menu, juce::Component& target,
                  std::function<void(int itemId)> chosen);

    /** Takes the menu a control of the editor has just opened itself (EditorComboBox) as one of the
        editor's (EditorMenus::watchOpenMenu). */
    void watchMenu();

    /** Closes every window the editor opened: its menus, its alerts, the header's about box and
        alerts, the preset file dialog (cancelled, its choice never reported) and the preferences
        page. The windows leave the screen at once, also where no later message runs (a host that
        stops serving the plug-in's events once its last editor has closed); no component is left in
        a modal state. Called when the editor leaves its window, which may be long before it is
        deleted, and when it is deleted. Message thread. */
    void closeWindows();

    /** Carries out a preset menu choice (0: dismissed, nothing). */
    void presetMenuItemChosen(int itemId);

    /** Loads a row of the preset list at the user's request (the preset menu, the previous and next
        buttons) as the preset manager loads it, after an undo step. A row whose file is no preset of
        this processor changes nothing, and an alert says so. False when nothing was loaded. */
    bool loadPresetRow(int index);

    /** Saves the current settings as a preset file: with an empty path the preset file dialog asks
        for it (starting in the user preset folder), else an absolute path is used. ".xml" is added
        to a name without it. On success the file's name becomes the current preset name and the
        preset menu is rebuilt; a failure changes nothing. */
    void exportPreset(const juce::String& path);

    /** Loads a preset file from anywhere: with an empty path the preset file dialog asks for it,
        else an absolute path is used. A preset this processor accepts is applied after an undo step
        and named after its file; any other file (missing, oversized, malformed, of another
        processor) changes nothing, and an alert says so. */
    void importPreset(const juce::String& path);

    /** Puts the current settings, with the current preset name, on the clipboard as preset XML. */
    void copyPresetToClipboard();

    /** Applies preset XML from the clipboard as importPreset applies a file (undo step first, a
        refused text changes nothing); a "preset-name" in it becomes the current name. Only text
        copied to the clipboard is taken, never the primary selection; it is read asynchronously
        (ClipboardReader) and applied on a later message, unless the editor is gone by then. */
    void pastePresetFromClipboard();

    /** Whether a paste is waiting for the clipboard's text. */
    bool isPasting() const;

    const juce::PopupMenu& getPresetMenu() const { return presetMenu; }
    PresetFileDialog* getPresetFileDialog() const { return presetFileDialog.get(); }

    /** While not resizable the stored size is neither applied nor reported, and the resize corner
        is hidden. */
    void setResizable(bool shouldBeResizable);
    bool isResizable() const { return resizable; }

    const juce::ComponentBoundsConstrainer& getConstrainer() const { return constrainer; }
    juce::TooltipWindow* getTooltipWindow() const { return tooltipWindow.get(); }
    PropertyEditor* getPreferencesPage() const { return preferencesPage.get(); }
    juce::AlertWindow* getLanguageAlert() const { return languageAlert.get(); }
    /** The alert about a preset that could not be loaded, while it is open. */
    juce::AlertWindow* getPresetAlert() const { return presetAlert.get(); }

    /** Called on the message thread when the user has chosen another interface language (the
        application settings hold it already), so that the host adapter stores the choice at once. */
    std::function<void()> onInterfaceLanguageChosen;

    void resized() override;
    /** Space presses the button of the editor that holds the keyboard focus; Escape closes the page
        that is open as its Cancel does (the preset file dialog before the preferences page). */
    bool keyPressed(const juce::KeyPress& key) override;
    /** The Tab order of getTabStops (EditorTabOrder). */
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    /** The components Tab and Shift+Tab reach, in order; here the framework's order of the editor's
        children that take the keyboard focus (top to bottom, then left to right). Stops that cannot
        take the focus now are skipped. */
    virtual std::vector<juce::Component*> getTabStops();
    void propertyChanged(int key, const std::shared_ptr<Variant::BaseVariantImpl>& value) override;

protected:
    /** The page that covers the editor below the header while it is open (the preset file dialog
        over the preferences page), or null. */
    juce::Component* getOpenPage() const;

    /** Called when the preferences page or the preset file dialog has opened or closed (getOpenPage
        tells which is open now); nothing here. */
    virtual void openPageChanged();

    BaseAudioProcessor& processor;
    /** The interface languages the preferences page offers (codes of editing::UILanguage). */
    std::set<int> availableLanguages;
    /** Whether the preferences page has the tooltip row. */
    bool showTooltipsOption = true;
    /** Custom colours of parameters (setParameterColour), by parameter index. */
    std::map<int, juce::Colour> parameterColours;

private:
    /** A stored width or height raised to the minimum and limited to maximumSize; fallback when the
        value is no int. */
    int sizeFrom(const std::shared_ptr<Variant::BaseVariantImpl>& value, int fallback, int minimum) const;
    void showLanguageAlert();
    /** Says that the preset of this name was not loaded; only while the editor is on the screen. */
    void showPresetAlert(const juce::String& presetName);
    void exportPresetFile(const juce::File& chosen);
    void importPresetFile(const juce::File& file);
    /** Opens the preset file dialog over the editor below the header (replacing one still open);
        chosen receives the file, never a cancelled choice, and only while the editor lives. */
    void showPresetFileDialog(PresetFileDialog::Mode mode, const juce::String& title,
                              std::function<void(const juce::File&)> chosen);
    /** A page opened or closed. */
    void componentVisibilityChanged(juce::Component& page) override;
    /** Closes the open page as its Cancel does; false when none is open. */
    bool cancelOpenPage();
    /** Applies a checked preset document after an undo step; false when the manager refuses it. */
    bool applyPresetAsEdit(const juce::XmlElement& preset);
    /** Whether the parameter has an ID that begins name. */
    bool namesParameter(int index, const juce::String& name) const;

    bool minimumSizeSet = false;
    bool initialised = false;
    bool resizable = true;
    juce::ComponentBoundsConstrainer constrainer;
    std::unique_ptr<juce::ResizableCornerComponent> resizeCorner;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    std::unique_ptr<PropertyEditor> preferencesPage;
    std::unique_ptr<juce::AlertWindow> languageAlert;
    std::unique_ptr<juce::AlertWindow> presetAlert;
    juce::PopupMenu presetMenu;
    std::unique_ptr<PresetFileDialog> presetFileDialog;
    std::unique_ptr<ClipboardReader> clipboardReader;
    std::unique_ptr<ProcessorNotificationQueue> notifications;
    std::unique_ptr<KeyboardFocusKeeper> focusKeeper;
    std::unique_ptr<EditorMenus> menus;
};

} // namespace velk::audio
