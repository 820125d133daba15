#include "editor/SliderValueBox.h"

#include "editor/FocusKeepingTextEditor.h"

SliderValueBox::SliderValueBox()
    : juce::Label({}, {})
{
}

void SliderValueBox::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) {}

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
