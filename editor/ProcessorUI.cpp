#include "editor/ProcessorUI.h"

#include "editor/BaseTheme.h"
#include "editor/properties/HeaderRepresentation.h"
#include "editor/properties/MultipleChoiceRepresentation.h"
#include "engine/core/TranslationFunction.h"
#include "plugin/presets/ProcessorSettingsManager.h"
#include "plugin/settings/ApplicationSettings.h"

#include <algorithm>
#include <string>
#include <utility>

namespace velk::audio
{

namespace
{

constexpr int tooltipDelayMilliseconds = 700;
constexpr int resizeCornerSize = 16;

/** The interface languages in the order the preferences page lists them, with their names. */
struct LanguageName
{
    editing::UILanguage language;
    const char* name;
};
constexpr LanguageName languageNames[] = {
    {editing::UILanguage::English, "English (US)"},
    {editing::UILanguage::German, "German (DE)"},
    {editing::UILanguage::French, "French (FR)"},
    {editing::UILanguage::Spanish, "Spanish (ES)"},
    {editing::UILanguage::Italian, "Italian (IT)"},
    {editing::UILanguage::Japanese, "Japanese (JP)"},
    {editing::UILanguage::ChineseSimplified, "Simplified Chinese (ZH-HANS)"},
    {editing::UILanguage::ChineseTraditional, "Traditional Chinese (ZH-HANT)"},
};

} // namespace

ProcessorUI::ProcessorUI(BaseAudioProcessor& processorToEdit)
    : processor(processorToEdit)
{
    setName(juce::String::fromUTF8(processor.getName().c_str()));

    resizeCorner = std::make_unique<juce::ResizableCornerComponent>(this, &constrainer);
    addAndMakeVisible(*resizeCorner);

    if (getProperty(widthKey) == nullptr)
        setInt(widthKey, 0, true);
    if (getProperty(heightKey) == nullptr)
        setInt(heightKey, 0, true);
    if (getProperty(tooltipsKey) == nullptr)
        setProperty(tooltipsKey, std::make_shared<Variant::VariantImpl<bool>>(true), true);
    setUILanguage(languageKey, getApplicationSettings()->getUILanguage(interfaceLanguageKey));

    // The queue, not this editor, listens: notifications from other threads then never meet an editor
    // that a subclass is still building or already destroying.
    ProcessorNotificationQueue::Delivery delivery;
    delivery.parameterChange = [this](int index, float value) { handleParameterChange(index, value); };
    delivery.refresh = [this] { refresh(); };
    notifications = std::make_unique<ProcessorNotificationQueue>(processor, static_cast<const void*>(this),
                                                                 std::move(delivery));

    availableLanguages.insert(static_cast<int>(editing::UILanguage::English));
    availableLanguages.insert(static_cast<int>(editing::UILanguage::German));
}

ProcessorUI::~ProcessorUI()
{
    notifications.reset();
    preferencesPage.reset();
    languageAlert.reset();
    tooltipWindow.reset();
    resizeCorner.reset();
}

void ProcessorUI::initialise()
{
    initialised = true;
    if (getBool(tooltipsKey, true))
        tooltipWindow = std::make_unique<juce::TooltipWindow>(this, tooltipDelayMilliseconds);
    refresh();
}

void ProcessorUI::handleParameterChange(int, float)
{
    refresh();
}

void ProcessorUI::addPreferenceProperties(PropertyRepresentationList& list)
{
    list.push_back(makeHeaderRepresentation(TRANS("User Interface Settings").toStdString()));

    MultipleChoiceRepresentation<editing::UILanguage>::Choices languages;
    for (const auto& entry : languageNames)
        if (availableLanguages.count(static_cast<int>(entry.language)) != 0)
            languages.emplace_back(translateText(entry.name), entry.language);
    list.push_back(makeLanguageRepresentation(languageKey, TRANS("UI language").toStdString(), languages));

    if (showTooltipsOption)
        list.push_back(
            makeBoolChoiceRepresentation(tooltipsKey, TRANS("Show tooltips").toStdString(),
                                         {{translateText("No"), false}, {translateText("Yes"), true}}));
}

void ProcessorUI::getSettingsKeys(SettingsKeyList& keys)
{
    if (resizable)
    {
        keys.emplace_back("Width", widthKey);
        keys.emplace_back("Height", heightKey);
    }
    keys.emplace_back("EnableTooltips", tooltipsKey);
}

bool ProcessorUI::namesParameter(int index, const juce::String& name) const
{
    // An index without a parameter names no control (its ID would be empty and begin every name).
    const ParameterDescriptor descriptor = processor.getParameterDescriptor(index);
    return descriptor.valid && !descriptor.name.empty() &&
           name.startsWith(juce::String::fromUTF8(descriptor.name.c_str()));
}

int ProcessorUI::findParameterIndex(const juce::Component& component)
{
    const juce::String name = component.getName();
    for (int index = 0; index < processor.getNumParameters(); ++index)
        if (namesParameter(index, name))
            return index;
    return -1;
}

void ProcessorUI::setParameterColour(int index, bool useCustom, const juce::Colour& colour)
{
    if (useCustom)
        parameterColours.insert_or_assign(index, colour);
    else
        parameterColours.erase(index);

    auto& theme = getLookAndFeel();
    const auto recolour = [&](juce::Component& child, int colourId)
    { child.setColour(colourId, useCustom ? colour : theme.findColour(colourId)); };

    for (auto* child : getChildren())
    {
        if (!namesParameter(index, child->getName()))
            continue;
        if (dynamic_cast<juce::Slider*>(child) != nullptr)
        {
            recolour(*child, juce::Slider::rotarySliderFillColourId);
        }
        else if (dynamic_cast<juce::ToggleButton*>(child) != nullptr)
        {
            recolour(*child, juce::ToggleButton::textColourId);
        }
        else if (dynamic_cast<juce::TextButton*>(child) != nullptr)
        {
            recolour(*child, juce::TextButton::textColourOnId);
            recolour(*child, juce::TextButton::textColourOffId);
        }
    }
}

void ProcessorUI::paintBackground(juce::Graphics& g, int width, int height)
{
    if (auto* theme = dynamic_cast<BaseTheme*>(&getLookAndFeel()))
        theme->drawBackground(g, width, height);
}

double ProcessorUI::getSampleRate() const
{
    const double rate = processor.getInputFormat().getSampleRate();
    return rate > 0.0 ? rate : 48000.0;
}

ProcessorSettingsManager* ProcessorUI::getSettingsManager() const
{
    return dynamic_cast<ProcessorSettingsManager*>(&processor);
}

void ProcessorUI::showPreferences()
{
    PropertyRepresentationList list;
    SettingsKeyList keys;
    if (ProcessorSettingsManager* manager = getSettingsManager())
    {
        addPreferenceProperties(list);
        manager->addPreferenceProperties(list);
        manager->getSettingsKeys(keys);
    }
    // The rows show the processor's own settings through the editor's container; keys the
    // processor does not hold are left out.
    for (const auto& [name, key] : keys)
        if (auto value = processor.getProperty(key))
            setProperty(key, std::move(value), true);
    if (list.empty())
        return;

    if (preferencesPage != nullptr)
    {
        preferencesPage->clearProperties();
    }
    else
    {
        preferencesPage =
            std::make_unique<PropertyEditor>(TRANS("Preferences"), this, PropertyEditor::embeddedPage);
        addChildComponent(*preferencesPage);
        preferencesPage->disableAutoSize();
        preferencesPage->setBounds(0, headerHeight, getWidth(), std::max(0, getHeight() - headerHeight));
        // The resize corner stays usable over the page.
        resizeCorner->toFront(false);
    }
    for (const auto& representation : list)
        preferencesPage->addProperty(representation);
    preferencesPage->updateLayout();
    preferencesPage->setVisible(true);
}

void ProcessorUI::setResizable(bool shouldBeResizable)
{
    resizable = shouldBeResizable;
    resizeCorner->setVisible(resizable);
}

void ProcessorUI::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    if (!minimumSizeSet)
    {
        // The first size is the smallest; stored sizes and the resize corner stay between it and
        // maximumSize.
        minimumSizeSet = true;
        constrainer.setMinimumSize(width, height);
        constrainer.setMaximumSize(std::max(width, maximumSize), std::max(height, maximumSize));
    }
    if (preferencesPage != nullptr)
        preferencesPage->setBounds(0, headerHeight, width, std::max(0, height - headerHeight));
    setInt(widthKey, width, true);
    setInt(heightKey, getHeight(), true);
    resizeCorner->setBounds(getWidth() - resizeCornerSize, getHeight() - resizeCornerSize, resizeCornerSize,
                            resizeCornerSize);
}

