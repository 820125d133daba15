#include "editor/BaseTheme.h"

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
    if (auto* theme = dynamic_cast<BaseTheme*>(&component.getLookAndFeel()))
        theme->drawBackground(g, component.getWidth(), component.getHeight());
    else
        g.fillAll(component.findColour(juce::ResizableWindow::backgroundColourId));
}
