/*
 * Drives an editor built on ProcessorUI against a test product and checks how notifications,
 * stored properties, control names and the preferences page act on it. A change made in the
 * product reaches the editor as a message, so the tests change something, call
 * dispatchPendingMessages() and then read what the recording editor noted. Sizes, tooltips and
 * language travel as typed properties, and several cases store a value of the wrong type to show
 * that it has no effect. The interface language lives in settings shared by the whole application,
 * so the fixture puts it back after every test.
 */
#include "editor/ProcessorUI.h"
#include "editor/DarkTheme.h"
#include "editor/properties/MultipleChoiceUiElement.h"
#include "plugin/settings/ApplicationSettings.h"

#include "support/ComponentSnapshot.h"
#include "support/MessageDispatch.h"
#include "support/PixelProbes.h"
#include "support/RecordingProcessorUI.h"
#include "support/ScopedDefaultLookAndFeel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using velk::audio::ProcessorUI;
using velk::editing::UILanguage;

/** Keeps the application's interface language as it was. */
class ScopedApplicationLanguage
{
public:
    // Reads the language at construction, so the object has to exist before a test changes the
    // setting.
    ScopedApplicationLanguage()
        : language(velk::getApplicationSettings()->getUILanguage(velk::interfaceLanguageKey))
    {
    }
    ~ScopedApplicationLanguage()
    {
        velk::getApplicationSettings()->setUILanguage(velk::interfaceLanguageKey, language);
    }
    // Not copyable, since a second copy would write the old language back a second time, at a
    // moment of its own.
    ScopedApplicationLanguage(const ScopedApplicationLanguage&) = delete;
    ScopedApplicationLanguage& operator=(const ScopedApplicationLanguage&) = delete;

    const UILanguage language;
};

class ProcessorUITest : public ::testing::Test
{
protected:
    std::shared_ptr<Variant::BaseVariantImpl> intValue(int value) { return makeIntVariant(value); }

    // Declared first and therefore destroyed last: the language is written back once the editor
    // and the product are gone, so no fixture editor is alive to see that change.
    const ScopedApplicationLanguage applicationLanguage;
    EditorTestProduct product;
    // Refers to the product, so it has to stay below it: members are destroyed in reverse order,
    // and the editor goes while the product still exists.
    RecordingProcessorUI editor{product};
};

// A two-channel format at the given rate, used for input and output alike when a test prepares the
// product.
velk::audio::ChannelFormat stereoAt(double sampleRate)
{
    velk::audio::ChannelFormat format;
    format.setDefaultLayout(2);
    format.setSampleRate(sampleRate);
    return format;
}

TEST_F(ProcessorUITest, DeliversNotificationsFromAnyThreadOnTheMessageThread)
{
    // One way of changing the product, with the number of full refreshes and the list of single
    // changes the editor should have recorded afterwards. A change reads "change <index> <value>"
    // with two decimals, so 3.5 on parameter 4 gives "change 4 3.50".
    struct Case
    {
        const char* name;
        std::function<void(EditorTestProduct&, ProcessorUI&)> notify;
        int refreshes;
        std::vector<std::string> changes;
    };
    // Only its address matters: it stands for a source that is neither the editor nor null.
    const int other = 0;
    const Case cases[] = {
        {"a change the editor made",
         [](auto& p, auto& ui) { p.setParameterValue(4, 2.5f, &ui, true); },
         0,
         {}},
        {"a change without source",
         [](auto& p, auto&) { p.setParameterValue(4, 3.5f, nullptr, true); },
         0,
         {"change 4 3.50"}},
        {"a change by another source",
         [&](auto& p, auto&) { p.setParameterValue(0, -6.0f, &other, true); },
         0,
         {"change 0 -6.00"}},
        {"two changes of one parameter",
         [](auto& p, auto&)
         {
             // Both calls happen before the message thread runs, so they merge into one delivery
             // with the latest value: 2.0 and then 5.0 arrive as "change 1 5.00" alone.
             p.setParameterValue(1, 2.0f, nullptr, true);
             p.setParameterValue(1, 5.0f, nullptr, true);
         },
         0,
         {"change 1 5.00"}},
        {"a loaded state", [](auto& p, auto&) { p.notifyStateLoaded(); }, 1, {}},
        {"a new format", [](auto& p, auto&) { p.prepare(stereoAt(44100.0), stereoAt(44100.0)); }, 1, {}},
        {"a change and a loaded state",
         [](auto& p, auto&)
         {
             // A refresh covers the pending change too, so the expected list is empty although
             // parameter 5 was set.
             p.setParameterValue(5, 50.0f, nullptr, true);
             p.notifyStateLoaded();
         },
         1,
         {}},
    };
    // Initialising and dispatching before the loop keeps messages from the start-up out of the
    // first row's counts.
    editor.initialise();
    dispatchPendingMessages();
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        editor.refreshes = 0;
        editor.changes.clear();
        // The join ends the notifying thread before anything is checked, so the row's references
        // stay valid and the checks below see a finished notification that still awaits its
        // delivery.
        std::thread([&] { row.notify(product, editor); }).join();
        EXPECT_EQ(editor.refreshes, 0) << "nothing before the message thread runs";
        EXPECT_TRUE(editor.changes.empty());
        dispatchPendingMessages();
        EXPECT_EQ(editor.refreshes, row.refreshes);
        EXPECT_EQ(editor.changes, row.changes);
    }
    // Not reset between rows, so a single check after the loop covers them all.
    EXPECT_FALSE(editor.offMessageThread);
}

