/*
 * Carries audio from the audio thread to a display on the message thread: write puts blocks into
 * the queue, and a timer tick takes the whole windows out, passes them to the subclass's analyze
 * and asks for a repaint. The answer of analyze goes back to the queue, which uses it to let the
 * analyser go idle. Settings reach the subclass through applySettings, whether a notifying change,
 * the page's Apply or the closing window's OK brings them.
 */
#include "displays/BaseAnalyzer.h"

#include "editor/IconButton.h"

#include <exception>
#include <iostream>

namespace
{

constexpr int timerInterval = 40; // ms
constexpr juce::juce_wchar settingsGlyph = 0xf0ad;
constexpr int settingsButtonSize = 28;

} // namespace

BaseAnalyzer::BaseAnalyzer()
    : DockableComponent({})
{
    // Ticks arrive as messages, so with construction on the message thread none can call the pure
    // virtual analyze before the subclass is complete.
    startTimer(timerInterval);

    settingsButton = std::make_unique<IconButton>(juce::translate("Settings"));
    settingsButton->setTooltip(juce::translate("Show Analyzer Settings"));
    settingsButton->setIcon(juce::String::charToString(settingsGlyph));
    settingsButton->styleFlags = IconButton::noBackgroundStyle;
    settingsButton->setMouseClickGrabsKeyboardFocus(false);
    const auto white = juce::Colours::white;
    // White has no saturation, so brightness 0.7 makes this a light grey.
    settingsButton->setColour(juce::TextButton::textColourOffId,
                              juce::Colour(white.getHue(), white.getSaturation(), 0.7f, white.getAlpha()));
    // Added hidden: a virtual hasSettings called here would not reach the subclass, so resized
    // decides whether the button shows.
    addChildComponent(*settingsButton);
    settingsButton->addListener(this);

    settings.addListener(this);
}

BaseAnalyzer::~BaseAnalyzer()
{
    stopTimer();
    // The window was given the settings and this object as its listener, so it goes while both
    // still exist.
    settingsWindow.reset();
    settingsButton.reset();
    settings.removeListener(this);
}

void BaseAnalyzer::write(const velk::audio::Signal& block)
{
    queue.write(block);
}

void BaseAnalyzer::prepare(const velk::audio::ChannelFormat& newFormat)
{
    format = newFormat;
    queue.prepare(newFormat.getSampleRate());
}

void BaseAnalyzer::reset()
{
    queue.reset();
}

void BaseAnalyzer::adoptFormat(const velk::audio::ChannelFormat& newFormat)
{
    format = newFormat;
}

void BaseAnalyzer::setViewSettings(const ViewSettings& newSettings)
{
    viewSettings = newSettings;
    repaint();
}

void BaseAnalyzer::resetMaximum(bool) {}

bool BaseAnalyzer::hasSettings() const
{
    return false;
}

velk::PropertyRepresentationList BaseAnalyzer::createSettingsProperties()
{
    return {};
}

void BaseAnalyzer::applySettings() {}

void BaseAnalyzer::showSettings()
{
    if (settingsWindow != nullptr)
    {
        settingsWindow->toFront(true);
        return;
    }
    // The window reports when it has closed, on a later message: the analyser may be gone by then.
    settingsWindow = PropertyEditor::showModal(
        juce::translate("Analyzer Settings"), &settings, createSettingsProperties(), this,
        [analyzer = juce::Component::SafePointer<BaseAnalyzer>(this)](int result)
        {
            if (analyzer == nullptr)
                return;
            if (result == PropertyEditor::okResult)
                analyzer->applySettings();
            analyzer->settingsWindow.reset();
        });
}

juce::Button& BaseAnalyzer::getSettingsButton() noexcept
{
    return *settingsButton;
}

void BaseAnalyzer::timerCallback()
{
    for (int overflows = queue.takeOverflows(); overflows > 0; --overflows)
        std::cerr << "Analyzer queue overflow occurred" << std::endl;

    // The windows were taken under the queue's lock; they are analysed outside it, so the audio
    // thread never waits for an analysis.
    if (!queue.takeWindows(windows))
        return;
    bool keepRunning = true;
    try
    {
        // The last window's answer counts: a quiet window followed by one with something to show
        // keeps the analyser running. An exception skips the remaining windows, yet the queue is
        // still told and the repaint still follows.
        for (const auto& window : windows)
            keepRunning = analyze(window, analysisPosition);
    }
    catch (const std::exception& error)
    {
        std::cerr << error.what() << std::endl;
    }
    windows.clear();
    queue.finishAnalysis(keepRunning);
    repaint();
}

void BaseAnalyzer::resized()
{
    if (settingsButton->isVisible() != hasSettings())
        settingsButton->setVisible(hasSettings());
    settingsButton->setBounds(4, getHeight() - settingsButtonSize, settingsButtonSize, settingsButtonSize);
}

void BaseAnalyzer::mouseDoubleClick(const juce::MouseEvent&)
{
    reset();
}

void BaseAnalyzer::propertyChanged(int, const std::shared_ptr<Variant::BaseVariantImpl>&)
{
    applySettings();
}

void BaseAnalyzer::propertiesApplied(PropertyEditor&, velk::PropertyContainer*)
{
    applySettings();
}

void BaseAnalyzer::buttonClicked(juce::Button* button)
{
    if (button == settingsButton.get())
        showSettings();
}
