#include "editor/SliderValueBox.h"

#include "editor/FocusKeepingTextEditor.h"

SliderValueBox::SliderValueBox()
    : juce::Label({}, {})
{
}

void SliderValueBox::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) {}

void SliderValueBox::paint(juce::Graphics& g)
{
    juce::Label::paint(g);
    if (!hasKeyboardFocus(false) || isBeingEdited())
        return;
    // The outline of the field, as the box shows it while it is being edited.
    g.setColour(isColourSpecified(outlineWhenEditingColourId)
                    ? findColour(outlineWhenEditingColourId)
                    : findColour(juce::TextEditor::focusedOutlineColourId));
    g.drawRect(getLocalBounds(), 2);
}

void SliderValueBox::focusGained(FocusChangeType cause)
{
    juce::Label::focusGained(cause);
    repaint();
}

void SliderValueBox::focusLost(FocusChangeType cause)
{
    juce::Label::focusLost(cause);
    repaint();
}

std::unique_ptr<juce::ComponentTraverser> SliderValueBox::createKeyboardFocusTraverser()
{
    // An editable label is a focus container of its own, with the framework's order.
    if (juce::Component* const parent = getParentComponent())
        return parent->createKeyboardFocusTraverser();
    return juce::Component::createKeyboardFocusTraverser();
}

void SliderValueBox::editorAboutToBeHidden(juce::TextEditor* field)
{
    juce::Label::editorAboutToBeHidden(field);
    // The field's end would leave no component focused. A click elsewhere in the editor closes the
    // field first (the box is modal while it is edited) and then moves the focus on itself; a focus
    // that has left the field already (another window, Tab) is left alone.
    if (field != nullptr && field->hasKeyboardFocus(true) && isShowing() && getWantsKeyboardFocus())
        grabKeyboardFocus();
}

std::unique_ptr<juce::AccessibilityHandler> SliderValueBox::createAccessibilityHandler()
{
    return createIgnoredAccessibilityHandler(*this);
}

juce::TextEditor* SliderValueBox::createEditorComponent()
{
    auto field = std::make_unique<FocusKeepingTextEditor>(getName());
    field->applyFontToAllText(getLookAndFeel().getLabelFont(*this));
    copyAllExplicitColoursTo(*field);
    const auto copyIfSpecified = [this, &field](int labelColourId, int fieldColourId)
    {
        if (isColourSpecified(labelColourId) || getLookAndFeel().isColourSpecified(labelColourId))
            field->setColour(fieldColourId, findColour(labelColourId));
    };
    copyIfSpecified(textWhenEditingColourId, juce::TextEditor::textColourId);
    copyIfSpecified(backgroundWhenEditingColourId, juce::TextEditor::backgroundColourId);
    copyIfSpecified(outlineWhenEditingColourId, juce::TextEditor::focusedOutlineColourId);
    return field.release();
}