TEST_F(ProcessorUITest, NothingIsDeliveredToAnEditorDeletedBeforeTheMessageThreadRuns)
{
    // A second editor on the same product. It is deleted after the notification but before the
    // dispatch, which leaves a delivery pending for an editor that no longer exists, while the
    // fixture's editor still gets its own.
    auto doomed = std::make_unique<RecordingProcessorUI>(product);
    std::thread([&] { product.setParameterValue(4, 2.0f, nullptr, true); }).join();
    doomed.reset();
    dispatchPendingMessages(); // AddressSanitizer reports a delivery to the deleted editor
    EXPECT_EQ(editor.changes, std::vector<std::string>{"change 4 2.00"}) << "the editor still open heard it";
}

TEST_F(ProcessorUITest, TakesItsFirstSizeAsMinimumAndLimitsStoredSizes)
{
    // A stored value and the size it should lead to from 720 x 440. A width of 500 lies under the
    // minimum and gives 720, 900 is taken as it is, and 2000000000 is cut to maximumSize. The
    // float and string rows hold usable numbers but the wrong type, so the size stays.
    struct Case
    {
        int key;
        std::shared_ptr<Variant::BaseVariantImpl> value;
        int width, height;
    };
    const Case cases[] = {
        {ProcessorUI::widthKey, intValue(500), 720, 440},
        {ProcessorUI::widthKey, intValue(900), 900, 440},
        {ProcessorUI::heightKey, intValue(300), 720, 440},
        {ProcessorUI::heightKey, intValue(600), 720, 600},
        {ProcessorUI::widthKey, intValue(0), 720, 440},
        {ProcessorUI::widthKey, intValue(-5), 720, 440},
        {ProcessorUI::widthKey, intValue(2000000000), ProcessorUI::maximumSize, 440},
        {ProcessorUI::heightKey, intValue(99999), 720, ProcessorUI::maximumSize},
        {ProcessorUI::widthKey, makeFloatVariant(900.0f), 720, 440},
        {ProcessorUI::heightKey, makeStringVariant("600"), 720, 440},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.key == ProcessorUI::widthKey ? "width" : "height");
        // A new editor for every row, because a size applied by one row would otherwise carry over
        // into the next.
        RecordingProcessorUI ui(product);
        EXPECT_EQ(ui.getConstrainer().getMinimumWidth(), 720);
        EXPECT_EQ(ui.getConstrainer().getMinimumHeight(), 440);
        ui.setProperty(row.key, row.value, true);
        EXPECT_EQ(ui.getWidth(), row.width);
        EXPECT_EQ(ui.getHeight(), row.height);
    }
}

