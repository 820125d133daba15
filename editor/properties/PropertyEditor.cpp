/*
 * Builds a form over a property container and decides when its values travel. addProperty picks a
 * row class by representation type, takes the row's control and label as child components and lays
 * the page out. Edits in a row go out through notifyListeners, changes in the container come back
 * through propertyChanged, and applyChanges has the rows write before it tells the listeners. The
 * buttons and keys lead to applyChanges, close or both, and what close does depends on the display
 * mode. In auto size, updateLayout and resized call each other through setBounds until the size
 * stops changing.
 */
#include "editor/properties/PropertyEditor.h"

#include "editor/BaseTheme.h"
#include "editor/properties/ButtonUiElement.h"
#include "editor/properties/HeaderRepresentation.h"
#include "editor/properties/HeaderUiElement.h"
#include "editor/properties/MultipleChoiceUiElement.h"
#include "editor/properties/TextEditorUiElement.h"

#include <algorithm>
#include <utility>

namespace
{

constexpr int margin = 16;
constexpr int labelWidth = 224;
// The control column starts where the label column ends: margin 16 + labelWidth 224 = 240.
constexpr int controlX = 240;
constexpr int minimumRowHeight = 24;
constexpr int rowGap = 8;
constexpr int headerHeight = 32;
// Header height plus the usual gap: 32 + 8 = 40.
constexpr int headerAdvance = 40;
constexpr int buttonRowHeight = 48;
constexpr int autoWidth = 600;

std::unique_ptr<juce::TextButton> makeButton(const juce::String& id, const juce::String& text,
                                             const juce::String& tooltip)
{
    auto button = std::make_unique<juce::TextButton>(text, tooltip);
    button->setComponentID(id);
    return button;
}

} // namespace

void PropertyEditor::Listener::propertiesApplied(PropertyEditor&, velk::PropertyContainer*) {}

void PropertyEditor::Listener::editorNotification(PropertyEditor&, int,
                                                  const std::shared_ptr<Variant::BaseVariantImpl>&)
{
}

PropertyEditor::PropertyEditor(const juce::String& title, velk::PropertyContainer* edited, DisplayMode mode)
    : container(edited)
    , okButton(makeButton("okButton", TRANS("OK"), TRANS("Applies changes and closes window")))
    , cancelButton(
          makeButton("cancelButton", TRANS("Cancel"), TRANS("Closes window without applying any changes")))
    , applyButton(makeButton("applyButton", TRANS("Apply"), TRANS("Applies changes")))
    , displayMode(mode)
{
    setName(title);
    if (container != nullptr)
        container->addListener(this);
    // Calls resized() at once, which places the three buttons and reads displayMode, so those
    // members must be initialised by now. Auto size then replaces the height of 100: without rows
    // it becomes 16 + 48 = 64, or 16 for a bare page.
    setSize(autoWidth, 100);

    addAndMakeVisible(*okButton);
    addAndMakeVisible(*cancelButton);
    addChildComponent(*applyButton);
    for (auto* button : {okButton.get(), cancelButton.get(), applyButton.get()})
        button->addListener(this);

    // A bare page draws no background, so it cannot be opaque.
    setOpaque(displayMode != barePage);
    // The page listens to its own keys, so a key that the focused control leaves unused climbs to
    // the page and reaches keyPressed.
    addKeyListener(this);
}

PropertyEditor::~PropertyEditor()
{
    if (container != nullptr)
        container->removeListener(this);
    removeKeyListener(this);
    // Each row holds a reference to the page, so the rows go while the page is still whole.
    rows.clear();
}

