/*
 * Checks a plug-in's header bar by driving it as a user would and reading back the preset product,
 * the button texts, the menus and the rendered pixels. The tests share a fixture that sets the
 * dark theme as the default look and provides temporary preset and installed-data folders. A
 * typical test builds a product, then an editor that binds the header to it, clicks or chooses a
 * menu item, dispatches the pending messages and compares the outcome. The dispatch matters
 * because clicks, text changes and names set on other threads arrive as posted messages.
 */
#include "editor/ProcessorHeaderComponent.h"
#include "editor/DarkTheme.h"
#include "editor/EmbeddedFonts.h"
#include "editor/IconButton.h"
#include "plugin/host/ProcessorWrapper.h"
#include "plugin/settings/ApplicationSettings.h"
#include "plugin/settings/PlatformFolders.h"

#include "support/ComponentSnapshot.h"
#include "support/HeaderTestUI.h"
#include "support/MessageDispatch.h"
#include "support/PixelProbes.h"
#include "support/RecordingLauncher.h"
#include "support/ScopedDefaultLookAndFeel.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace
{

/** The dark theme with a title of a given width. */
class FixedTitleTheme : public DarkTheme
{
public:
    explicit FixedTitleTheme(float width)
        : titleWidth(width)
    {
    }
    // Ignores the text, so a layout case sets the title's width by number and does not depend on
    // font metrics.
    float getTitleWidth(const juce::String&) override { return titleWidth; }

private:
    float titleWidth;
};

/** Records the header's menu choices, tagged with the listener's name. */
struct MenuRecorder : ProcessorHeaderComponent::Listener
{
    MenuRecorder(std::vector<juce::String>& log, const juce::String& tag)
        : events(log)
        , name(tag)
    {
    }
    void menuItemSelected(int itemId) override { events.push_back(name + " " + juce::String(itemId)); }
    // Logs the request under either tag, but takes it over only when tagged "first". The |= keeps
    // a true that a listener told earlier has set; a plain assignment would let a later listener
    // clear it.
    void aboutBoxRequested(bool& handled) override
    {
        events.push_back(name + " about");
        handled |= name == "first";
    }

    // A reference, so several recorders can write to one log and the order in which different
    // listeners are told can be read from it. The log has to outlive the recorders.
    std::vector<juce::String>& events;
    juce::String name;
};

// Points at the German texts in the source tree, not at a copy for the tests, so a changed
// translation there also changes what the menu test sees.
juce::File germanFile()
{
    return juce::File(CHORALIS_SOURCE_DIR).getChildFile("resources/localization/Choralis_de.loc");
}

/** Three user presets a, b and c of the test product, each with its own level. */
void writeUserPresets(const TemporaryPresetFolders& folders)
{
    // A separate product writes the files, so the product under test keeps its starting values.
    // Parameters other than the level stay at their defaults, which is why a loaded preset is
    // expected to equal the defaults with one number changed: -1 for a, -2 for b, -3 for c.
    PresetTestProduct source;
    for (const auto& [name, level] : {std::pair{"a", -1.0f}, std::pair{"b", -2.0f}, std::pair{"c", -3.0f}})
    {
        source.setParameterValue(PresetTestProcessor::level, level, nullptr, false);
        folders.userFolder().createDirectory();
        // A failed ASSERT returns from this helper alone: the calling test is marked as failed but
        // runs on without the remaining presets.
        ASSERT_TRUE(source.savePresetFile(folders.userFolder().getChildFile(juce::String(name) + ".xml")));
    }
}

/** Clicks a header button as the framework delivers a click. */
void click(HeaderTestUI& editor, const juce::String& name)
{
    juce::Button* button = editor.headerChild(name);
    ASSERT_NE(button, nullptr) << name;
    // triggerClick posts the click instead of running it at once. Without the dispatch that
    // follows, the caller would check the state from before the click.
    button->triggerClick();
    dispatchPendingMessages();
}

class ProcessorHeaderTest : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse, so the theme has to stand before
    // the scoped default look that refers to it.
    DarkTheme theme;
    const ScopedDefaultLookAndFeel defaultLook{theme};
    const TemporaryPresetFolders folders;
};

