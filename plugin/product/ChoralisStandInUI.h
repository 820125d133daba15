#pragma once

#include "editor/ProcessorHeaderComponent.h"
#include "editor/ProcessorUI.h"

namespace velk::audio
{

/** The product's editor until its own (ChoralisUI) exists: the editor base at the product's first
    size, 720 × 440, on the theme's background, with the header bar across the top and the
    preferences page below it. It has no controls of its own, so refresh has nothing to re-read. */
class ChoralisStandInUI : public ProcessorUI
{
public:
    static constexpr int initialWidth = 720;
    static constexpr int initialHeight = 440;

    explicit ChoralisStandInUI(BaseAudioProcessor& processor);

    void refresh() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    ProcessorHeaderComponent header;
};

} // namespace velk::audio