int ProcessorUI::sizeFrom(const std::shared_ptr<Variant::BaseVariantImpl>& value, int fallback,
                          int minimum) const
{
    const int requested = Variant::holds<int>(value) ? Variant::get<int>(value) : fallback;
    return std::clamp(requested, minimum, std::max(minimum, maximumSize));
}

void ProcessorUI::propertyChanged(int key, const std::shared_ptr<Variant::BaseVariantImpl>& value)
{
    // Values may come from the settings file: a value of another type changes nothing.
    if (key == widthKey)
    {
        if (resizable && Variant::holds<int>(value))
            setBounds(getX(), getY(), sizeFrom(value, getWidth(), constrainer.getMinimumWidth()),
                      getHeight());
    }
    else if (key == heightKey)
    {
        if (resizable && Variant::holds<int>(value))
            setBounds(getX(), getY(), getWidth(),
                      sizeFrom(value, getHeight(), constrainer.getMinimumHeight()));
    }
    else if (key == tooltipsKey)
    {
        if (initialised && Variant::holds<bool>(value))
        {
            if (Variant::get<bool>(value))
                tooltipWindow = std::make_unique<juce::TooltipWindow>(this, tooltipDelayMilliseconds);
            else
                tooltipWindow.reset();
        }
    }
    else if (key == languageKey)
    {
        if (!Variant::holds<editing::UILanguage>(value))
            return;
        const editing::UILanguage language = Variant::get<editing::UILanguage>(value);
        PropertyContainer* settings = getApplicationSettings();
        if (language == settings->getUILanguage(interfaceLanguageKey))
            return;
        // Texts in the language still in force; the new one takes effect at the next start.
        showLanguageAlert();
        settings->setUILanguage(interfaceLanguageKey, language);
    }
    else if (key >= processorPropertyBase)
    {
        processor.setProperty(key, value, true);
    }
}

void ProcessorUI::showLanguageAlert()
{
    const juce::String message = TRANS("The language will be changed when you restart #PLUGINNAME#.")
                                     .replace("#PLUGINNAME#", getName());
    // Owned by the editor, so that it closes with it; a second change replaces the first alert.
    languageAlert = std::make_unique<juce::AlertWindow>(TRANS("Language changed"), message,
                                                        juce::MessageBoxIconType::InfoIcon, this);
    languageAlert->addButton(TRANS("OK"), 1, juce::KeyPress(juce::KeyPress::returnKey),
                             juce::KeyPress(juce::KeyPress::escapeKey));
    juce::Component::SafePointer<ProcessorUI> editor(this);
    juce::Component::SafePointer<juce::Component> alert(languageAlert.get());
    languageAlert->enterModalState(true,
                                   juce::ModalCallbackFunction::create(
                                       [editor, alert](int)
                                       {
                                           if (editor != nullptr && alert != nullptr &&
                                               editor->languageAlert.get() == alert.getComponent())
                                               editor->languageAlert.reset();
                                       }),
                                   false);
}

} // namespace velk::audio
