/*
 * Builds the editor's top bar and turns its clicks into calls on the two objects bound by
 * setEditor: the editor, which loads presets and shows menus and pages, and the preset manager,
 * which does undo, redo and the A/B swap. Size, look and title changes all lead to
 * layoutPresetControls, which also places the search field and its list. Preset names may arrive
 * on another thread, so they pass through a mutex-guarded string to the message thread. Menu
 * choices, failed launches and the delayed closing of the search can come back after the header
 * has gone, so their callbacks hold a SafePointer and test it first.
 */
#include "editor/ProcessorHeaderComponent.h"

#include "editor/AboutDialog.h"
#include "editor/BaseTheme.h"
#include "editor/EmbeddedFonts.h"
#include "editor/FocusKeepingTextEditor.h"
#include "editor/OwnedModalWindow.h"
#include "editor/ProcessorUI.h"
#include "editor/properties/PropertyRepresentationList.h"
#include "plugin/host/ProcessorWrapper.h"
#include "plugin/language/InterfaceLanguage.h"
#include "plugin/language/InterfaceLanguageSetup.h"
#include "plugin/settings/DesktopLauncher.h"

#include <ChoralisResources.h>

#include <algorithm>
#include <initializer_list>

namespace
{

// The vertical sizes fit together: a button reaches from 8 to 8 + 24 = 32, which leaves 8 pixels
// below it in the 40-pixel bar. The results list starts at that same 32, so a change here needs
// one in layoutPresetControls too.
constexpr int buttonSize = 24;
constexpr int buttonTop = 8;
constexpr int searchResultsHeight = 240;

// These code points lie in Unicode's private use area, so they mean something only in a font that
// assigns them. They become icons through EmbeddedFonts::iconGlyph and would not show properly as
// ordinary button text.
constexpr juce::juce_wchar copyRightGlyph = 0xf061;
constexpr juce::juce_wchar copyLeftGlyph = 0xf060;
constexpr juce::juce_wchar nextGlyph = 0xf054;
constexpr juce::juce_wchar previousGlyph = 0xf053;
constexpr juce::juce_wchar searchGlyph = 0xf002;

/** The maker's web site; a language file may replace it (translations are checked to be https). */
constexpr const char* makerWebsite = JucePlugin_ManufacturerWebsite;

// Gives a null pointer when the data cannot be read as an image, so a caller must test the result
// before using it, as the constructor does for the mirrored arrow.
std::unique_ptr<juce::Drawable> drawableOf(const char* data, int size)
{
    return juce::Drawable::createFromImageData(data, static_cast<size_t>(size));
}

std::unique_ptr<IconButton> makeIconButton(const juce::String& name, const juce::String& tooltip, int edges)
{
    auto button = std::make_unique<IconButton>(name);
    button->setTooltip(tooltip);
    // Connected edges tell the look which sides touch a neighbour, so that a row of buttons can be
    // drawn as one group. The flags must match the positions set in resized and
    // layoutPresetControls.
    button->setConnectedEdges(edges);
    return button;
}

std::unique_ptr<IconButton> makeGlyphButton(const juce::String& name, juce::juce_wchar glyph,
                                            const juce::String& tooltip, int edges)
{
    auto button = makeIconButton(name, tooltip, edges);
    button->setIcon(EmbeddedFonts::iconGlyph(glyph));
    return button;
}

std::unique_ptr<juce::TextButton> makeTextButton(const juce::String& name, const juce::String& text,
                                                 const juce::String& tooltip, int edges)
{
    auto button = std::make_unique<juce::TextButton>(name, tooltip);
    // A JUCE button starts with its component name as its text, so without this call the button
    // would read "aSettingsButton" rather than "A".
    button->setButtonText(text);
    button->setConnectedEdges(edges);
    return button;
}

/** The current-preset button: the framework's text button drawing, but the name on one line,
    shortened with an ellipsis when it is too long, so that long names never shrink or wrap. */
class PresetNameButton : public juce::TextButton
{
public:
    PresetNameButton(const juce::String& name, const juce::String& tooltip)
        : juce::TextButton(name, tooltip)
    {
    }

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override
    {
        auto& look = getLookAndFeel();
        // The toggle state picks the colours here and for the text below, as the framework's own
        // text button does, so a theme that sets the usual button colours applies to this one too.
        look.drawButtonBackground(g, *this, findColour(getToggleState() ? buttonOnColourId : buttonColourId),
                                  highlighted, down);
        g.setFont(look.getTextButtonFont(*this, getHeight()));
        g.setColour(findColour(getToggleState() ? textColourOnId : textColourOffId)
                        .withMultipliedAlpha(isEnabled() ? 1.0f : 0.5f));
        // Six pixels stay free on each side, so a button 244 pixels wide leaves 232 for the name.
        // The last argument asks for the ellipsis.
        g.drawText(getButtonText(), getLocalBounds().reduced(6, 0), juce::Justification::centred, true);
    }
};

/** The about box's window, white, with the native title bar, not resizable. Its close button,
    Escape, Return and the dialog's OK end its modal state without hiding it: its owner then gives
    the keyboard focus back before the window goes (the framework's dialog would hide first, and the
    window manager would focus another program's window). */
class AboutWindow : public juce::DialogWindow
{
public:
    AboutWindow(const juce::String& name, juce::Component* centreAround)
        : juce::DialogWindow(name, juce::Colours::white, true, true,
                             juce::Component::getApproximateScaleFactorForComponent(centreAround))
    {
        setUsingNativeTitleBar(true);
        setResizable(false, false);
    }