void PropertyEditor::addProperty(std::shared_ptr<velk::BasePropertyRepresentation> representation)
{
    if (representation == nullptr)
        return;
    std::shared_ptr<BasePropertyUiElement> row;
    // A type outside the enumeration matches no case, leaves row null and adds nothing.
    switch (representation->getType())
    {
    case velk::PropertyRepresentationType::TextEditor:
    case velk::PropertyRepresentationType::OtherText:
        row = std::make_shared<TextEditorUiElement>(*this, container, std::move(representation));
        break;
    case velk::PropertyRepresentationType::MultipleChoice:
        row = std::make_shared<MultipleChoiceUiElement>(*this, container, std::move(representation));
        break;
    case velk::PropertyRepresentationType::Button:
        row = std::make_shared<ButtonUiElement>(*this, container, std::move(representation));
        break;
    case velk::PropertyRepresentationType::Header:
        row = std::make_shared<HeaderUiElement>(*this, container, std::move(representation));
        break;
    }
    if (row == nullptr)
        return;
    if (auto* control = row->getEditorComponent())
        addAndMakeVisible(*control);
    if (auto* label = row->getLabel())
        addAndMakeVisible(*label);
    // Shown again now that the control draws with the page's look (a text field keeps the colour
    // its text was set in).
    row->refreshValue();
    rows.push_back(std::move(row));
    updateLayout();
}

void PropertyEditor::addProperties(const velk::PropertyRepresentationList& representations)
{
    for (const auto& representation : representations)
        addProperty(representation);
    updateLayout();
}

void PropertyEditor::clearProperties()
{
    rows.clear(); // the controls and labels leave the page with their rows
    updateLayout();
}

void PropertyEditor::disableAutoSize()
{
    autoSize = false;
    updateLayout();
}

// A listener added twice is told twice.
void PropertyEditor::addListener(Listener* listener)
{
    applyButton->setVisible(true);
    listeners.push_back(listener);
}

void PropertyEditor::updateLayout()
{
    // Rows go top down, label left and control right. A header takes a line of its own. A row
    // without a label shares the line of the control before it, taking up to 32 pixels at its
    // right end (several line up leftwards); without a control before it, it sits at the right.
    // A row with neither label nor control takes no room.
    const int width = getWidth();
    int y = margin;
    juce::Component* previous = nullptr;
    for (const auto& row : rows)
    {
        juce::Label* label = row->getLabel();
        juce::Component* control = row->getEditorComponent();
        if (label != nullptr && control == nullptr)
        {
            label->setBounds(margin, y, width, headerHeight);
            y += headerAdvance;
            // A button after a header must not attach itself to a control above that header.
            previous = nullptr;
        }
        else if (label != nullptr)
        {
            // Reading back the height set by an earlier pass gives the same height again, and the
            // width is reset to the full column, so repeated layouts do not shrink a control
            // further.
            const int height = std::max(control->getHeight(), minimumRowHeight);
            control->setBounds(controlX, y, width - controlX - margin, height);
            label->setBounds(margin, y, labelWidth, height);
            y += height + rowGap;
            previous = control;
        }
        else if (control != nullptr && previous != nullptr)
        {
            // On a page 600 wide the control spans 240 to 584. A first button takes 552 to 584 and
            // leaves the control 344 - 32 - 8 = 304 wide, ending at 544; a second takes 512 to
            // 544, since previous is still the control.
            const auto bounds = previous->getBounds();
            const int taken = std::min(32, bounds.getWidth());
            control->setBounds(bounds.getRight() - taken, bounds.getY(), taken, bounds.getHeight());
            // The inner minimum keeps the width from going negative: a control 36 wide ends up at
            // 36 - 32 - 4 = 0.
            previous->setBounds(
                bounds.withWidth(bounds.getWidth() - taken - std::min(rowGap, bounds.getWidth() - taken)));
        }
        else if (control != nullptr)
        {
            control->setBounds(width - 48, y, 32, std::max(control->getHeight(), minimumRowHeight));
        }
    }
    // A changed size calls resized() and so this method again. That ends because y does not depend
    // on the page's height, and the second pass sets the same bounds. A header and one row 24 high
    // give 16 + 40 + 32 = 88, plus 48 for the buttons.
    if (autoSize)
        setBounds(getX(), getY(), autoWidth, displayMode == barePage ? y : y + buttonRowHeight);
}