TEST_F(ProcessorHeaderTest, PlacesThePresetControlsBetweenTitleAndButtonsAtEveryWidth)
{
    // One layout: the title's width and the header's width go in, and the expected positions of
    // the controls that depend on both come out. The buttons on the right depend on the header's
    // width alone and are computed in the loop.
    struct Case
    {
        float titleWidth; // 0: no theme (a title width of 120 is assumed)
        int width;
        int previousX;
        int currentX;
        int currentWidth;
    };
    // At a width of 720 the previous button stands 152 to the right of the title's width: 200
    // gives 352, and the assumed 120 gives 272. A width of 97.6 gives 252, as 100 would, so
    // fractions are not carried into the layout. At 560 the search button starts at 320, left of
    // the name's 376, so the name's width is held at 0 instead of going negative.
    const Case cases[] = {
        {200.0f, 720, 352, 376, 104}, {200.0f, 1200, 492, 516, 444}, {0.0f, 720, 272, 296, 184},
        {97.6f, 720, 252, 276, 204},  {200.0f, 560, 352, 376, 0},    {0.0f, 1021, 402, 426, 355},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(c.titleWidth) + " at " + juce::String(c.width));
        FixedTitleTheme fixedTheme(c.titleWidth);
        juce::LookAndFeel_V4 plainLook;
        PresetTestProduct product;
        HeaderTestUI editor(product);
        // The plain look is not a DarkTheme and has no title width to ask for, which makes the
        // header use its assumed width.
        editor.setLookAndFeel(c.titleWidth > 0.0f ? static_cast<juce::LookAndFeel*>(&fixedTheme)
                                                  : &plainLook);
        editor.header.setBounds(0, 0, c.width, 48);

        const auto bounds = [&](const juce::String& name)
        { return editor.headerChild<juce::Component>(name)->getBounds(); };
        EXPECT_EQ(bounds("previousPresetButton"), juce::Rectangle<int>(c.previousX, 8, 24, 24));
        EXPECT_EQ(bounds("currentPresetButton"), juce::Rectangle<int>(c.currentX, 8, c.currentWidth, 24));
        // The search field takes the place of the preset name while a search runs, so the two have
        // to share their bounds.
        EXPECT_EQ(bounds("presetSearchField"), bounds("currentPresetButton"));
        const int w = c.width;
        EXPECT_EQ(bounds("searchPresetButton"), juce::Rectangle<int>(w - 240, 8, 24, 24));
        EXPECT_EQ(bounds("nextPresetButton"), juce::Rectangle<int>(w - 216, 8, 24, 24));
        EXPECT_EQ(bounds("undoButton"), juce::Rectangle<int>(w - 176, 8, 24, 24));
        EXPECT_EQ(bounds("redoButton"), juce::Rectangle<int>(w - 152, 8, 24, 24));
        EXPECT_EQ(bounds("aSettingsButton"), juce::Rectangle<int>(w - 120, 8, 24, 24));
        EXPECT_EQ(bounds("copyButton"), juce::Rectangle<int>(w - 96, 8, 24, 24));
        EXPECT_EQ(bounds("bSettingsButton"), juce::Rectangle<int>(w - 72, 8, 24, 24));
        EXPECT_EQ(bounds("menuButton"), juce::Rectangle<int>(w - 40, 8, 32, 24));
        // Worked for the first case: 376 + 104 = 480, which is 720 - 240. With a width of 0 there
        // is no room for the name and the sum does not apply.
        EXPECT_TRUE(c.currentWidth == 0 || c.currentX + c.currentWidth == w - 240)
            << "the name ends where the search button begins";
        editor.setLookAndFeel(nullptr);
    }
}

TEST_F(ProcessorHeaderTest, NeitherPaintsNorActsBeforeItIsBound)
{
    RecordingLauncher launcher;
    // No setEditor call follows, so this header has neither an editor nor a product to work on.
    ProcessorHeaderComponent header;
    header.setBounds(0, 0, 720, 48);
    // The image is cleared to transparent, so anything the header painted would show up as a pixel
    // with an alpha above 0.
    juce::Image image(juce::Image::ARGB, 720, 48, true);
    {
        // The inner block ends the Graphics object before the pixels are counted.
        juce::Graphics g(image);
        header.paint(g);
    }
    EXPECT_EQ(countPixels(image, image.getBounds(), [](juce::Colour c) { return c.getAlpha() != 0; }), 0);
    // Calls the click handler directly for the buttons among the children, so no posted click is
    // involved. The handler has to cope with the missing editor itself.
    for (auto* child : header.getChildren())
        if (auto* button = dynamic_cast<juce::Button*>(child))
            header.buttonClicked(button);
    EXPECT_TRUE(launcher.started.empty());
    EXPECT_FALSE(header.isSearching());
}