    void closeButtonPressed() override { close(); }

    bool escapeKeyPressed() override
    {
        close();
        return true;
    }

    /** Return closes the box as OK does, wherever the focus is in it. */
    bool keyPressed(const juce::KeyPress& key) override
    {
        // KeyPress compares the modifiers as well, so only a plain Return closes the box. Return
        // with Shift or Ctrl goes on to the base class like other keys.
        if (key != juce::KeyPress(juce::KeyPress::returnKey))
            return juce::DialogWindow::keyPressed(key);
        close();
        return true;
    }

private:
    // The one way out for the close button, Escape and Return. The argument false makes the test
    // count this window as modal even when another modal component lies on top of it. Ending the
    // modal state leaves the window visible and tells its owner through the modal callback; hiding
    // is only for a window that is not modal.
    void close()
    {
        if (isCurrentlyModal(false))
            exitModalState(0);
        else
            setVisible(false);
    }
};

} // namespace

// Creates every control before the first layout. The order matters at the end: setSize calls
// resized, which uses all the buttons and the search field without testing them, so a new control
// has to be made before that call.
ProcessorHeaderComponent::ProcessorHeaderComponent()
{
    constexpr int left = juce::Button::ConnectedOnLeft;
    constexpr int right = juce::Button::ConnectedOnRight;

    logoButton = std::make_unique<juce::DrawableButton>("", juce::DrawableButton::ImageFitted);
    const auto logo = drawableOf(ChoralisResources::velklogo_svg, ChoralisResources::velklogo_svgSize);
    // The button keeps its own copies of the images, so the local drawable may go at the end of
    // the constructor.
    logoButton->setImages(logo.get());
    logoButton->setTooltip(TRANS("Velk Digital"));
    logoButton->setWantsKeyboardFocus(false);

    undoButton = makeIconButton("undoButton", TRANS("Undo last changes"), right);
    undoButton->setButtonText(TRANS("<-"));
    undoButton->setDrawable(
        drawableOf(ChoralisResources::undoarrow_svg, ChoralisResources::undoarrow_svgSize));

    redoButton = makeIconButton("redoButton", TRANS("Redo changes"), left);
    redoButton->setButtonText(TRANS("->"));
    // Redo uses the undo arrow flipped about its own vertical centre line: x becomes 2c - x, so
    // with a centre at 12 a point at 4 moves to 20. Scaling by -1 without the centre would push
    // the picture to negative coordinates. The flip is skipped when the image could not be read.
    auto mirrored = drawableOf(ChoralisResources::undoarrow_svg, ChoralisResources::undoarrow_svgSize);
    if (mirrored != nullptr)
        mirrored->setTransform(
            juce::AffineTransform::scale(-1.0f, 1.0f, mirrored->getDrawableBounds().getCentreX(), 0.0f));
    redoButton->setDrawable(std::move(mirrored));

    aSettingsButton = makeTextButton("aSettingsButton", "A", TRANS("Load A settings"), right);
    bSettingsButton = makeTextButton("bSettingsButton", "B", TRANS("Load B settings"), left);
    copyButton = makeGlyphButton("copyButton", copyRightGlyph, TRANS("Copy settings"), left | right);

    menuButton = makeIconButton("menuButton", TRANS("Display menu"), 0);
    menuButton->setDrawable(drawableOf(ChoralisResources::menu_svg, ChoralisResources::menu_svgSize));

    nextPresetButton = makeGlyphButton("nextPresetButton", nextGlyph, TRANS("Load next preset"), left);
    previousPresetButton =
        makeGlyphButton("previousPresetButton", previousGlyph, TRANS("Load previous preset"), right);
    searchPresetButton =
        makeGlyphButton("searchPresetButton", searchGlyph, TRANS("Search for presets"), left | right);
    currentPresetButton =
        std::make_unique<PresetNameButton>("currentPresetButton", TRANS("Show available presets"));
    // Stands in until setEditor puts the manager's current preset name here.
    currentPresetButton->setButtonText(TRANS("Reset"));
    currentPresetButton->setConnectedEdges(left | right);

    const std::initializer_list<juce::Button*> buttons{
        logoButton.get(),         undoButton.get(),         redoButton.get(),
        aSettingsButton.get(),    bSettingsButton.get(),    copyButton.get(),
        menuButton.get(),         nextPresetButton.get(),   previousPresetButton.get(),
        searchPresetButton.get(), currentPresetButton.get()};
    for (juce::Button* button : buttons)
    {
        // Tab reaches the buttons; a click leaves the keyboard focus where it was, so that a later
        // Return or space presses no button the user only clicked.
        button->setMouseClickGrabsKeyboardFocus(false);
        addAndMakeVisible(*button);
        button->addListener(this);
    }

    presetSearchField = std::make_unique<FocusKeepingTextEditor>("presetSearchField");
    presetSearchField->setMultiLine(false);
    // Added but left invisible: openSearch shows it in place of the current-preset button.
    addChildComponent(*presetSearchField);

    // The comparison starts on side A. Without a notification buttonClicked does not run, so the
    // settings are not swapped.
    aSettingsButton->setToggleState(true, juce::dontSendNotification);
    setSize(800, 200);
    // The bar itself takes no clicks while its children still do.
    setInterceptsMouseClicks(false, true);
}

