#include "editor/BaseTheme.h"

juce::Colour BaseTheme::getInnerShadowColour()
{
    return juce::Colours::transparentBlack;
}

float BaseTheme::getFontScale()
{
    return 1.0f;
}