TEST_F(ProcessorUITest, StoresItsSizeWhenResizedAndAppliesStoredSizesOnlyWhileResizable)
{
    editor.setSize(800, 500);
    EXPECT_EQ(editor.getInt(ProcessorUI::widthKey, 0), 800);
    EXPECT_EQ(editor.getInt(ProcessorUI::heightKey, 0), 500);

    velk::SettingsKeyList keys;
    editor.getSettingsKeys(keys);
    EXPECT_EQ(keys, (velk::SettingsKeyList{{"Width", ProcessorUI::widthKey},
                                           {"Height", ProcessorUI::heightKey},
                                           {"EnableTooltips", ProcessorUI::tooltipsKey}}));

    editor.setResizable(false);
    keys.clear();
    editor.getSettingsKeys(keys);
    EXPECT_EQ(keys, (velk::SettingsKeyList{{"EnableTooltips", ProcessorUI::tooltipsKey}}));
    // The stored width is ignored while the editor is not resizable, whereas setSize() below still
    // works and still records the new size.
    editor.setInt(ProcessorUI::widthKey, 1000, true);
    EXPECT_EQ(editor.getWidth(), 800) << "not applied";
    editor.setSize(760, 460);
    EXPECT_EQ(editor.getInt(ProcessorUI::widthKey, 0), 760) << "still stored";
}

TEST_F(ProcessorUITest, HasATooltipWindowExactlyWhileTooltipsAreOnAfterInitialisation)
{
    const auto storeTooltips = [](ProcessorUI& ui, bool on)
    { ui.setProperty(ProcessorUI::tooltipsKey, std::make_shared<Variant::VariantImpl<bool>>(on), true); };

    // Tooltips are switched off before initialise(), as with restored settings, so initialisation
    // must not create the window.
    RecordingProcessorUI restoredOff(product);
    storeTooltips(restoredOff, false);
    restoredOff.initialise();
    EXPECT_EQ(restoredOff.getTooltipWindow(), nullptr);

    storeTooltips(editor, true);
    EXPECT_EQ(editor.getTooltipWindow(), nullptr) << "none before initialisation";
    editor.initialise();
    ASSERT_NE(editor.getTooltipWindow(), nullptr);
    EXPECT_EQ(editor.getTooltipWindow()->getParentComponent(), &editor);

    storeTooltips(editor, false);
    EXPECT_EQ(editor.getTooltipWindow(), nullptr);
    storeTooltips(editor, true);
    EXPECT_NE(editor.getTooltipWindow(), nullptr);
    // An int 0 is not taken as false: the property expects a bool, so the window stays and nothing
    // is thrown.
    EXPECT_NO_THROW(editor.setInt(ProcessorUI::tooltipsKey, 0, true));
    EXPECT_NE(editor.getTooltipWindow(), nullptr) << "a value of another type changes nothing";
}

TEST_F(ProcessorUITest, ALanguageAlreadyInForceOrOfAnotherTypeChangesNothing)
{
    // Set before the editor is made, because a new editor takes its language from the application;
    // the fixture's own editor already exists by now.
    velk::getApplicationSettings()->setUILanguage(velk::interfaceLanguageKey, UILanguage::German);
    RecordingProcessorUI ui(product);
    EXPECT_EQ(ui.getUILanguage(ProcessorUI::languageKey), UILanguage::German) << "taken from the application";
    ui.setUILanguage(ProcessorUI::languageKey, UILanguage::German);
    EXPECT_NO_THROW(ui.setString(ProcessorUI::languageKey, "en"));
    EXPECT_EQ(ui.getLanguageAlert(), nullptr);
    EXPECT_EQ(velk::getApplicationSettings()->getUILanguage(velk::interfaceLanguageKey), UILanguage::German);
}

TEST_F(ProcessorUITest, ForwardsItsPropertiesFromTheProcessorRangeToTheProcessor)
{
    editor.setInt(ProcessorUI::processorPropertyBase + 5, 17, true);
    EXPECT_EQ(product.getInt(ProcessorUI::processorPropertyBase + 5, 0), 17);
    // A key outside the forwarded range: the product has no such property afterwards.
    editor.setInt(0x1fff, 3, true);
    EXPECT_EQ(product.getProperty(0x1fff), nullptr);
}