ProcessorHeaderComponent::~ProcessorHeaderComponent()
{
    // Once removed, no notification runs or follows on any thread; then none is left waiting.
    if (settingsManager != nullptr)
        settingsManager->removeListener(this);
    cancelPendingUpdate();
    // The list reads its rows from searchResults through this object. That vector is declared
    // after the list and would be destroyed before it if the members were left to their own order,
    // so the list goes first here.
    presetSearchResults.reset();
    // Their modal callbacks, still to come, find the header gone.
    aboutWindow.reset();
    launchAlert.reset();
    productMenuItems.clear();
}

// Keeps plain pointers to the editor, its processor and its preset manager, so they must outlive
// the header or be replaced by another call. A repeated call first leaves the old manager, which
// would otherwise go on sending its preset names here. The manager may be null; the title is then
// still shown, but the preset, undo and A/B buttons do nothing.
void ProcessorHeaderComponent::setEditor(velk::audio::ProcessorUI& editorToUse)
{
    if (settingsManager != nullptr)
        settingsManager->removeListener(this);

    editor = &editorToUse;
    processor = &editor->getProcessor();
    settingsManager = editor->getSettingsManager();
    // The processor's name is itself the key for the translation, and comes back unchanged when
    // the language has no entry for it.
    title = juce::translate(juce::String::fromUTF8(processor->getName().c_str()));

    if (settingsManager != nullptr)
    {
        currentPresetButton->setButtonText(settingsManager->getCurrentPresetName());
        settingsManager->addListener(this);
    }
    // The new title may be wider or narrower than the old one, and no resize follows to move the
    // preset controls.
    layoutPresetControls();
    repaint();
}

void ProcessorHeaderComponent::setPageOpen(bool open)
{
    // Goes first because an open search has its list on the parent, where it would lie over the
    // page, and its field has no place in the list of buttons disabled below. Closing the page
    // does not open the search again.
    if (open)
        closeSearch();
    const std::initializer_list<juce::Button*> settingsButtons{
        previousPresetButton.get(), currentPresetButton.get(), nextPresetButton.get(),
        searchPresetButton.get(),   undoButton.get(),          redoButton.get(),
        aSettingsButton.get(),      bSettingsButton.get(),     copyButton.get()};
    for (juce::Button* button : settingsButtons)
    {
        // The framework would leave no component focused.
        if (open && editor != nullptr && button->hasKeyboardFocus(true))
            editor->grabKeyboardFocus();
        button->setEnabled(!open);
    }
}