void PropertyEditor::resized()
{
    updateLayout();
    // Read only after the layout, which may have changed the height. The buttons end 16 pixels
    // above the bottom edge: 44 - 28.
    const int height = getHeight();
    okButton->setBounds(16, height - 44, 96, 28);
    cancelButton->setBounds(120, height - 44, 96, 28);
    applyButton->setBounds(224, height - 44, 96, 28);
}

void PropertyEditor::paint(juce::Graphics& g)
{
    if (displayMode == barePage)
        return;
    BaseTheme::fillBackground(*this, g);
}

void PropertyEditor::applyChanges()
{
    for (const auto& row : rows)
        row->applyValue();
    // All rows have written by now, so a listener sees the complete set of values. The loop runs
    // over a copy, so a listener may add another during the call; the new one hears of the next
    // apply.
    const auto toTell = listeners;
    for (Listener* listener : toTell)
        listener->propertiesApplied(*this, container);
}

void PropertyEditor::notifyListeners(int key, const std::shared_ptr<Variant::BaseVariantImpl>& value)
{
    const auto toTell = listeners;
    for (Listener* listener : toTell)
        listener->editorNotification(*this, key, value);
}

void PropertyEditor::close(int result)
{
    if (displayMode == embeddedPage)
        setVisible(false);
    else if (displayMode == modalWindow)
        exitModalState(result);
}

void PropertyEditor::cancel()
{
    close(cancelResult);
}

void PropertyEditor::buttonClicked(juce::Button* button)
{
    if (button == applyButton.get())
    {
        applyChanges();
    }
    else if (button == okButton.get())
    {
        // The values are written before the modal state ends, so closed already finds them in the
        // container.
        applyChanges();
        close(okResult);
    }
    else if (button == cancelButton.get())
    {
        cancel();
    }
}

bool PropertyEditor::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    const auto modifiers = key.getModifiers();
    // Return and Escape count only without Shift, Ctrl or Alt; other combinations are left to
    // whoever handles them next.
    if (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown())
        return false;
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        // This also works on a bare page: the rows are written and close does nothing.
        applyChanges();
        close(okResult);
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        cancel();
        return true;
    }
    return false;
}

// The window's close button counts as Cancel. Unlike close, this hides a bare page too.
void PropertyEditor::userTriedToCloseWindow()
{
    if (displayMode == modalWindow)
        exitModalState(cancelResult);
    else
        setVisible(false);
}

void PropertyEditor::propertyChanged(int key, const std::shared_ptr<Variant::BaseVariantImpl>&)
{
    // Several rows may share a key and all of them are refreshed; rows with other keys are left
    // alone, so their unapplied edits survive.
    for (const auto& row : rows)
        if (row->getPropertyKey() == key)
            row->refreshValue();
}

std::unique_ptr<PropertyEditor>
PropertyEditor::showModal(const juce::String& title, velk::PropertyContainer* container,
                          const velk::PropertyRepresentationList& representations, Listener* listener,
                          std::function<void(int)> closed)
{
    auto page = std::make_unique<PropertyEditor>(title, container, modalWindow);
    if (listener != nullptr)
        page->addListener(listener);
    // The placeholder is a header, so applying such a page writes nothing.
    if (representations.empty())
        page->addProperty(velk::makeHeaderRepresentation(TRANS("No properties to edit... :(").toStdString()));
    else
        page->addProperties(representations);

    page->addToDesktop(juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasCloseButton);
    // The rows must be in place before this, since auto size has by then given the page the height
    // used for centring.
    page->centreWithSize(page->getWidth(), page->getHeight());
    // The last argument, false, keeps the framework from deleting the window when it is dismissed,
    // because the returned pointer owns it.
    page->enterModalState(true,
                          juce::ModalCallbackFunction::create(
                              [closed = std::move(closed)](int result)
                              {
                                  if (closed)
                                      closed(result);
                              }),
                          false);
    page->toFront(true);
    return page;
}
