#include "editor/AboutDialog.h"

#include <ChoralisResources.h>

namespace
{

constexpr juce::uint32 okButtonColour = 0xffffda73;

/** The date the compiler stamps into the build, such as "Jun 21 2021". */
constexpr const char* buildDate = __DATE__;

// The label comes back without a parent: the caller keeps ownership and must add it to the dialog,
// whose coordinates the bounds use.
std::unique_ptr<juce::Label> makeLabel(const juce::String& name, const juce::String& text,
                                       const juce::Font& font, juce::Justification justification,
                                       juce::Rectangle<int> bounds)
{
    auto label = std::make_unique<juce::Label>(name, text);
    label->setFont(font);
    label->setJustificationType(justification);
    label->setEditable(false, false, false);
    label->setBounds(bounds);
    return label;
}

} // namespace

AboutDialog::AboutDialog()
{
    okButton = std::make_unique<juce::TextButton>("okButton");
    okButton->setButtonText(TRANS("OK"));
    okButton->setColour(juce::TextButton::buttonColourId, juce::Colour(okButtonColour));
    okButton->setColour(juce::TextButton::buttonOnColourId, juce::Colour(okButtonColour));
    okButton->addListener(this);
    okButton->setBounds(288, 200, 94, 24);
    addAndMakeVisible(*okButton);

    const juce::String defaultTypeface = juce::Font::getDefaultSansSerifFontName();
    versionLabel = makeLabel("versionLabel", TRANS("#VERSION"), juce::Font(defaultTypeface, "Regular", 15.0f),
                             juce::Justification::centredLeft, {16, 112, 368, 24});
    // Starts empty, since the constructor's last line sets its text. It ends at x = 16 + 256 =
    // 272, clear of the OK button at 288.
    copyrightLabel = makeLabel("copyrightLabel", {}, juce::Font(defaultTypeface, "Regular", 14.0f),
                               juce::Justification::topLeft, {16, 192, 256, 40});
    velkLabel = makeLabel("velkLabel", TRANS("Velk Digital"), juce::Font("Segoe UI", "Bold", 26.0f),
                          juce::Justification::bottomLeft, {16, 32, 368, 32});
    productNameLabel = makeLabel("velkLabel", TRANS("#NAME"), juce::Font("Segoe UI", "Regular", 48.0f),
                                 juce::Justification::centredLeft, {13, 64, 371, 48});
    for (juce::Label* label :
         {versionLabel.get(), copyrightLabel.get(), velkLabel.get(), productNameLabel.get()})
        addAndMakeVisible(*label);

    setSize(dialogWidth, dialogHeight);

    theme = std::make_unique<SteelTheme>();
    setLookAndFeel(theme.get());

    // The result is null when the data can't be parsed as an image, hence the check in paint.
    logo = juce::Drawable::createFromImageData(ChoralisResources::aboutlogo_svg,
                                               static_cast<size_t>(ChoralisResources::aboutlogo_svgSize));

    versionLabel->setText(TRANS("Version") + " " + JucePlugin_VersionString, juce::dontSendNotification);
    copyrightLabel->setText(copyrightText(yearOfBuildDate(buildDate)), juce::dontSendNotification);
}

AboutDialog::~AboutDialog()
{
    // The component doesn't own its look-and-feel, so it must let go of the theme before the theme
    // is deleted. The children, which find the theme through this component, go before it too.
    setLookAndFeel(nullptr);
    okButton.reset();
    versionLabel.reset();
    copyrightLabel.reset();
    velkLabel.reset();
    productNameLabel.reset();
    logo.reset();
    theme.reset();
}

void AboutDialog::setProductName(const juce::String& name)
{
    productNameLabel->setText(name, juce::dontSendNotification);
}

juce::String AboutDialog::yearOfBuildDate(const juce::String& date)
{
    // The compiler pads a one-digit day with a space ("Jun  1 2021"), so the year is still the
    // last four characters.
    return date.length() < 5 ? date : date.getLastCharacters(4);
}

juce::String AboutDialog::copyrightText(const juce::String& year)
{
    return juce::String::fromUTF8("Copyright \xc2\xa9 ") + year + " Velk Digital.\n" +
           TRANS("All rights reserved.");
}

void AboutDialog::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white);
    // Stretched without keeping its proportions, up to the right edge (48 + 352 = 400). The labels
    // are children, so they paint over it.
    if (logo != nullptr)
        logo->drawWithin(g, {48.0f, 20.0f, 352.0f, 100.0f}, juce::RectanglePlacement::stretchToFit, 1.0f);
}

void AboutDialog::resized() {}

void AboutDialog::buttonClicked(juce::Button* button)
{
    if (button != okButton.get())
        return;
    // As the window's close button: the window decides how it goes (the header's about box gives the
    // keyboard focus back first).
    if (auto* window = dynamic_cast<juce::DocumentWindow*>(getParentComponent()))
        window->closeButtonPressed();
    else if (juce::Component* parent = getParentComponent())
        parent->setVisible(false);
}