void ProcessorHeaderComponent::presetChanged(const juce::String& name)
{
    // The latest name wins, whichever thread told it.
    {
        const std::lock_guard<std::mutex> lock(pendingNameMutex);
        pendingName = name;
    }
    // The lock above must be released by now: handleAsyncUpdate takes the same mutex, which is not
    // recursive, and would block for good. On the message thread the button changes at once. An
    // update queued earlier by another thread may still run afterwards, but it reads the same
    // latest name and so does no harm.
    if (juce::MessageManager::existsAndIsCurrentThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void ProcessorHeaderComponent::handleAsyncUpdate()
{
    // The name is copied under the lock and shown after it, so a thread telling the next name
    // never waits for the button to be updated. Several names told before this runs leave only the
    // last.
    juce::String name;
    {
        const std::lock_guard<std::mutex> lock(pendingNameMutex);
        name = pendingName;
    }
    currentPresetButton->setButtonText(name);
}

void ProcessorHeaderComponent::resized()
{
    // All but the logo hang from the right edge. At a width of 800 search starts at 560, next at
    // 584, undo at 624, redo at 648, A at 680, copy at 704, B at 728 and the menu at 760, which
    // ends 8 pixels before the edge.
    const int w = getWidth();
    logoButton->setBounds(8, 0, 80, barHeight);
    undoButton->setBounds(w - 176, buttonTop, buttonSize, buttonSize);
    redoButton->setBounds(w - 152, buttonTop, buttonSize, buttonSize);
    aSettingsButton->setBounds(w - 120, buttonTop, buttonSize, buttonSize);
    copyButton->setBounds(w - 96, buttonTop, buttonSize, buttonSize);
    bSettingsButton->setBounds(w - 72, buttonTop, buttonSize, buttonSize);
    menuButton->setBounds(w - 40, buttonTop, 32, buttonSize);
    nextPresetButton->setBounds(w - 216, buttonTop, buttonSize, buttonSize);
    searchPresetButton->setBounds(w - 240, buttonTop, buttonSize, buttonSize);
    layoutPresetControls();
}

void ProcessorHeaderComponent::lookAndFeelChanged()
{
    layoutPresetControls();
}

void ProcessorHeaderComponent::layoutPresetControls()
{
    const int w = getWidth();
    // Used until a processor is bound, and with a look that is not a BaseTheme and so cannot
    // measure the title.
    float titleWidth = 120.0f;
    if (auto* theme = dynamic_cast<BaseTheme*>(&getLookAndFeel()); theme != nullptr && processor != nullptr)
        titleWidth = theme->getTitleWidth(title);

    // Centred in a wide header, never over the title.
    const int centred = (w - 520) / 2;
    // At a width of 800 the centred start is (800 - 520) / 2 = 140, so a title of 120 leaves x at
    // 140 and one of 200 moves it to 200. At 500 the centred start is -10 and the title's width
    // decides.
    const int x = std::max(static_cast<int>(titleWidth), centred);
    previousPresetButton->setBounds(x + 152, buttonTop, buttonSize, buttonSize);
    // The right end is x + 176 + w - x - 416 = w - 240, just where the search button begins,
    // whatever x is. With w = 800 and x = 140 the button runs from 316 to 560. In a narrow header,
    // such as w = 500 and x = 120, the width would be -36 and is held at 0.
    const juce::Rectangle<int> current(x + 176, buttonTop, std::max(0, w - x - 416), buttonSize);
    currentPresetButton->setBounds(current);
    presetSearchField->setBounds(current);

    // The list belongs to the parent and reaches below the bar.
    if (presetSearchResults != nullptr)
        presetSearchResults->setBounds(getX() + current.getX(), getY() + 32, current.getWidth(),
                                       searchResultsHeight);
}

juce::Colour ProcessorHeaderComponent::colourOr(int colourId, juce::Colour fallback) const
{
    // Asking a look for a colour it does not have trips a JUCE assertion and gives black, so both
    // places are tested first. The || binds tighter than the ?, so the fallback is used only when
    // neither has the colour.
    return isColourSpecified(colourId) || getLookAndFeel().isColourSpecified(colourId) ? findColour(colourId)
                                                                                       : fallback;
}

void ProcessorHeaderComponent::paint(juce::Graphics& g)
{
    if (processor == nullptr)
        return;

    const int w = getWidth();
    const float middle = static_cast<float>(w) * 0.5f;
    // The shadow fades from black at an alpha of 50 out of 255, about a fifth, at y = 40 to
    // nothing at y = 46. It is drawn with any look, before the bar itself.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x32000000), middle, static_cast<float>(barHeight),
                                           juce::Colours::transparentBlack, middle,
                                           static_cast<float>(barHeight + shadowHeight), false));
    g.fillRect(0, barHeight, w, shadowHeight);

    auto* theme = dynamic_cast<BaseTheme*>(&getLookAndFeel());
    if (theme == nullptr)
    {
        g.setColour(juce::Colours::white);
        g.fillRect(0, 0, w, barHeight);
        return;
    }

    // The host's track, as the host adapter stored it.
    const auto colourValue = processor->getProperty(velk::ProcessorWrapper::trackColourKey);
    // The property may be absent or hold another type, so it is read only after the type test.
    // Transparent black then stands for no track colour.
    const juce::Colour trackColour = Variant::holds<unsigned int>(colourValue)
                                         ? juce::Colour(Variant::get<unsigned int>(colourValue))
                                         : juce::Colours::transparentBlack;
    const juce::String trackName =
        processor->holdsString(velk::ProcessorWrapper::trackNameKey)
            ? juce::String::fromUTF8(processor->getString(velk::ProcessorWrapper::trackNameKey).c_str())
            : juce::String();
    // The limit passed here follows the layout, 16 pixels before the previous button: 292 - 16 =
    // 276 when x is 140 in an 800-pixel header.
    theme->drawProcessorHeader(g, w, barHeight, previousPresetButton->getX() - 16, title, trackName,
                               trackColour);
}

