#pragma once

#include "editor/SteelTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The content of the about box: the maker's name, the product's name and version, a copyright line
    with the year of the build and the logo waves on white, with an OK button that closes the window
    holding it. Fixed layout, 400 × 240, in its own steel theme.

    Message thread only.
    @see ProcessorHeaderComponent::showAboutBox, SteelTheme */
class AboutDialog : public juce::Component, public juce::Button::Listener
{
public:
    static constexpr int dialogWidth = 400;
    static constexpr int dialogHeight = 240;

    AboutDialog();
    ~AboutDialog() override;

    /** Shows name as the product's name (without notification). */
    void setProductName(const juce::String& name);

    /** The year of a build-date text such as "Jun 21 2021": its last four characters, or the whole
        text when it is shorter than five characters. */
    static juce::String yearOfBuildDate(const juce::String& buildDate);

    /** The copyright line for a build year, ending with the translated reservation of rights. */
    static juce::String copyrightText(const juce::String& year);

    void paint(juce::Graphics& g) override;
    /** The layout is fixed: nothing to do. */
    void resized() override;
    /** OK closes the window holding the dialog as its close button does (hides any other parent). */
    void buttonClicked(juce::Button* button) override;

private:
    std::unique_ptr<juce::Drawable> logo;
    std::unique_ptr<SteelTheme> theme;
    std::unique_ptr<juce::TextButton> okButton;
    std::unique_ptr<juce::Label> versionLabel;
    std::unique_ptr<juce::Label> copyrightLabel;
    std::unique_ptr<juce::Label> velkLabel;
    std::unique_ptr<juce::Label> productNameLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutDialog)
};
