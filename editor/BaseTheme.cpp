/*
 * Holds the defaults that themes inherit, and two helpers that tie them to components.
 * fillBackground finds the theme through the component, so callers need not know which one is in
 * use.
 */
#include "editor/BaseTheme.h"

#include "editor/SliderValueBox.h"

juce::Colour BaseTheme::getInnerShadowColour()
{
    return juce::Colours::transparentBlack;
}

float BaseTheme::getFontScale()
{
    return 1.0f;
}

void BaseTheme::fillBackground(juce::Component& component, juce::Graphics& g)
{
    // getLookAndFeel searches up through the parents, so a component without a look of its own
    // gets the theme of the window around it.
    if (auto* theme = dynamic_cast<BaseTheme*>(&component.getLookAndFeel()))
        theme->drawBackground(g, component.getWidth(), component.getHeight());
    else
        g.fillAll(component.findColour(juce::ResizableWindow::backgroundColourId));
}

juce::Label* BaseTheme::createSliderTextBox(juce::Slider& slider)
{
    // The framework's text box with its colours and layout, in a box whose field keeps its focus.
    const std::unique_ptr<juce::Label> framework(juce::LookAndFeel_V3::createSliderTextBox(slider));
    auto box = std::make_unique<SliderValueBox>();
    box->setJustificationType(framework->getJustificationType());
    box->setKeyboardType(juce::TextInputTarget::decimalKeyboard);
    const int colourIds[] = {juce::Label::textColourId,
                             juce::Label::backgroundColourId,
                             juce::Label::outlineColourId,
                             juce::TextEditor::textColourId,
                             juce::TextEditor::backgroundColourId,
                             juce::TextEditor::outlineColourId,
                             juce::TextEditor::highlightColourId};
    // Only colours set on the framework's box itself are copied; the others are still looked up
    // through the look-and-feel.
    for (const int colourId : colourIds)
        if (framework->isColourSpecified(colourId))
            box->setColour(colourId, framework->findColour(colourId));
    // The caller takes ownership; the framework's box is deleted on return.
    return box.release();
}