TEST_F(ProcessorHeaderTest, ButtonsWorkOnThePresetManager)
{
    writeUserPresets(folders);
    // One value for each parameter, in the order of the parameter indices. The level lookup in
    // withLevel relies on the same order.
    const std::vector<float> edited{-12.0f, 2.0f, 0.0f, 0.0f, 3.0f, 55.0f};

    struct Case
    {
        const char* name;
        std::function<void(HeaderTestUI&, PresetTestProduct&)> act;
        std::vector<float> values;
        juce::String presetName;
    };
    const std::vector<float> defaults = PresetTestProduct().defaults();
    // Builds the values expected after loading one of the written presets: the defaults with only
    // the level replaced.
    const auto withLevel = [&](float level)
    {
        std::vector<float> values = defaults;
        values[PresetTestProcessor::level] = level;
        return values;
    };
    // The preset list has the rows Reset, a, b and c, numbered 0 to 3. Previous from row 0
    // therefore wraps to c with level -3, and next from there returns to row 0. Side B starts from
    // the defaults. Copy takes the values as they are at that moment: depth is set to 90 on side A
    // afterwards, and B still shows the edited values.
    const Case cases[] = {
        {"B shows the other side", [](auto& e, auto&) { click(e, "bSettingsButton"); }, defaults, ""},
        {"B twice swaps once",
         [](auto& e, auto&)
         {
             click(e, "bSettingsButton");
             click(e, "bSettingsButton");
         },
         defaults, ""},
        {"A while A is shown changes nothing", [](auto& e, auto&) { click(e, "aSettingsButton"); }, edited,
         "Edited"},
        {"B then A returns",
         [](auto& e, auto&)
         {
             click(e, "bSettingsButton");
             click(e, "aSettingsButton");
         },
         edited, "Edited"},
        {"copy makes both sides equal",
         [](auto& e, auto& p)
         {
             click(e, "copyButton");
             p.setParameterValue(PresetTestProcessor::depth, 90.0f, nullptr, false);
             click(e, "bSettingsButton");
         },
         edited, "Edited"},
        {"previous from the reset row wraps to the last preset",
         [](auto& e, auto&) { click(e, "previousPresetButton"); }, withLevel(-3.0f), "c"},
        {"next from the last preset wraps to the reset row",
         [](auto& e, auto&)
         {
             click(e, "previousPresetButton");
             click(e, "nextPresetButton");
         },
         defaults, "Reset"},
        {"next, next",
         [](auto& e, auto&)
         {
             click(e, "nextPresetButton");
             click(e, "nextPresetButton");
         },
         withLevel(-2.0f), "b"},
        {"undo after a preset",
         [](auto& e, auto&)
         {
             click(e, "nextPresetButton");
             click(e, "undoButton");
         },
         edited, "Edited"},
        {"redo after undo",
         [](auto& e, auto&)
         {
             click(e, "nextPresetButton");
             click(e, "undoButton");
             click(e, "redoButton");
         },
         withLevel(-1.0f), "a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PresetTestProduct product;
        HeaderTestUI editor(product);
        // Values and name are set once the editor exists, so the header has to follow changes
        // instead of reading the state when it is built. The name "Edited" leaves the current row
        // at Reset, from which the previous and next cases count.
        product.setValues(edited);
        product.setCurrentPresetName("Edited");
        c.act(editor, product);
        dispatchPendingMessages();
        EXPECT_EQ(product.values(), c.values);
        EXPECT_EQ(product.getCurrentPresetName(), c.presetName);
        // The button is compared as well as the product, because its text is a copy that has to be
        // refreshed after each change of the name.
        EXPECT_EQ(editor.headerChild("currentPresetButton")->getButtonText(), c.presetName);

        // Exactly one side shows.
        EXPECT_NE(editor.headerChild("aSettingsButton")->getToggleState(),
                  editor.headerChild("bSettingsButton")->getToggleState());
    }
}

// A file in the user folder that is no preset is listed by its name; loading it changes nothing, and
// the previous and next buttons go on past it instead of trying it again and again.
TEST_F(ProcessorHeaderTest, PreviousAndNextGoPastAFileThatIsNoPreset)
{
    writeUserPresets(folders);
    TemporaryPresetFolders::write(folders.userFolder().getChildFile("bx garbage.xml"), "not a preset");
    PresetTestProduct product;
    HeaderTestUI editor(product);
    // The file sorts between b and c, so the rows are Reset 0, a 1, b 2, the unreadable file 3 and
    // c 4. The steps below depend on this order.
    ASSERT_EQ(product.getPresetName(3), "bx garbage");

    struct Step
    {
        const char* button;
        float level;
        const char* name;
        int row;
    };
    // The third click tries row 3 and fails, so level, name and row stay those of b. The fourth
    // goes on to row 4 instead of trying 3 again, so the header has to remember the row it last
    // tried apart from the product's current row. Going back works alike: the first click fails at
    // row 3 and stays on c, the second reaches b.
    const Step steps[] = {
        {"nextPresetButton", -1.0f, "a", 1},     {"nextPresetButton", -2.0f, "b", 2},
        {"nextPresetButton", -2.0f, "b", 2},     {"nextPresetButton", -3.0f, "c", 4},
        {"previousPresetButton", -3.0f, "c", 4}, {"previousPresetButton", -2.0f, "b", 2},
        {"previousPresetButton", -1.0f, "a", 1},
    };
    for (const Step& step : steps)
    {
        click(editor, step.button);
        SCOPED_TRACE(juce::String(step.button) + " to " + step.name);
        EXPECT_EQ(product.getParameterValue(PresetTestProcessor::level), step.level);
        EXPECT_EQ(product.getCurrentPresetName(), step.name);
        EXPECT_EQ(product.getCurrentPresetIndex(), step.row);
    }
}

TEST_F(ProcessorHeaderTest, TheLogoOpensTheMakersSiteOnlyAsAnHttpsAddress)
{
    struct Case
    {
        const char* translation; // of the maker's address; null: none
        std::vector<juce::StringArray> started;
    };
    const juce::String site = JucePlugin_ManufacturerWebsite;
    // The address passes through the translation table, so a localisation file can replace it. The
    // expected results show what is let through: the untranslated address and a plain https one
    // start the opener, while http, file, and an https address with blanks and shell characters
    // start nothing.
    const Case cases[] = {
        {nullptr, {juce::StringArray(juce::String("xdg-open"), site)}},
        {"https://www.velkdigital.de/hilfe",
         {juce::StringArray(juce::String("xdg-open"), juce::String("https://www.velkdigital.de/hilfe"))}},
        {"http://www.velkdigital.de", {}},
        {"file:///etc/passwd", {}},
        {"https://x.example/$(reboot) --help", {}},
    };
    PresetTestProduct product;
    HeaderTestUI editor(product);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.translation != nullptr ? c.translation : "untranslated");
        if (c.translation != nullptr)
            juce::LocalisedStrings::setCurrentMappings(new juce::LocalisedStrings(
                "language: Test\n\"" + site + "\" = \"" + juce::String(c.translation) + "\"\n", false));
        // A new launcher for each case, so a start recorded in one case cannot be counted in the
        // next.
        RecordingLauncher launcher;
        click(editor, "");
        EXPECT_EQ(launcher.started, c.started);
        // Setting null deletes the mapping, which JUCE owns since it was installed, and the next
        // case starts untranslated.
        juce::LocalisedStrings::setCurrentMappings(nullptr);
    }
}