TEST_F(ProcessorUITest, FindsTheParameterOfAControlByItsName)
{
    // The test product: 0 "Level", 1 "Voices", 2 none, 3 "Enabled", 4 "Rate", 5 "Depth".
    const std::pair<const char*, int> cases[] = {
        {"Level", 0}, {"LevelKnob", 0}, {"Rate", 4}, {"Depth", 5}, {"", -1}, {"level", -1}, {"Mix", -1},
    };
    // A control belongs to a parameter when its name starts with the parameter's name, so
    // "LevelKnob" gives 0. Case counts, and an empty name gives -1 rather than the nameless index
    // 2.
    for (const auto& [name, index] : cases)
    {
        juce::Component control(name);
        EXPECT_EQ(editor.findParameterIndex(control), index) << "\"" << name << "\"";
    }
}

TEST_F(ProcessorUITest, ColoursTheControlsOfAParameterAndGivesThemBackTheLookOfTheTheme)
{
    DarkTheme theme;
    editor.setLookAndFeel(&theme);
    juce::Slider rate("Rate");
    juce::Slider rateFine("RateFine");
    juce::Slider depth("Depth");
    juce::ToggleButton enabled("Enabled");
    juce::TextButton level("LevelLock");
    juce::Label rateLabel("RateLabel", "Rate");
    for (juce::Component* control :
         std::initializer_list<juce::Component*>{&rate, &rateFine, &depth, &enabled, &level, &rateLabel})
        editor.addChildComponent(control);
    const juce::Colour red(0xffff0000);
    const auto fill = juce::Slider::rotarySliderFillColourId;

    // Parameter 4 is "Rate", so both sliders whose names start with it are coloured, but not the
    // label "RateLabel".
    editor.setParameterColour(4, true, red);
    EXPECT_EQ(rate.findColour(fill), red);
    EXPECT_EQ(rateFine.findColour(fill), red);
    EXPECT_NE(depth.findColour(fill), red);
    EXPECT_FALSE(rateLabel.isColourSpecified(juce::Label::textColourId)) << "labels are left alone";
    EXPECT_EQ(editor.parameterColours.at(4), red);
    editor.setParameterColour(4, false, red);
    EXPECT_EQ(rate.findColour(fill), theme.findColour(fill));
    EXPECT_TRUE(rate.isColourSpecified(fill)) << "set to the theme's colour, not cleared";
    EXPECT_EQ(editor.parameterColours.count(4), 0u);

    editor.setParameterColour(3, true, red);
    EXPECT_EQ(enabled.findColour(juce::ToggleButton::textColourId), red);
    editor.setParameterColour(0, true, red);
    EXPECT_EQ(level.findColour(juce::TextButton::textColourOnId), red);
    EXPECT_EQ(level.findColour(juce::TextButton::textColourOffId), red);
    editor.setParameterColour(2, true, red); // no parameter: names no control
    EXPECT_NE(depth.findColour(fill), red);

    // The editor outlives the local controls and theme, so it lets go of both before they are
    // destroyed.
    editor.removeAllChildren();
    editor.setLookAndFeel(nullptr);
}

TEST_F(ProcessorUITest, ReportsTheProcessorsSampleRateOr48000)
{
    EXPECT_EQ(editor.getSampleRate(), 48000.0);
    product.prepare(stereoAt(44100.0), stereoAt(44100.0));
    EXPECT_EQ(editor.getSampleRate(), 44100.0);
}

juce::StringArray itemTexts(juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add(box.getItemText(i));
    return texts;
}

