#include "plugin/product/ChoralisStandInUI.h"

namespace velk::audio
{

ChoralisStandInUI::ChoralisStandInUI(BaseAudioProcessor& processorToEdit)
    : ProcessorUI(processorToEdit)
{
    setOpaque(true);
    setSize(initialWidth, initialHeight);
    showPreferences();
}

void ChoralisStandInUI::refresh() {}

void ChoralisStandInUI::paint(juce::Graphics& g)
{
    g.fillAll(findColour(juce::ResizableWindow::backgroundColourId));
    paintBackground(g, getWidth(), getHeight());
}

} // namespace velk::audio