TEST_F(ProcessorHeaderTest, ANameToldOnAnotherThreadReachesTheButtonOnTheMessageThread)
{
    PresetTestProduct product;
    HeaderTestUI editor(product);
    auto& button = *editor.headerChild("currentPresetButton");
    EXPECT_EQ(button.getButtonText(), "Reset");

    // The join makes sure the name has been set before the next check. The button still shows the
    // old text because the other thread merely leaves an update waiting for the message thread.
    std::thread([&] { product.setCurrentPresetName("From the host"); }).join();
    EXPECT_EQ(button.getButtonText(), "Reset") << "not from the host's thread";
    dispatchPendingMessages();
    EXPECT_EQ(button.getButtonText(), "From the host");

    // A later name from the message thread is not overwritten by the earlier one still waiting.
    std::thread([&] { product.setCurrentPresetName("Earlier"); }).join();
    // The update left by "Earlier" is still waiting when this name is set. When it is delivered,
    // it must not put back the name from the time it was posted.
    product.setCurrentPresetName("Later");
    dispatchPendingMessages();
    EXPECT_EQ(button.getButtonText(), "Later");
}

TEST_F(ProcessorHeaderTest, EditorsCloseWhileAnotherThreadChangesTheName)
{
    PresetTestProduct product;
    for (int round = 0; round < 50; ++round)
    {
        // The product outlives the editors, so the host thread has a valid object to rename
        // throughout while one editor after another is built and destroyed.
        auto editor = std::make_unique<HeaderTestUI>(product);
        std::atomic<bool> stop{false};
        std::thread host(
            [&]
            {
                // Runs until told to stop, but for at least 20 names even if the stop comes at
                // once. The remainder by 7 gives a different name in each step, so a change is
                // reported every time.
                for (int i = 0; !stop.load() || i < 20; ++i)
                    product.setCurrentPresetName("Program " + juce::String(i % 7));
            });
        std::this_thread::yield();
        editor.reset(); // AddressSanitizer reports a notification reaching a deleted header
        stop = true;
        // The thread is joined before the dispatch, so the messages it posted, including those
        // meant for the deleted header, are delivered in this round.
        host.join();
        dispatchPendingMessages();
    }
    // There is no value to compare: the test passes if it gets here without a crash or a sanitizer
    // report.
    SUCCEED();
}

