/*
 * Runs the shared behaviour of a processor's editor window: preset menu, import, export and
 * clipboard, the preferences page, tooltips, size limits and keyboard handling. Processor changes
 * arrive through the notification queue and end in refresh(). User choices go the other way: menu
 * ids are decoded in presetMenuItemChosen(), while settings edited on the preferences page land in
 * propertyChanged(), which applies them to the editor, the application settings or the processor.
 * Preset work needs a processor that is also a ProcessorSettingsManager and does nothing
 * otherwise. A subclass or owner calls initialise() after construction; tooltips do not appear
 * before that.
 */
#include "editor/ProcessorUI.h"

#include "editor/BaseTheme.h"
#include "editor/EditorTabOrder.h"
#include "editor/OwnedModalWindow.h"
#include "editor/ProcessorHeaderComponent.h"
#include "editor/properties/HeaderRepresentation.h"
#include "editor/properties/MultipleChoiceRepresentation.h"
#include "engine/core/TranslationFunction.h"
#include "plugin/presets/PresetLibrary.h"
#include "plugin/presets/ProcessorSettingsManager.h"
#include "plugin/settings/ApplicationSettings.h"
#include "plugin/xml/UntrustedXmlReader.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

namespace velk::audio
{

namespace
{

constexpr int tooltipDelayMilliseconds = 700;
constexpr int resizeCornerSize = 16;

/** The interface languages in the order the preferences page lists them, with their names. */
struct LanguageName
{
    editing::UILanguage language;
    const char* name;
};
// Holds more languages than the page offers: addPreferenceProperties() keeps only entries whose
// value is in availableLanguages. The names go through translateText() when the choices are built,
// so these texts serve as translation keys.
constexpr LanguageName languageNames[] = {
    {editing::UILanguage::English, "English (US)"},
    {editing::UILanguage::German, "German (DE)"},
    {editing::UILanguage::French, "French (FR)"},
    {editing::UILanguage::Spanish, "Spanish (ES)"},
    {editing::UILanguage::Italian, "Italian (IT)"},
    {editing::UILanguage::Japanese, "Japanese (JP)"},
    {editing::UILanguage::ChineseSimplified, "Simplified Chinese (ZH-HANS)"},
    {editing::UILanguage::ChineseTraditional, "Traditional Chinese (ZH-HANT)"},
};

/** Whether the system clipboard can be reached: the framework's clipboard needs a display. */
bool clipboardReachable()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

/** Adds a folder node's children to a menu in tree order: subfolders as submenus, presets as items. */
void addPresetNodes(juce::PopupMenu& menu, const juce::ValueTree& folder)
{
    // Recurses once per folder level. Nodes of any other type are skipped together with everything
    // below them.
    for (const juce::ValueTree& child : folder)
    {
        const juce::String name = child.getProperty("Name").toString();
        if (child.hasType("PresetFolder"))
        {
            juce::PopupMenu submenu;
            addPresetNodes(submenu, child);
            menu.addSubMenu(name, submenu);
        }
        else if (child.hasType("Preset"))
        {
            // The offset keeps preset rows apart from the fixed menu commands, and
            // presetMenuItemChosen() subtracts it again. A preset with Index 3 gets id
            // firstPresetItem + 3 and comes back as row 3.
            menu.addItem(ProcessorUI::firstPresetItem + static_cast<int>(child.getProperty("Index")), name,
                         true, false);
        }
    }
}

} // namespace

ProcessorUI::ProcessorUI(BaseAudioProcessor& processorToEdit)
    : processor(processorToEdit)
{
    // The processor's name is UTF-8 in a std::string, so it is converted explicitly. The alerts
    // later read it back with getName() as the plug-in name.
    setName(juce::String::fromUTF8(processor.getName().c_str()));
    // Focus passed up stops here instead of going to the first button that takes it.
    setWantsKeyboardFocus(true);
    setFocusContainerType(juce::Component::FocusContainerType::keyboardFocusContainer);
    focusKeeper = std::make_unique<KeyboardFocusKeeper>(*this);
    menus = std::make_unique<EditorMenus>(*this);

    resizeCorner = std::make_unique<juce::ResizableCornerComponent>(this, &constrainer);
    addAndMakeVisible(*resizeCorner);

    // Defaults are written only where the container has no value yet, so existing ones survive.
    // The 0 is a placeholder: resized() replaces it with the real size.
    if (getProperty(widthKey) == nullptr)
        setInt(widthKey, 0, true);
    if (getProperty(heightKey) == nullptr)
        setInt(heightKey, 0, true);
    if (getProperty(tooltipsKey) == nullptr)
        setProperty(tooltipsKey, std::make_shared<Variant::VariantImpl<bool>>(true), true);
    // Copies the language in force into the editor's own container, so the preferences row starts
    // on it. propertyChanged() compares against the same application setting, so this value does
    // not count as a change of language.
    setUILanguage(languageKey, getApplicationSettings()->getUILanguage(interfaceLanguageKey));

    // The queue, not this editor, listens: notifications from other threads then never meet an editor
    // that a subclass is still building or already destroying.
    ProcessorNotificationQueue::Delivery delivery;
    // Both callbacks capture this, which is why the destructor has to drop the queue while the
    // editor's members still exist.
    delivery.parameterChange = [this](int index, float value) { handleParameterChange(index, value); };
    delivery.refresh = [this] { refresh(); };
    notifications = std::make_unique<ProcessorNotificationQueue>(processor, static_cast<const void*>(this),
                                                                 std::move(delivery));

    // Only languages in this set become choices on the preferences page. With these two entries
    // the other rows of languageNames stay hidden.
    availableLanguages.insert(static_cast<int>(editing::UILanguage::English));
    availableLanguages.insert(static_cast<int>(editing::UILanguage::German));
}

ProcessorUI::~ProcessorUI()
{
    // Has to come first, because closeWindows() still uses menus, which the next line destroys.
    closeWindows();
    menus.reset();
    focusKeeper.reset();
    notifications.reset();
    clipboardReader.reset();
    presetFileDialog.reset();
    presetAlert.reset();
    preferencesPage.reset();
    languageAlert.reset();
    tooltipWindow.reset();
    resizeCorner.reset();
}

// Second stage of construction. Until the flag is set, propertyChanged() ignores the tooltip key;
// the stored value is read here instead, so a setting made earlier still counts.
void ProcessorUI::initialise()
{
    initialised = true;
    if (getBool(tooltipsKey, true))
        tooltipWindow = std::make_unique<juce::TooltipWindow>(this, tooltipDelayMilliseconds);
    refresh();
}

// Ignores which parameter changed and refreshes the whole editor, so a change of a single
// parameter costs as much as a state load.
void ProcessorUI::handleParameterChange(int, float)
{
    refresh();
}

void ProcessorUI::addPreferenceProperties(PropertyRepresentationList& list)
{
    list.push_back(makeHeaderRepresentation(TRANS("User Interface Settings").toStdString()));

    MultipleChoiceRepresentation<editing::UILanguage>::Choices languages;
    for (const auto& entry : languageNames)
        if (availableLanguages.count(static_cast<int>(entry.language)) != 0)
            languages.emplace_back(translateText(entry.name), entry.language);
    list.push_back(makeLanguageRepresentation(languageKey, TRANS("UI language").toStdString(), languages));

    if (showTooltipsOption)
        list.push_back(
            makeBoolChoiceRepresentation(tooltipsKey, TRANS("Show tooltips").toStdString(),
                                         {{translateText("No"), false}, {translateText("Yes"), true}}));
}

// Adds pairs of stored name and property key. The size is listed only for a resizable editor,
// matching propertyChanged(), which ignores both size keys otherwise.
void ProcessorUI::getSettingsKeys(SettingsKeyList& keys)
{
    if (resizable)
    {
        keys.emplace_back("Width", widthKey);
        keys.emplace_back("Height", heightKey);
    }
    keys.emplace_back("EnableTooltips", tooltipsKey);
}

bool ProcessorUI::namesParameter(int index, const juce::String& name) const
{
    // An index without a parameter names no control (its ID would be empty and begin every name).
    const ParameterDescriptor descriptor = processor.getParameterDescriptor(index);
    // A prefix match, case-sensitive, so several controls can belong to one parameter: a parameter
    // named "Gain" is matched by components called "Gain" and "GainLabel".
    return descriptor.valid && !descriptor.name.empty() &&
           name.startsWith(juce::String::fromUTF8(descriptor.name.c_str()));
}

// Returns the lowest index whose parameter name begins the component's name, or -1 when none does.
// The order of the parameters therefore decides between two that match.
int ProcessorUI::findParameterIndex(const juce::Component& component)
{
    const juce::String name = component.getName();
    for (int index = 0; index < processor.getNumParameters(); ++index)
        if (namesParameter(index, name))
            return index;
    return -1;
}

void ProcessorUI::setParameterColour(int index, bool useCustom, const juce::Colour& colour)
{
    // The map remembers custom colours only; an index without an entry uses the theme.
    if (useCustom)
        parameterColours.insert_or_assign(index, colour);
    else
        parameterColours.erase(index);

    auto& theme = getLookAndFeel();
    // Without a custom colour the theme's current colour is looked up and set on the child
    // explicitly. The child then keeps that colour, so a later change of theme does not reach it
    // through this colour id.
    const auto recolour = [&](juce::Component& child, int colourId)
    { child.setColour(colourId, useCustom ? colour : theme.findColour(colourId)); };

    // Looks at direct children only; controls nested inside another component are not recoloured.
    for (auto* child : getChildren())
    {
        if (!namesParameter(index, child->getName()))
            continue;
        if (dynamic_cast<juce::Slider*>(child) != nullptr)
        {
            recolour(*child, juce::Slider::rotarySliderFillColourId);
        }
        else if (dynamic_cast<juce::ToggleButton*>(child) != nullptr)
        {
            recolour(*child, juce::ToggleButton::textColourId);
        }
        else if (dynamic_cast<juce::TextButton*>(child) != nullptr)
        {
            recolour(*child, juce::TextButton::textColourOnId);
            recolour(*child, juce::TextButton::textColourOffId);
        }
    }
}

void ProcessorUI::paintBackground(juce::Graphics& g, int width, int height)
{
    // With a look and feel that is not a BaseTheme, nothing is painted here.
    if (auto* theme = dynamic_cast<BaseTheme*>(&getLookAndFeel()))
        theme->drawBackground(g, width, height);
}

double ProcessorUI::getSampleRate() const
{
    const double rate = processor.getInputFormat().getSampleRate();
    // Falls back to 48000 when the input format reports no positive rate, so callers can divide by
    // the result.
    return rate > 0.0 ? rate : 48000.0;
}

ProcessorSettingsManager* ProcessorUI::getSettingsManager() const
{
    // Null for a processor without preset support. Callers test for it each time and treat it as
    // nothing to do.
    return dynamic_cast<ProcessorSettingsManager*>(&processor);
}

void ProcessorUI::showPreferences()
{
    // The file dialog covers the same area below the header, so the preferences stay closed while
    // it exists.
    if (presetFileDialog != nullptr)
        return;
    PropertyRepresentationList list;
    SettingsKeyList keys;
    if (ProcessorSettingsManager* manager = getSettingsManager())
    {
        // The editor's rows come first, the processor's after them. Only the processor's keys are
        // collected here, since the editor's own values are already in its container.
        addPreferenceProperties(list);
        manager->addPreferenceProperties(list);
        manager->getSettingsKeys(keys);
    }
    // The rows show the processor's own settings through the editor's container; keys the
    // processor does not hold are left out.
    for (const auto& [name, key] : keys)
        if (auto value = processor.getProperty(key))
            setProperty(key, std::move(value), true);
    // Also the way out for a processor without a settings manager: nothing was added above, so no
    // page is created.
    if (list.empty())
        return;

    if (preferencesPage != nullptr)
    {
        // The page is kept between openings, so the old rows have to go before the new list is
        // added.
        preferencesPage->clearProperties();
    }
    else
    {
        preferencesPage =
            std::make_unique<PropertyEditor>(TRANS("Preferences"), this, PropertyEditor::embeddedPage);
        // Added invisible, with the listener attached before setVisible(true) below, so that
        // componentVisibilityChanged() hears the page open.
        addChildComponent(*preferencesPage);
        preferencesPage->addComponentListener(this);
        preferencesPage->disableAutoSize();
        // The page fills the space below the header. The lower limit of 0 matters when the editor
        // is shorter than the header: a height of 20 under a header of 50 gives 0, not -30.
        preferencesPage->setBounds(0, headerHeight, getWidth(), std::max(0, getHeight() - headerHeight));
        // The resize corner stays usable over the page.
        resizeCorner->toFront(false);
    }
    preferencesPage->addProperties(list);
    preferencesPage->setVisible(true);
}

void ProcessorUI::buildPresetMenu()
{
    presetMenu.clear();
    ProcessorSettingsManager* const manager = getSettingsManager();
    if (manager == nullptr)
        return;

    // Files added or removed since the last scan appear or disappear now.
    manager->rebuildPresetTree(nullptr);
    for (const juce::ValueTree& topFolder : manager->getPresetTree())
    {
        // Top folders become section headings with their contents directly beneath; only deeper
        // folders open as submenus.
        presetMenu.addSectionHeader(juce::translate(topFolder.getProperty("Name").toString()));
        addPresetNodes(presetMenu, topFolder);
    }

    presetMenu.addSectionHeader(TRANS("Import & export"));
    presetMenu.addItem(exportPresetItem, TRANS("Save user preset file..."));
    presetMenu.addItem(importPresetItem, TRANS("Load user preset file..."));
    presetMenu.addSeparator();
    presetMenu.addItem(copyPresetItem, TRANS("Copy to clipboard"), clipboardReachable());
    // Offered while some program holds the clipboard, which the display tells at once; its text would
    // have to come from that program, which may answer late, never, or only on this very thread. The
    // paste itself refuses a text that is no preset.
    presetMenu.addItem(pastePresetItem, TRANS("Paste from clipboard"),
                       clipboardReachable() && ClipboardReader::hasOwner());
}

void ProcessorUI::showPresetMenu(juce::Component* target)
{
    // The menu is rebuilt even without a target, so a null target just brings presetMenu up to
    // date.
    buildPresetMenu();
    if (target != nullptr)
        showMenu(presetMenu, *target, [this](int itemId) { presetMenuItemChosen(itemId); });
}

void ProcessorUI::showMenu(const juce::PopupMenu& menu, juce::Component& target,
                           std::function<void(int itemId)> chosen)
{
    menus->show(menu, target, std::move(chosen));
}

void ProcessorUI::watchMenu()
{
    menus->watchOpenMenu();
}

// Used by the destructor as well, but safe to call on an editor that lives on: the alerts and the
// file dialog are destroyed, whereas the preferences page is only hidden and showPreferences()
// uses it again.
void ProcessorUI::closeWindows()
{
    menus->closeAll();
    for (juce::Component* child : getChildren())
        if (auto* header = dynamic_cast<::ProcessorHeaderComponent*>(child))
            header->closeWindows();
    // An alert's window is destroyed with it, the display told at once.
    languageAlert.reset();
    presetAlert.reset();
    presetFileDialog.reset();
    if (preferencesPage != nullptr)
        preferencesPage->setVisible(false);
}

void ProcessorUI::presetMenuItemChosen(int itemId)
{
    // The fixed commands are tested before the open-ended preset range. An id that matches neither
    // is ignored. The empty path passed to export and import makes them ask for a file.
    if (itemId == exportPresetItem)
        exportPreset({});
    else if (itemId == importPresetItem)
        importPreset({});
    else if (itemId == copyPresetItem)
        copyPresetToClipboard();
    else if (itemId == pastePresetItem)
        pastePresetFromClipboard();
    else if (itemId >= firstPresetItem)
        loadPresetRow(itemId - firstPresetItem);
}

bool ProcessorUI::loadPresetRow(int index)
{
    ProcessorSettingsManager* const manager = getSettingsManager();
    // A row out of range fails silently, as there is no preset to name; only a preset that exists
    // but does not load raises the alert.
    if (manager == nullptr || index < 0 || index >= manager->getNumPresets())
        return false;
    if (manager->loadPreset(index))
        return true;
    showPresetAlert(manager->getPresetName(index));
    return false;
}

void ProcessorUI::exportPreset(const juce::String& path)
{
    ProcessorSettingsManager* const manager = getSettingsManager();
    if (manager == nullptr)
        return;
    if (path.isEmpty())
    {
        // The chosen file as it stands: its path may hold bytes that are no UTF-8.
        showPresetFileDialog(PresetFileDialog::Mode::save,
                             TRANS("Please choose a file name for the preset file you want to export..."),
                             [this](const juce::File& file) { exportPresetFile(file); });
        return;
    }
    // A relative path is ignored, because juce::File expects an absolute one.
    if (juce::File::isAbsolutePath(path))
        exportPresetFile(juce::File(path));
}

void ProcessorUI::exportPresetFile(const juce::File& chosen)
{
    ProcessorSettingsManager* const manager = getSettingsManager();
    if (manager == nullptr)
        return;
    // The preset scan lists ".xml" files only.
    const juce::File file = PresetLibrary::withPresetExtension(chosen);
    // The current preset name changes only after a successful save. Rebuilding the menu afterwards
    // rescans the presets, so that a file saved into a scanned folder is listed.
    if (!manager->savePresetFile(file))
        return;
    manager->setCurrentPresetName(PresetLibrary::nameOf(file));
    refresh();
    buildPresetMenu();
}

void ProcessorUI::importPreset(const juce::String& path)
{
    ProcessorSettingsManager* const manager = getSettingsManager();
    if (manager == nullptr)
        return;
    if (path.isEmpty())
    {
        showPresetFileDialog(PresetFileDialog::Mode::open,
                             TRANS("Please select the preset file you want to import..."),
                             [this](const juce::File& file) { importPresetFile(file); });
        return;
    }
    if (juce::File::isAbsolutePath(path))
        importPresetFile(juce::File(path));
}

void ProcessorUI::importPresetFile(const juce::File& file)
{
    ProcessorSettingsManager* const manager = getSettingsManager();
    if (manager == nullptr)
        return;
    const std::unique_ptr<juce::XmlElement> preset = UntrustedXmlReader::parseFile(file);
    // Unreadable XML, a preset the manager refuses and an exception while applying all end in the
    // same alert, and the current preset name stays as it was.
    if (preset != nullptr && applyPresetAsEdit(*preset))
        manager->setCurrentPresetName(PresetLibrary::nameOf(file));
    else
        showPresetAlert(PresetLibrary::nameOf(file));
}

void ProcessorUI::copyPresetToClipboard()
{
    ProcessorSettingsManager* const manager = getSettingsManager();
    if (manager == nullptr || !clipboardReachable())
        return;
    const std::unique_ptr<juce::XmlElement> preset =
        manager->createPresetXml(manager->getCurrentPresetName());
    juce::SystemClipboard::copyTextToClipboard(preset->toString());
}

void ProcessorUI::pastePresetFromClipboard()
{
    if (getSettingsManager() == nullptr || !clipboardReachable())
        return;
    // Created at the first paste and then kept for later ones.
    if (clipboardReader == nullptr)
        clipboardReader = std::make_unique<ClipboardReader>();
    // The reader belongs to the editor: it never calls back once the editor is gone.
    clipboardReader->read(
        [this](const juce::String& text)
        {
            // Text that does not parse is dropped without an alert. The manager is looked up again
            // in applyPresetAsEdit(), so nothing from the outer call has to stay valid until the
            // text arrives.
            if (const std::unique_ptr<juce::XmlElement> preset = UntrustedXmlReader::parseText(text))
                applyPresetAsEdit(*preset);
        });
}

bool ProcessorUI::isPasting() const
{
    return clipboardReader != nullptr && clipboardReader->isReading();
}

bool ProcessorUI::applyPresetAsEdit(const juce::XmlElement& preset)
{
    ProcessorSettingsManager* const manager = getSettingsManager();
    // Checked before the snapshot, so that a refused preset adds no undo step.
    if (manager == nullptr || !manager->canApplyPresetXml(preset))
        return false;
    // Has to precede applyPresetXml(), since the snapshot must hold the settings from before the
    // preset for undo to bring them back.
    manager->pushUndoSnapshot();
    try
    {
        return manager->applyPresetXml(preset);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

void ProcessorUI::showPresetFileDialog(PresetFileDialog::Mode mode, const juce::String& title,
                                       std::function<void(const juce::File&)> chosen)
{
    ProcessorSettingsManager* const manager = getSettingsManager();
    if (manager == nullptr)
        return;

    // The dialog calls back on a later message and never once it is gone, so it may go here. The
    // focus goes back to where it was when the dialog opened (a button reached with Tab).
    const juce::Component::SafePointer<juce::Component> focusBefore(getCurrentlyFocusedComponent());
    presetFileDialog = std::make_unique<PresetFileDialog>(
        mode, title, manager->getUserPresetFolder(),
        [this, focusBefore, chosen = std::move(chosen)](const juce::File& file)
        {
            presetFileDialog.reset();
            KeyboardFocusKeeper::restore(focusBefore.getComponent(), *this);
            // An empty file means nothing was chosen, so the action is skipped; dialog and focus
            // have been dealt with by then either way.
            if (file != juce::File())
                chosen(file);
        });
    // Attached before the dialog becomes visible, and after presetFileDialog is assigned, so that
    // getOpenPage() already returns the dialog when openPageChanged() runs.
    presetFileDialog->addComponentListener(this);
    addAndMakeVisible(*presetFileDialog);
    presetFileDialog->setBounds(0, headerHeight, getWidth(), std::max(0, getHeight() - headerHeight));
    resizeCorner->toFront(false);
    // A component can take keyboard focus only while it is on the screen.
    if (presetFileDialog->isShowing())
        presetFileDialog->grabFirstFocus();
}

// Besides showing the corner, the flag decides whether size keys are stored by getSettingsKeys()
// and obeyed by propertyChanged().
void ProcessorUI::setResizable(bool shouldBeResizable)
{
    resizable = shouldBeResizable;
    resizeCorner->setVisible(resizable);
}

bool ProcessorUI::keyPressed(const juce::KeyPress& key)
{
    // Keys in the page itself reach its own handling first; these come from the header or the editor.
    if (key == juce::KeyPress(juce::KeyPress::escapeKey))
        return cancelOpenPage();
    auto* const button = dynamic_cast<juce::Button*>(juce::Component::getCurrentlyFocusedComponent());
    // The comparison includes modifiers, so Ctrl+Space is not taken. The focused button may sit at
    // any depth inside this editor; one outside it is left alone, and false lets the key travel
    // on.
    if (key != juce::KeyPress(juce::KeyPress::spaceKey) || button == nullptr || !isParentOf(button) ||
        !button->isEnabled())
        return false;
    // Posts the click as a message, so the button's action runs after this handler has returned.
    button->triggerClick();
    return true;
}

std::unique_ptr<juce::ComponentTraverser> ProcessorUI::createKeyboardFocusTraverser()
{
    return std::make_unique<EditorTabOrder>(*this, [this] { return getTabStops(); });
}

std::vector<juce::Component*> ProcessorUI::getTabStops()
{
    // The default is the framework's own order over everything focusable in the editor;
    // EditorTabOrder obtains the list through the callback given above.
    return juce::KeyboardFocusTraverser().getAllComponents(this);
}

juce::Component* ProcessorUI::getOpenPage() const
{
    // The dialog is tested first because it can open over a visible preferences page. Escape then
    // cancels the dialog, and a second Escape the page.
    if (presetFileDialog != nullptr && presetFileDialog->isVisible())
        return presetFileDialog.get();
    if (preferencesPage != nullptr && preferencesPage->isVisible())
        return preferencesPage.get();
    return nullptr;
}

// Does nothing here; it is called whenever the visibility of the preferences page or file dialog
// changes.
void ProcessorUI::openPageChanged() {}

void ProcessorUI::componentVisibilityChanged(juce::Component&)
{
    openPageChanged();
}

bool ProcessorUI::cancelOpenPage()
{
    juce::Component* const page = getOpenPage();
    if (page == nullptr)
        return false;
    if (page == presetFileDialog.get())
        presetFileDialog->cancel();
    else
        preferencesPage->cancel();
    return true;
}

void ProcessorUI::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    if (!minimumSizeSet)
    {
        // The first size is the smallest; stored sizes and the resize corner stay between it and
        // maximumSize.
        minimumSizeSet = true;
        constrainer.setMinimumSize(width, height);
        // The maximum is never below the minimum: a first size of 600 by 400 with a maximumSize of
        // 500 allows widths of exactly 600 and heights from 400 to 500.
        constrainer.setMaximumSize(std::max(width, maximumSize), std::max(height, maximumSize));
    }
    if (preferencesPage != nullptr)
        preferencesPage->setBounds(0, headerHeight, width, std::max(0, height - headerHeight));
    if (presetFileDialog != nullptr)
        presetFileDialog->setBounds(0, headerHeight, width, std::max(0, height - headerHeight));
    // Keeps the size keys equal to the size in use, whether it came from the corner, the host
    // window or a stored value.
    setInt(widthKey, width, true);
    setInt(heightKey, getHeight(), true);
    // Sits in the bottom right: in an editor of 600 by 400 the corner starts at 584, 384.
    resizeCorner->setBounds(getWidth() - resizeCornerSize, getHeight() - resizeCornerSize, resizeCornerSize,
                            resizeCornerSize);
}

int ProcessorUI::sizeFrom(const std::shared_ptr<Variant::BaseVariantImpl>& value, int fallback,
                          int minimum) const
{
    const int requested = Variant::holds<int>(value) ? Variant::get<int>(value) : fallback;
    // std::clamp needs its lower bound not to exceed the upper, hence the inner max. With a
    // minimum of 300 and a maximumSize of 2000, a request of 5000 gives 2000 and one of 100 gives
    // 300. The fallback is clamped too.
    return std::clamp(requested, minimum, std::max(minimum, maximumSize));
}

void ProcessorUI::propertyChanged(int key, const std::shared_ptr<Variant::BaseVariantImpl>& value)
{
    // Values may come from the settings file: a value of another type changes nothing.
    if (key == widthKey || key == heightKey)
    {
        if (!resizable)
            return;
        const bool width = key == widthKey;
        if (Variant::holds<int>(value))
        {
            // setBounds() calls resized() before it returns when the size changes, so the size
            // read below is the new one.
            if (width)
                setBounds(getX(), getY(), sizeFrom(value, getWidth(), constrainer.getMinimumWidth()),
                          getHeight());
            else
                setBounds(getX(), getY(), getWidth(),
                          sizeFrom(value, getHeight(), constrainer.getMinimumHeight()));
        }
        // The key holds the size in use, so that a refused size is not stored again.
        const int inUse = width ? getWidth() : getHeight();
        // Writes only when the value differs from the size in use, which ends any repetition: a
        // request of 5000 limited to 2000 is stored as 2000, and 2000 arriving here again changes
        // nothing.
        if (!Variant::holds<int>(value) || Variant::get<int>(value) != inUse)
            setInt(key, inUse, true);
    }
    else if (key == tooltipsKey)
    {
        if (initialised && Variant::holds<bool>(value))
        {
            if (Variant::get<bool>(value))
                tooltipWindow = std::make_unique<juce::TooltipWindow>(this, tooltipDelayMilliseconds);
            else
                tooltipWindow.reset();
        }
    }
    else if (key == languageKey)
    {
        if (!Variant::holds<editing::UILanguage>(value))
            return;
        const editing::UILanguage language = Variant::get<editing::UILanguage>(value);
        PropertyContainer* settings = getApplicationSettings();
        // Choosing the language already in force shows no alert and stores nothing.
        if (language == settings->getUILanguage(interfaceLanguageKey))
            return;
        // Texts in the language still in force; the new one takes effect at the next start.
        showLanguageAlert();
        settings->setUILanguage(interfaceLanguageKey, language);
        // The callback is optional and runs after the setting is stored, so it can read the new
        // language from there.
        if (onInterfaceLanguageChosen)
            onInterfaceLanguageChosen();
    }
    else if (key >= processorPropertyBase)
    {
        // The counterpart of the copying in showPreferences(): rows edit the editor's container,
        // and keys from processorPropertyBase upwards are handed on to the processor. Editor keys
        // handled above do not get this far.
        processor.setProperty(key, value, true);
    }
}

void ProcessorUI::showLanguageAlert()
{
    // The name is put in after translation, because the lookup needs the fixed text with its
    // placeholder.
    const juce::String message = TRANS("The language will be changed when you restart #PLUGINNAME#.")
                                     .replace("#PLUGINNAME#", getName());
    // Owned by the editor, so that it closes with it; a second change replaces the first alert.
    showOwnedAlert(*this, &ProcessorUI::languageAlert, TRANS("Language changed"), message,
                   juce::MessageBoxIconType::InfoIcon, this);
}

void ProcessorUI::showPresetAlert(const juce::String& presetName)
{
    // An editor that is not on the screen (one being built or tested without a display) shows none.
    if (!isShowing())
        return;
    // The preset name goes in last, so that a preset whose name happens to contain #PLUGINNAME# is
    // shown with it unchanged.
    const juce::String message =
        TRANS("\"#PRESETNAME#\" is not a #PLUGINNAME# preset. The settings have not been changed.")
            .replace("#PLUGINNAME#", getName())
            .replace("#PRESETNAME#", presetName);
    showOwnedAlert(*this, &ProcessorUI::presetAlert, TRANS("Preset not loaded"), message,
                   juce::MessageBoxIconType::WarningIcon, this);
}

} // namespace velk::audio
