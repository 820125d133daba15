/*
 * Lays the header bar across an otherwise empty editor and opens it on the preferences page.
 */
#include "plugin/product/ChoralisStandInUI.h"

namespace velk::audio
{

ChoralisStandInUI::ChoralisStandInUI(BaseAudioProcessor& processorToEdit)
    : ProcessorUI(processorToEdit)
{
    setOpaque(true);
    header.setName("header");
    addAndMakeVisible(header);
    // A changed size calls resized at once, so the header has its bounds before setEditor runs.
    setSize(initialWidth, initialHeight);
    header.setEditor(*this);
    showPreferences();
}

void ChoralisStandInUI::refresh() {}

void ChoralisStandInUI::paint(juce::Graphics& g)
{
    g.fillAll(findColour(juce::ResizableWindow::backgroundColourId));
    paintBackground(g, getWidth(), getHeight());
}

void ChoralisStandInUI::resized()
{
    ProcessorUI::resized();
    header.setBounds(0, 0, getWidth(), ProcessorHeaderComponent::componentHeight);
}

} // namespace velk::audio