TEST_F(ProcessorHeaderTest, SearchFiltersThePresetsAndLoadsOneAsAnUndoableStep)
{
    writeUserPresets(folders);
    PresetTestProduct product;
    HeaderTestUI editor(product);
    editor.setSize(720, 440);
    auto& header = editor.header;
    auto& field = header.getSearchField();
    const SyntheticMouse mouse(field);

    click(editor, "searchPresetButton");
    ASSERT_TRUE(header.isSearching());
    ASSERT_NE(header.getSearchResultsList(), nullptr);
    EXPECT_EQ(header.getSearchResultsList()->getParentComponent(), &editor);
    const auto current = editor.headerChild("currentPresetButton")->getBounds();
    // The list starts at 32, the lower edge of the name button (8 + 24), and is 240 high. It
    // belongs to the editor because a child of the 48 high header would be clipped.
    EXPECT_EQ(header.getSearchResultsList()->getBounds(), current.withY(32).withHeight(240));
    EXPECT_EQ(field.getBounds(), current);
    EXPECT_TRUE(field.isVisible());
    EXPECT_FALSE(editor.headerChild("currentPresetButton")->isVisible());
    EXPECT_EQ(header.getNumRows(), 0) << "empty until the first keystroke";

    const auto names = [&]
    {
        juce::StringArray result;
        for (const auto& row : header.getSearchResults())
            result.add(row.name);
        return result;
    };
    // The second argument makes the field report the change as typing would, and that report is
    // posted, hence the dispatch. "B" finds "b", so the filter ignores case.
    field.setText("B", true);
    dispatchPendingMessages();
    EXPECT_EQ(names(), juce::StringArray("b"));
    field.setText("", true);
    dispatchPendingMessages();
    EXPECT_EQ(names(), juce::StringArray("Reset", "a", "b", "c"));
    EXPECT_EQ(header.getSearchResultsList()->getModel()->getNumRows(), 4);
    renderSnapshot(editor, "header-search-720");

    // Below the last row nothing happens; return, escape and focus loss do nothing either.
    header.listBoxItemClicked(4, mouse.eventAt({10.0f, 10.0f}));
    dispatchPendingMessages();
    EXPECT_TRUE(header.isSearching());

    // The reset row names no file: nothing changes, and the search closes.
    product.setValues({-6.0f, 3.0f, 0.0f, 1.0f, 2.0f, 30.0f});
    // Serves two checks: the reset row must leave these values alone, and undoing the preset
    // loaded later must bring them back.
    const std::vector<float> before = product.values();
    header.listBoxItemClicked(0, mouse.eventAt({10.0f, 10.0f}));
    dispatchPendingMessages();
    EXPECT_FALSE(header.isSearching());
    EXPECT_EQ(product.values(), before);

    // A preset from the search: loaded under its file name, and undo brings back what was before.
    click(editor, "searchPresetButton");
    EXPECT_EQ(field.getText(), "") << "the field keeps its text";
    EXPECT_EQ(names(), juce::StringArray("Reset", "a", "b", "c")) << "the rows of the last search";
    product.setPresetName(2, "Translated b");
    // Row 2 is now called "Translated b" in the product's list, yet the preset is expected under
    // "b", so the name has to come from the file. The row number stays 0 because the search loads
    // a file and does not move through the list.
    header.listBoxItemClicked(2, mouse.eventAt({10.0f, 10.0f}));
    dispatchPendingMessages();
    EXPECT_FALSE(header.isSearching());
    EXPECT_EQ(header.getSearchResultsList(), nullptr);
    EXPECT_TRUE(editor.headerChild("currentPresetButton")->isVisible());
    EXPECT_EQ(product.getParameterValue(PresetTestProcessor::level), -2.0f);
    EXPECT_EQ(product.getCurrentPresetName(), "b");
    EXPECT_EQ(product.getCurrentPresetIndex(), 0) << "the current row stays";
    product.undo();
    EXPECT_EQ(product.values(), before);
}

/** A header with product menu items of its own. */
class ProductHeader : public ProcessorHeaderComponent
{
public:
    // An id that is already present gets its entry replaced. The menu shows the change after the
    // next buildMainMenu.
    void addProductItem(int id, const juce::String& text, bool enabled, bool ticked)
    {
        productMenuItems.set(id, {text, enabled, ticked});
    }
};

/** An editor without preference rows of its own, with a header that may carry product items. */
class PlainEditor : public RecordingProcessorUI
{
public:
    explicit PlainEditor(velk::audio::BaseAudioProcessor& processorToEdit)
        : RecordingProcessorUI(processorToEdit)
    {
        addAndMakeVisible(header);
        // Binds the header; until this call it paints nothing and its buttons do nothing.
        header.setEditor(*this);
    }
    // Adds no rows, which makes the header leave the preferences item out of its menu.
    void addPreferenceProperties(velk::PropertyRepresentationList&) override {}

    ProductHeader header;
};

/** The main menu as "id text" rows ("-" for a separator, "(off)" and "(ticked)" marks). */
std::vector<juce::String> menuRows(const juce::PopupMenu& menu)
{
    std::vector<juce::String> rows;
    // The iterator stands before the first item, so next has to be called before getItem. A
    // disabled item 8 becomes "8 Expert mode (off)"; a separator loses its id and becomes "-".
    for (juce::PopupMenu::MenuItemIterator iterator(menu); iterator.next();)
    {
        const auto& item = iterator.getItem();
        if (item.isSeparator)
        {
            rows.emplace_back("-");
            continue;
        }
        rows.push_back(juce::String(item.itemID) + " " + item.text + (item.isEnabled ? "" : " (off)") +
                       (item.isTicked ? " (ticked)" : ""));
    }
    return rows;
}

/** Makes a language the interface language for one scope. */
class ScopedInterfaceLanguage
{
public:
    explicit ScopedInterfaceLanguage(velk::editing::UILanguage language)
    {
        velk::getApplicationSettings()->setUILanguage(velk::interfaceLanguageKey, language);
    }
    // Goes back to English, not to the language set before, so these scopes are not meant to be
    // nested.
    ~ScopedInterfaceLanguage()
    {
        velk::getApplicationSettings()->setUILanguage(velk::interfaceLanguageKey,
                                                      velk::editing::UILanguage::English);
    }
    // Not copyable, because the destructor of a copy would end the language too early.
    ScopedInterfaceLanguage(const ScopedInterfaceLanguage&) = delete;
    ScopedInterfaceLanguage& operator=(const ScopedInterfaceLanguage&) = delete;
};

/** Writes help files with these names into the Help folder of the installed data. */
void installHelp(const juce::File& installedData, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        TemporaryPresetFolders::write(installedData.getChildFile("Help").getChildFile(name), "<html></html>");
}