TEST_F(ProcessorUITest, PreferencesShowTheInterfaceRowsBelowTheHeader)
{
    editor.initialise();
    editor.showPreferences();
    // Opening the page again must replace its rows, not append to them.
    editor.showPreferences();
    PropertyEditor* page = editor.getPreferencesPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->getParentComponent(), &editor);
    // The page fills what the 40 pixel header leaves: 440 - 40 = 400 here, and 600 - 40 = 560
    // after the resize below.
    EXPECT_EQ(page->getBounds(), juce::Rectangle<int>(0, 40, 720, 400));
    ASSERT_EQ(page->getRows().size(), 3u) << "one set of rows after opening twice";

    auto row = page->getRows().begin();
    EXPECT_EQ((*row)->getLabel()->getText(), "User Interface Settings");
    ++row;
    EXPECT_EQ((*row)->getLabel()->getText(), "UI language:");
    EXPECT_EQ(itemTexts(*dynamic_cast<juce::ComboBox*>((*row)->getEditorComponent())),
              juce::StringArray({"English (US)", "German (DE)"}));
    ++row;
    EXPECT_EQ((*row)->getLabel()->getText(), "Show tooltips:");
    auto& tooltips = *dynamic_cast<juce::ComboBox*>((*row)->getEditorComponent());
    EXPECT_EQ(itemTexts(tooltips), juce::StringArray({"No", "Yes"}));

    editor.setSize(900, 600);
    EXPECT_EQ(page->getBounds(), juce::Rectangle<int>(0, 40, 900, 560));

    tooltips.setSelectedId(MultipleChoiceUiElement::zeroItemId);
    // triggerClick() posts the click as a message, so the choice takes effect only with the
    // dispatch that follows.
    static_cast<juce::Button*>(page->findChildWithID("okButton"))->triggerClick();
    dispatchPendingMessages();
    EXPECT_EQ(editor.getTooltipWindow(), nullptr);
    EXPECT_FALSE(page->isVisible());
    EXPECT_FALSE(editor.getBool(ProcessorUI::tooltipsKey, true));
}

TEST_F(ProcessorUITest, PreferencesKeepALanguageTheyDoNotOffer)
{
    velk::getApplicationSettings()->setUILanguage(velk::interfaceLanguageKey, UILanguage::Japanese);
    RecordingProcessorUI ui(product);
    ui.showTooltipsOption = false;
    ui.showPreferences();
    ASSERT_EQ(ui.getPreferencesPage()->getRows().size(), 2u) << "no tooltip row";
    // Applying a page whose language box has no entry for Japanese must not overwrite it with one
    // of the offered languages.
    ui.getPreferencesPage()->applyChanges();
    EXPECT_EQ(ui.getUILanguage(ProcessorUI::languageKey), UILanguage::Japanese);
    EXPECT_EQ(velk::getApplicationSettings()->getUILanguage(velk::interfaceLanguageKey),
              UILanguage::Japanese);
    EXPECT_EQ(ui.getLanguageAlert(), nullptr);
}

TEST(ProcessorUIPreferences, ShowNothingForAProcessorWithoutPresetManager)
{
    PresetTestProcessor processor;
    RecordingProcessorUI ui(processor);
    ui.showPreferences();
    EXPECT_EQ(ui.getPreferencesPage(), nullptr);
}

TEST_F(ProcessorUITest, RendersThePreferencesPageOverTheThemeBackground)
{
    DarkTheme theme;
    // Declared after the theme so that the default look is given up before the theme is destroyed.
    const ScopedDefaultLookAndFeel defaultLook(theme);
    RecordingProcessorUI ui(product);
    ui.initialise();
    ui.showPreferences();
    dispatchPendingMessages();
    // The editor itself draws nothing; the product's editor paints the theme's background.
    juce::Image image(juce::Image::ARGB, ui.getWidth(), ui.getHeight(), true);
    {
        juce::Graphics g(image);
        ui.paintBackground(g, ui.getWidth(), ui.getHeight());
        ui.paintEntireComponent(g, false);
    }
    writeSnapshot(image, "processor-ui-preferences");

    // The point (360, 20) lies in the middle of the header strip, above the page that starts at y
    // = 40.
    EXPECT_TRUE(pixelNear(image, 360, 20, juce::Colour(0xff34373f), 6)) << "the header area shows the editor";
    EXPECT_GT(countPixels(image, {240, 96, 460, 24}, [](juce::Colour c) { return c.getBrightness() > 0.6f; }),
              8000)
        << "the language box";
    EXPECT_GT(countPixels(image, {16, 412, 200, 20}, [](juce::Colour c) { return c.getBrightness() > 0.6f; }),
              1000)
        << "OK and Cancel at the bottom";
}

} // namespace