// The order of the branches carries a rule. Logo, menu, search and current preset come before the
// test for a missing preset manager; the branches after it use the manager without testing it
// again, so a new button that needs it belongs below that test.
void ProcessorHeaderComponent::buttonClicked(juce::Button* button)
{
    if (editor == nullptr)
        return;

    if (button == logoButton.get())
    {
        openMakerWebsite();
    }
    else if (button == menuButton.get())
    {
        showMainMenu();
    }
    else if (button == searchPresetButton.get())
    {
        if (isSearching())
            closeSearch();
        else
            openSearch();
    }
    else if (button == currentPresetButton.get())
    {
        editor->showPresetMenu(currentPresetButton.get());
    }
    else if (settingsManager == nullptr)
    {
        return;
    }
    else if (button == undoButton.get())
    {
        settingsManager->undo();
    }
    else if (button == redoButton.get())
    {
        settingsManager->redo();
    }
    else if (button == aSettingsButton.get() || button == bSettingsButton.get())
    {
        // Exactly one side is shown; clicking it again changes nothing.
        const bool showA = button == aSettingsButton.get();
        // A click does not change the toggle state by itself, so it still tells which side was
        // shown. With A shown, a click on B finds B off, swaps once, turns A off and B on, and
        // sets the left arrow. A second click on B finds it on and stops here; another swap would
        // show A's settings under a lit B.
        if (button->getToggleState())
            return;
        settingsManager->swapAB();
        aSettingsButton->setToggleState(showA, juce::dontSendNotification);
        bSettingsButton->setToggleState(!showA, juce::dontSendNotification);
        // The copy button sits between A and B, so the arrow points from the side now shown to the
        // other.
        copyButton->setIcon(EmbeddedFonts::iconGlyph(showA ? copyRightGlyph : copyLeftGlyph));
    }
    else if (button == copyButton.get())
    {
        settingsManager->storeABSnapshot();
    }
    else if (button == nextPresetButton.get())
    {
        stepPreset(1);
    }
    else if (button == previousPresetButton.get())
    {
        stepPreset(-1);
    }
}

// Expects the editor and the preset manager to be set, which buttonClicked has made sure of.
void ProcessorHeaderComponent::stepPreset(int step)
{
    const int count = settingsManager->getNumPresets();
    if (count <= 0)
        return;
    // After a row that could not be loaded (its alert told why), the next step goes on from that row
    // instead of trying it again, as long as the current row has not changed since.
    const int current = settingsManager->getCurrentPresetIndex();
    // The refused row counts only while it still lies within the list, which may have become
    // shorter, and while the current row is the one it was refused after. For example, with row 2
    // current and row 3 refused, the next click starts from 3 and tries row 4.
    const int from =
        refusedRow >= 0 && refusedRow < count && refusedAfterRow == current ? refusedRow : current;
    // The remainder of a negative number is negative in C++, so count is added and the remainder
    // taken again. With 5 presets, a step of -1 from row 0 gives -1, then 4; a step of 1 from row
    // 4 gives 5, then 0.
    const int row = ((from + step) % count + count) % count;
    if (editor->loadPresetRow(row))
    {
        refusedRow = -1;
        return;
    }
    // Both rows are kept together, so a preset loaded by another way makes this refusal lapse as
    // soon as the current row differs.
    refusedRow = row;
    refusedAfterRow = current;
}

bool ProcessorHeaderComponent::isSearching() const
{
    // The toggle state is the only record of an open search, so openSearch and closeSearch must
    // each set it along with the list.
    return searchPresetButton->getToggleState();
}