TEST_F(ProcessorHeaderTest, TheMainMenuOffersHelpPreferencesAndTheAboutBox)
{
    PresetTestProduct product;
    {
        HeaderTestUI editor(product);
        editor.header.buildMainMenu();
        EXPECT_EQ(menuRows(editor.header.getMainMenu()),
                  (std::vector<juce::String>{"8194 Help...", "8196 Show Preferences...", "-",
                                             "8193 About Test:Product..."}));
    }
    {
        juce::LocalisedStrings::setCurrentMappings(new juce::LocalisedStrings(
            germanFile().loadFileAsString() + "\n\"Test:Product\" = \"Testprodukt\"\n", false));
        HeaderTestUI editor(product);
        editor.header.buildMainMenu();
        // The texts were translated while the menu was built, so the mapping can go before the
        // rows are compared.
        juce::LocalisedStrings::setCurrentMappings(nullptr);
        // The last literal is split after \x9c because "be" are hexadecimal digits too and would
        // be read as part of the escape.
        EXPECT_EQ(menuRows(editor.header.getMainMenu()),
                  (std::vector<juce::String>{"8194 Hilfe...", "8196 Einstellungen anzeigen...", "-",
                                             juce::String::fromUTF8("8193 \xc3\x9c"
                                                                    "ber Testprodukt...")}));
    }
    {
        // Product items come first; without preference rows there is no preferences item.
        PresetTestProcessor plainProcessor;
        PlainEditor editor(plainProcessor);
        editor.header.addProductItem(7, "Oversampling", true, true);
        editor.header.buildMainMenu();
        const auto rows = menuRows(editor.header.getMainMenu());
        EXPECT_EQ(rows, (std::vector<juce::String>{"7 Oversampling (ticked)", "-", "8194 Help...", "-",
                                                   "8193 About Test:Product..."}));
        editor.header.addProductItem(8, "Expert mode", false, false);
        // Builds the menu anew instead of adding to it: two product rows, a separator, Help, a
        // separator and About make six.
        editor.header.buildMainMenu();
        const auto more = menuRows(editor.header.getMainMenu());
        ASSERT_EQ(more.size(), 6u);
        // Compared as a set, so the order of the two product items among themselves is left open;
        // what counts is that they fill the first two rows.
        EXPECT_EQ(std::set<juce::String>(more.begin(), more.begin() + 2),
                  (std::set<juce::String>{"7 Oversampling (ticked)", "8 Expert mode (off)"}));
        EXPECT_EQ(more[2], "-");
    }
}

TEST_F(ProcessorHeaderTest, MenuChoicesReachTheirActionsAndTheRestTheListeners)
{
    PresetTestProduct product;
    HeaderTestUI editor(product);
    auto& header = editor.header;

    header.mainMenuItemChosen(ProcessorHeaderComponent::preferencesItem);
    ASSERT_NE(editor.getPreferencesPage(), nullptr);
    EXPECT_TRUE(editor.getPreferencesPage()->isVisible());

    std::vector<juce::String> events;
    MenuRecorder first(events, "first");
    MenuRecorder second(events, "second");
    header.addListener(&first);
    header.addListener(&second);
    // 0 is what JUCE returns for a menu closed without a choice, and 9000 is an id the header has
    // no action for. Both are passed on to the listeners.
    header.mainMenuItemChosen(0);
    header.mainMenuItemChosen(9000);
    header.removeListener(&second);
    header.mainMenuItemChosen(0);
    EXPECT_EQ(events,
              (std::vector<juce::String>{"second 0", "first 0", "second 9000", "first 9000", "first 0"}));

    // Every listener hears of the about box, the last registered first, whatever the others answer;
    // one that takes it over leaves the header nothing to open.
    events.clear();
    header.addListener(&second);
    header.mainMenuItemChosen(ProcessorHeaderComponent::aboutItem);
    // "second" is asked first and does not take the box over; "first" then does. The header
    // therefore has to ask both before it decides whether to open its own window.
    EXPECT_EQ(events, (std::vector<juce::String>{"second about", "first about"}));
    EXPECT_EQ(header.getAboutWindow(), nullptr);
    // The recorders are declared after the editor and so are destroyed before it. Without the
    // removal the header would be left with pointers to dead listeners.
    header.removeListener(&first);
    header.removeListener(&second);
}

// The preferences page would cover an open preset file dialog: the main menu offers it disabled then, and
// asked for anyway it does not open. Once the dialog has closed it opens again.
TEST_F(ProcessorHeaderTest, ThePreferencesWaitForAnOpenPresetFileDialog)
{
    PresetTestProduct product;
    HeaderTestUI editor(product);
    auto& header = editor.header;
    editor.importPreset({});
    ASSERT_NE(editor.getPresetFileDialog(), nullptr);
    header.buildMainMenu();
    // Without product items the preferences stand second, after Help, hence index 1.
    EXPECT_EQ(menuRows(header.getMainMenu())[1], "8196 Show Preferences... (off)");
    header.mainMenuItemChosen(ProcessorHeaderComponent::preferencesItem);
    EXPECT_EQ(editor.getPreferencesPage(), nullptr);

    editor.getPresetFileDialog()->cancel();
    dispatchPendingMessages();
    ASSERT_EQ(editor.getPresetFileDialog(), nullptr);
    // The enabled state is fixed when the menu is built, so it has to be built again to see that
    // the dialog has gone.
    header.buildMainMenu();
    EXPECT_EQ(menuRows(header.getMainMenu())[1], "8196 Show Preferences...");
    header.mainMenuItemChosen(ProcessorHeaderComponent::preferencesItem);
    ASSERT_NE(editor.getPreferencesPage(), nullptr);
    EXPECT_TRUE(editor.getPreferencesPage()->isVisible());
}