// Does nothing without a parent to hold the list or a manager to search in. The search button then
// stays off, since it is switched on only after this test.
void ProcessorHeaderComponent::openSearch()
{
    juce::Component* const parent = getParentComponent();
    if (parent == nullptr || settingsManager == nullptr)
        return;

    presetSearchResults = std::make_unique<juce::ListBox>("presetSearchResults", this);
    parent->addAndMakeVisible(*presetSearchResults);
    // The list has no size until it is laid out, and it gets its bounds only while
    // presetSearchResults is set, so this has to follow its creation.
    layoutPresetControls();
    presetSearchResults->setColour(juce::ListBox::backgroundColourId,
                                   colourOr(BaseTheme::panelColourId, juce::Colour(0xff454954)));
    presetSearchResults->setMouseMoveSelectsRows(true);
    // Keys choose nothing in the list: it is no Tab stop, and a click on it or its scroll bar leaves
    // the keyboard with the field.
    presetSearchResults->setWantsKeyboardFocus(false);
    presetSearchResults->setMouseClickGrabsKeyboardFocus(false);
    presetSearchResults->getViewport()->setMouseClickGrabsKeyboardFocus(false);
    presetSearchResults->getVerticalScrollBar().setMouseClickGrabsKeyboardFocus(false);
    presetSearchResults->getHorizontalScrollBar().setMouseClickGrabsKeyboardFocus(false);
    searchPresetButton->setToggleState(true, juce::dontSendNotification);

    // The field keeps its text and searchResults its rows from the last search, so both show again
    // at once. Selecting the text lets the first key typed replace it.
    presetSearchField->selectAll();
    presetSearchField->setVisible(true);
    presetSearchField->addListener(this);
    currentPresetButton->setVisible(false);
    // JUCE expects a component to be on the screen when it asks for the keyboard focus.
    if (presetSearchField->isShowing())
        presetSearchField->grabKeyboardFocus();
}

// May be called at any time, since a closed search returns at once. The delayed call from
// listBoxItemClicked relies on this when the search was closed in the meantime. The listener added
// by openSearch is removed again, so that each opening starts with one registration.
void ProcessorHeaderComponent::closeSearch()
{
    if (!isSearching())
        return;
    presetSearchResults.reset();
    searchPresetButton->setToggleState(false, juce::dontSendNotification);
    presetSearchField->setVisible(false);
    presetSearchField->removeListener(this);
    currentPresetButton->setVisible(true);
}

void ProcessorHeaderComponent::textEditorTextChanged(juce::TextEditor& field)
{
    // The results are replaced before the list is told, because updateContent asks getNumRows for
    // the new count straight away.
    if (settingsManager != nullptr)
        settingsManager->findPresets(field.getText(), searchResults);
    if (presetSearchResults != nullptr)
        presetSearchResults->updateContent();
}

int ProcessorHeaderComponent::getNumRows()
{
    return static_cast<int>(searchResults.size());
}

void ProcessorHeaderComponent::paintListBoxItem(int row, juce::Graphics& g, int width, int height,
                                                bool selected)
{
    // Filled before the row is tested: a JUCE list box may ask for a row beyond the last result,
    // which then gets only its background.
    g.fillAll(selected ? colourOr(BaseTheme::accentColourId, juce::Colour(0xffeeac18))
                       : colourOr(BaseTheme::panelColourId, juce::Colour(0xff454954)));
    if (row < 0 || row >= getNumRows())
        return;
    g.setColour(selected ? juce::Colours::black : juce::Colours::white);
    // The name has 4 pixels free on each side, so a row of 244 leaves it 236. Below 9 pixels the
    // width is set to 0 rather than going negative.
    g.drawText(searchResults[static_cast<size_t>(row)].name, 4, 0, width < 9 ? 0 : width - 8, height,
               juce::Justification::centredLeft, true);
}

// The editor needs no test here: the list exists only when openSearch found a preset manager, and
// setEditor sets that together with the editor. The row is tested because the results may have
// changed since the list was drawn.
void ProcessorHeaderComponent::listBoxItemClicked(int row, const juce::MouseEvent&)
{
    if (row < 0 || row >= getNumRows())
        return;

    // Loaded as an import: an undo step first, and a row without a file (the reset row) or a file
    // that is refused changes nothing. The list closes on the next message, not inside its own
    // mouse handling.
    editor->importPreset(searchResults[static_cast<size_t>(row)].path);
    juce::Component::SafePointer<ProcessorHeaderComponent> header(this);
    juce::MessageManager::callAsync(
        [header]
        {
            if (header != nullptr)
                header->closeSearch();
        });
}

void ProcessorHeaderComponent::showMainMenu()
{
    // Built anew for each opening, because the ticks, the preference rows and the state of the
    // preset file dialog may have changed since the last one.
    buildMainMenu();
    juce::Component::SafePointer<ProcessorHeaderComponent> header(this);
    editor->showMenu(mainMenu, *menuButton,
                     [header](int itemId)
                     {
                         if (header != nullptr)
                             header->mainMenuItemChosen(itemId);
                     });
}

void ProcessorHeaderComponent::buildMainMenu()
{
    mainMenu.clear();
    if (editor == nullptr)
        return;

    if (productMenuItems.size() > 0)
    {
        // The items come in the order of the map's slots, not the order they were added. Their
        // identifiers must differ from 0, which means dismissed, and from 8193, 8194 and 8196,
        // which mainMenuItemChosen handles before it asks the listeners.
        for (juce::HashMap<int, ProductMenuItem>::Iterator item(productMenuItems); item.next();)
            mainMenu.addItem(item.getKey(), item.getValue().text, item.getValue().enabled,
                             item.getValue().ticked);
        mainMenu.addSeparator();
    }
    if (helpAvailable)
        mainMenu.addItem(helpItem, TRANS("Help..."));

    // The rows are asked for only to know whether there are any.
    velk::PropertyRepresentationList rows;
    editor->addPreferenceProperties(rows);
    if (settingsManager != nullptr)
        settingsManager->addPreferenceProperties(rows);
    if (!rows.empty())
        mainMenu.addItem(preferencesItem, TRANS("Show Preferences..."),
                         editor->getPresetFileDialog() == nullptr);

    // May directly follow the separator after the product's items when help and preferences are
    // both absent; PopupMenu shows adjacent separators as one.
    mainMenu.addSeparator();
    mainMenu.addItem(aboutItem, TRANS("About") + " " + title + "...");
}

void ProcessorHeaderComponent::mainMenuItemChosen(int itemId)
{
    if (itemId == aboutItem)
        showAboutBox();
    else if (itemId == helpItem)
        showHelp();
    else if (itemId == preferencesItem && editor != nullptr)
        editor->showPreferences();
    else
        handleMenuItem(itemId);
}

void ProcessorHeaderComponent::reservedHook() {}

void ProcessorHeaderComponent::handleMenuItem(int itemId)
{
    // Counting down lets a listener remove itself during the call: with three listeners, when the
    // one at index 2 goes, index 1 is still the next one due.
    for (int index = headerListeners.size(); --index >= 0;)
        headerListeners[index]->menuItemSelected(itemId);
}

void ProcessorHeaderComponent::addListener(Listener* listener)
{
    // The header does not own its listeners, so each must be removed before it is destroyed.
    // Nothing checks for duplicates: a listener added twice is called twice, and one removal takes
    // out both entries.
    headerListeners.add(listener);
}

void ProcessorHeaderComponent::removeListener(Listener* listener)
{
    headerListeners.removeAllInstancesOf(listener);
}

void ProcessorHeaderComponent::showAboutBox()
{
    // One flag is passed to the listeners in turn, and the loop does not stop when it is set, so a
    // listener called later still hears of the request and sees what the earlier ones decided.
    bool handled = false;
    for (int index = headerListeners.size(); --index >= 0;)
    {
        // A listener may remove several others while it is called. If the one at index 2 leaves
        // only one entry, the next index 1 is brought back to 0. With none left it becomes -1,
        // which skips the call and ends the loop.
        index = std::min(index, headerListeners.size() - 1);
        if (index >= 0)
            headerListeners[index]->aboutBoxRequested(handled);
    }
    if (handled)
        return;

    auto dialog = std::make_unique<AboutDialog>();
    dialog->setProductName(title);
    aboutWindow = std::make_unique<AboutWindow>(TRANS("About") + " " + title, getParentComponent());
    // The window takes over the dialog and deletes it with itself, hence the release.
    aboutWindow->setContentOwned(dialog.release(), true);
    // The dialog's fixed size inside the native title bar.
    aboutWindow->setContentComponentSize(AboutDialog::dialogWidth, AboutDialog::dialogHeight);
    // Comes after the size has been set, since centring uses the window's final width and height.
    aboutWindow->centreAroundComponent(getParentComponent(), aboutWindow->getWidth(),
                                       aboutWindow->getHeight());
    // The header owns it rather than the window itself, so that it closes with the editor.
    enterOwnedModalState(*this, &ProcessorHeaderComponent::aboutWindow);
    aboutWindow->setAlwaysOnTop(true);
}

void ProcessorHeaderComponent::closeWindows()
{
    aboutWindow.reset();
    launchAlert.reset();
}