TEST_F(ProcessorHeaderTest, FindsTheHelpFileOfTheLanguageAndFallsBackToEnglish)
{
    const juce::File installed = folders.root.getChildFile("installed");
    // Colons and spaces are dropped from the name, and the language code is appended unchanged
    // after an underscore.
    EXPECT_EQ(ProcessorHeaderComponent::getHelpFilePath("A:B", "en"),
              installed.getChildFile("Help/AB_en.html"));
    EXPECT_EQ(ProcessorHeaderComponent::getHelpFilePath("Velk Digital Choralis", "zh-hant"),
              installed.getChildFile("Help/VelkDigitalChoralis_zh-hant.html"));

    using velk::editing::UILanguage;
    struct Case
    {
        const char* name;
        std::initializer_list<const char*> installedFiles;
        UILanguage language;
        const char* pluginName; // stored by the host adapter; null: none
        const char* opened;     // below installed/Help; null: nothing
    };
    // The cases fix the search order. In the wanted language the product's name is tried first,
    // then the plug-in's name, then the maker's editor; English comes after these. The last case
    // shows it: an English file under the plug-in's name is present, but the editor's German one
    // wins.
    const Case cases[] = {
        {"the language's own",
         {"TestProduct_en.html", "TestProduct_de.html"},
         UILanguage::German,
         nullptr,
         "TestProduct_de.html"},
        {"English in its place", {"TestProduct_en.html"}, UILanguage::German, nullptr, "TestProduct_en.html"},
        {"English",
         {"TestProduct_en.html", "TestProduct_de.html"},
         UILanguage::English,
         nullptr,
         "TestProduct_en.html"},
        {"Japanese in its place",
         {"TestProduct_en.html"},
         UILanguage::Japanese,
         nullptr,
         "TestProduct_en.html"},
        {"the plug-in name's",
         {"VelkDigitalTestProduct_de.html"},
         UILanguage::German,
         "Velk Digital Test:Product",
         "VelkDigitalTestProduct_de.html"},
        {"the product's before the plug-in's",
         {"TestProduct_de.html", "VelkDigitalTestProduct_de.html"},
         UILanguage::German,
         "Velk Digital Test:Product",
         "TestProduct_de.html"},
        {"the maker's editor's in the language before English",
         {"VelkDigitalTestProduct_en.html", "Sonavera_de.html"},
         UILanguage::German,
         "Velk Digital Test:Product",
         "Sonavera_de.html"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // New folders for each case, so help files installed for one case cannot be found by
        // another.
        const TemporaryPresetFolders caseFolders;
        const juce::File caseInstalled = caseFolders.root.getChildFile("installed");
        installHelp(caseInstalled, c.installedFiles);
        PresetTestProduct product;
        if (c.pluginName != nullptr)
            product.setString(velk::ProcessorWrapper::pluginNameKey, c.pluginName);
        HeaderTestUI editor(product);
        const ScopedInterfaceLanguage language(c.language);
        RecordingLauncher launcher;
        editor.header.showHelp();
        EXPECT_EQ(launcher.started,
                  (std::vector<juce::StringArray>{juce::StringArray(
                      juce::String("xdg-open"),
                      caseInstalled.getChildFile("Help").getChildFile(c.opened).getFullPathName())}));
    }

    // Without any help the last candidate is the maker's editor's, untested; without installed data
    // there is none.
    velk::PlatformFolders::setRootsForTesting(folders.root.getChildFile("user"), installed);
    PresetTestProduct product;
    HeaderTestUI editor(product);
    EXPECT_EQ(editor.header.findHelpFile("de"),
              installed.getChildFile("Help/Sonavera_de.html").getFullPathName());
    // An empty File stands for missing installed data: no path can be formed, and the search
    // returns an empty text instead of a relative path.
    velk::PlatformFolders::setRootsForTesting(folders.root.getChildFile("user"), juce::File());
    EXPECT_EQ(ProcessorHeaderComponent::getHelpFilePath("Choralis", "en"), juce::File());
    EXPECT_EQ(editor.header.findHelpFile("en"), "");
}

TEST_F(ProcessorHeaderTest, HandsTheHelpPathToTheLauncherAsOneArgumentWhateverItHolds)
{
    // Folder names with blanks, quotes, shell syntax, leading dashes, control characters and
    // non-ASCII letters. A path that was split, quoted or expanded on its way to the launcher
    // would no longer match.
    const char* const hostileFolders[] = {
        "My Plug-ins",      "\"quoted\" and 'single'",
        "$(touch pwned)",   "`touch pwned`; rm -rf x & echo | cat > y",
        "-- --help",        "a\\b $HOME ${PATH} * ? [x] ~ # !",
        "line\nbreak\ttab", "caf\xc3\xa9 \xe2\x80\x94 \xe6\xbc\xa2\xe5\xad\x97",
    };
    PresetTestProduct product;
    HeaderTestUI editor(product);
    for (const char* folderName : hostileFolders)
    {
        const juce::String name = juce::String::fromUTF8(folderName);
        SCOPED_TRACE(name);
        // Copies the layout of a VST3 bundle, where the resources lie below Contents, and puts the
        // odd name above it in the path.
        const juce::File installed =
            folders.root.getChildFile(name).getChildFile("Choralis.vst3/Contents/Resources");
        installHelp(installed, {"TestProduct_en.html"});
        ASSERT_TRUE(installed.getChildFile("Help/TestProduct_en.html").existsAsFile());
        // The same editor serves the whole loop while the roots change, so the header has to look
        // the help path up at each call and must not keep an earlier one.
        velk::PlatformFolders::setRootsForTesting(folders.root.getChildFile("user"), installed);

        RecordingLauncher launcher;
        editor.header.mainMenuItemChosen(ProcessorHeaderComponent::helpItem);
        ASSERT_EQ(launcher.started.size(), 1u);
        EXPECT_EQ(launcher.started[0],
                  juce::StringArray(juce::String("xdg-open"),
                                    installed.getChildFile("Help/TestProduct_en.html").getFullPathName()));
        // The comparison above builds both sides from juce::File. This check makes sure the folder
        // name itself has come through unaltered.
        EXPECT_TRUE(launcher.started[0][1].contains(name));
    }
}

TEST_F(ProcessorHeaderTest, Snapshots)
{
    PresetTestProduct product;
    HeaderTestUI editor(product);
    const auto image = renderSnapshot(editor, "header-editor-720");
    EXPECT_GT(image.getPixelAt(94, 20).getBrightness(), 0.8f) << "the logo's tab";
    EXPECT_GT(countPixelsNear(image, {8, 0, 40, 40}, juce::Colour(0xffeeac18), 40), 30) << "the logo's V";
    EXPECT_GT(countPixels(image, {120, 8, 120, 24}, [](juce::Colour c) { return c.getBrightness() > 0.9f; }),
              100)
        << "the title";
    // The shadow fades downwards: row 41, just under the bar, has to be darker than row 47 by more
    // than 0.02.
    EXPECT_LT(image.getPixelAt(360, 41).getBrightness() + 0.02f, image.getPixelAt(360, 47).getBrightness())
        << "the shadow below the bar";
    // The A button lies at 720 - 120 = 600. It holds 576 pixels, of which more than 200 must have
    // the highlight colour.
    EXPECT_GT(countPixelsNear(image, {600, 8, 24, 24}, juce::Colour(0xffeeac18), 30), 200) << "A is shown";

    editor.setSize(1200, 440);
    renderSnapshot(editor, "header-editor-1200");

    // A long name is shortened on one line inside its button; a track name moves the title up.
    product.setString(velk::ProcessorWrapper::trackNameKey, "Lead Vocals");
    product.setProperty(velk::ProcessorWrapper::trackColourKey,
                        std::make_shared<Variant::VariantImpl<unsigned int>>(0xff40c0f0u), true);
    editor.setSize(720, 440);
    // The side is switched before the name is set, because each side has its own name and the
    // switch would replace it.
    click(editor, "bSettingsButton");
    product.setCurrentPresetName("A very long preset name that goes on and on and never seems to end at all");
    const auto track = renderSnapshot(editor, "header-editor-720-track");
    writeSnapshot(editor.createComponentSnapshot({0, 0, 720, 48}, true, 2.0f), "header-720-track@2x");
    const auto current = editor.headerChild("currentPresetButton")->getBounds();
    // Looks at the last four columns of the button. The text is dark, so a dark pixel there would
    // mean the long name was not shortened in time.
    EXPECT_EQ(countPixels(track, {current.getRight() - 4, 8, 4, 24},
                          [](juce::Colour c) { return c.getBrightness() < 0.3f; }),
              0)
        << "no text at the button's end";
    EXPECT_GT(countPixelsNear(track, {120, 24, 12, 12}, juce::Colour(0xff40c0f0), 40), 5)
        << "the track's colour";

    // Without a theme the bar is white.
    juce::LookAndFeel_V4 plainLook;
    editor.setLookAndFeel(&plainLook);
    const auto plain = renderSnapshot(editor, "header-editor-720-plain");
    EXPECT_TRUE(pixelNear(plain, 300, 36, juce::Colours::white, 0));
    // plainLook is declared after the editor and is destroyed first, so the editor has to let go
    // of it here.
    editor.setLookAndFeel(nullptr);
}

} // namespace