void ProcessorHeaderComponent::showHelp()
{
    if (processor == nullptr)
        return;

    // findHelpFile may return a path it has not tested, so the file is checked here before English
    // is tried. For a language without help, the processor's name, the plug-in's name and the
    // fallback name are tried with that language's code, then all three with "en".
    juce::String path = findHelpFile(juce::String(velk::editing::getLanguageCode()));
    if (path.isEmpty() || !juce::File(path).existsAsFile())
        path = findHelpFile("en");

    // The desktop's viewer would say nothing about a file that is missing, a start that failed or a
    // program that found nothing to show the file with.
    if (path.isEmpty() || !juce::File(path).existsAsFile())
    {
        showLaunchAlert(TRANS("Help"),
                        TRANS("The help of #PLUGINNAME# is not installed.").replace("#PLUGINNAME#", title));
        return;
    }
    // Path is captured by value because this runs when the viewer has ended, long after showHelp
    // has returned. It is put into the text last, so a path that happens to contain #STATUS# stays
    // as it is.
    const auto whenFinished =
        alertWhenFailed(TRANS("Help"),
                        [path](int exitStatus)
                        {
                            return TRANS("The help could not be opened: xdg-open could not "
                                         "show it (exit status #STATUS#). You can open the "
                                         "file yourself: #FILE#")
                                .replace("#STATUS#", juce::String(exitStatus))
                                .replace("#FILE#", path);
                        });
    // A start that fails is reported here at once; a program that starts but ends with an error is
    // reported through whenFinished.
    if (!velk::DesktopLauncher::openFile(juce::File(path), whenFinished))
        showLaunchAlert(TRANS("Help"),
                        TRANS("The help could not be opened: no program to open it (xdg-open) was found."));
}

void ProcessorHeaderComponent::openMakerWebsite()
{
    // The address is its own translation key, so a language without an entry for it gives back the
    // built-in address, which goes through the same https test.
    const juce::String address = juce::translate(makerWebsite);
    // A translation that is no https address is never started.
    if (!velk::DesktopLauncher::isWebAddress(address))
        return;
    const auto whenFinished =
        alertWhenFailed(TRANS("Velk Digital"),
                        [address](int exitStatus)
                        {
                            return TRANS("The web page could not be opened: xdg-open could "
                                         "not show it (exit status #STATUS#). You can open "
                                         "the address yourself: #ADDRESS#")
                                .replace("#STATUS#", juce::String(exitStatus))
                                .replace("#ADDRESS#", address);
                        });
    if (!velk::DesktopLauncher::openWebPage(address, whenFinished))
        showLaunchAlert(TRANS("Velk Digital"),
                        TRANS("The web page could not be opened: no program to open it (xdg-open) was found. "
                              "Its address is #ADDRESS#")
                            .replace("#ADDRESS#", address));
}

velk::DesktopLauncher::Finished
ProcessorHeaderComponent::alertWhenFailed(const juce::String& alertTitle,
                                          std::function<juce::String(int exitStatus)> message)
{
    juce::Component::SafePointer<ProcessorHeaderComponent> header(this);
    // Everything is captured by value, as the call comes after this method has returned. The
    // header is tested only in the inner function, on the message thread where components are
    // destroyed; a test out here could be outdated by the time the alert opens. Status 0 posts
    // nothing, while status 3 posts an alert with the text of message(3).
    return [header, alertTitle, message](int exitStatus)
    {
        // On the launcher's thread: the alert waits for the message thread and for a header that still
        // exists then.
        if (exitStatus != 0)
            juce::MessageManager::callAsync(
                [header, alertTitle, message, exitStatus]
                {
                    if (header != nullptr)
                        header->showLaunchAlert(alertTitle, message(exitStatus));
                });
    };
}

void ProcessorHeaderComponent::showLaunchAlert(const juce::String& alertTitle, const juce::String& message)
{
    // A program that fails after the editor has closed (or left its window) tells no one.
    if (!isShowing())
        return;
    // Handing over the launchAlert member lets closeWindows and the destructor take the alert
    // down.
    showOwnedAlert(*this, &ProcessorHeaderComponent::launchAlert, alertTitle, message,
                   juce::MessageBoxIconType::WarningIcon, getParentComponent());
}

// Tries the names from the most specific to the most general. The first two are returned only if
// their file exists; the last is returned as it is, so the caller has to check it.
juce::String ProcessorHeaderComponent::findHelpFile(const juce::String& languageCode) const
{
    if (processor == nullptr)
        return {};

    const juce::String processorName = juce::String::fromUTF8(processor->getName().c_str());
    if (const juce::File file = getHelpFilePath(processorName, languageCode); file.existsAsFile())
        return file.getFullPathName();

    // The plug-in name the host adapter stored.
    const juce::String pluginName =
        processor->holdsString(velk::ProcessorWrapper::pluginNameKey)
            ? juce::String::fromUTF8(processor->getString(velk::ProcessorWrapper::pluginNameKey).c_str())
            : processorName;
    if (const juce::File file = getHelpFilePath(pluginName, languageCode); file.existsAsFile())
        return file.getFullPathName();

    return getHelpFilePath(velk::InterfaceLanguageSetup::fallbackName, languageCode).getFullPathName();
}

juce::File ProcessorHeaderComponent::getHelpFilePath(const juce::String& name,
                                                     const juce::String& languageCode)
{
    return velk::editing::getInstalledLanguageFile("Help", name, languageCode, ".html");
}
