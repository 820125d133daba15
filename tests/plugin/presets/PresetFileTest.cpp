/*
 * Checks how presets are written, read, refused and announced, on a small product with the
 * parameters 0, 1, 3, 4 and 5. UntrustedXmlReader turns a text into an XML element,
 * canApplyPresetXml judges it without changing anything, and applyPresetXml resets the parameters,
 * sets those the document names and tells the listeners. loadPresetFile does the same from a file
 * and then sets the preset name. Where it matters, a test first moves the product away from its
 * defaults, so that a reset, a partial change and no change can be told apart.
 */
#include "engine/processors/BaseCustomData.h"
#include "plugin/presets/ProcessorSettingsManager.h"
#include "plugin/xml/UntrustedXmlReader.h"

#include "support/PresetTestProduct.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>
#include <random>
#include <string>
#include <vector>

namespace
{

using velk::ProcessorSettingsManager;

// The writer uses this form, with groups of 8, 4, 4 and 16 digits. The reading tests show that the
// 8-4-4-4-12 form and the bare digits name the same processor.
const juce::String ownId = "12345678-9abc-def0-0102030405060708";
const juce::String ownSettings = "processor-id=\"" + ownId + "\"";

/** A preset document with the given attributes of "ParameterSettings" and its children. */
juce::String presetText(const juce::String& settingsAttributes, const juce::String& parameters)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Preset>\r\n  <ParameterSettings " +
           settingsAttributes + ">\r\n    " + parameters +
           "\r\n  </ParameterSettings>\r\n  <CustomData/>\r\n</Preset>\r\n";
}

/** A state far from the defaults, with its own name. */
void editAway(PresetTestProduct& product)
{
    // Differs from the defaults 0, 4, 1, 1 and 20 in all five parameters. The third value belongs
    // to id 2, which has no parameter, and stays 0.
    product.setValues({-12.0f, 2.0f, 0.0f, 0.0f, 3.0f, 55.0f});
    product.setCurrentPresetName("Before");
}

/** Switches the C and C++ locales to a decimal comma while it lives, when such a locale exists. */
class ScopedGermanLocale
{
public:
    // The name of the current C locale is copied, because later setlocale calls may overwrite the
    // text behind the returned pointer.
    ScopedGermanLocale()
        : previousCLocale(std::setlocale(LC_ALL, nullptr))
    {
        // Two spellings of the same locale, as systems differ in which one they know; the first
        // that setlocale accepts is used.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"})
            if (std::setlocale(LC_ALL, name) != nullptr)
            {
                // Reached once setlocale has accepted the name, since std::locale throws for a
                // name it does not know.
                previousLocale = std::locale::global(std::locale(name));
                active = true;
                return;
            }
    }

    // The C locale is restored last: setting the global C++ locale can also change the C one, so
    // the saved name has to have the final word.
    ~ScopedGermanLocale()
    {
        if (active)
            std::locale::global(previousLocale);
        std::setlocale(LC_ALL, previousCLocale.c_str());
    }

    ScopedGermanLocale(const ScopedGermanLocale&) = delete;
    ScopedGermanLocale& operator=(const ScopedGermanLocale&) = delete;

    bool active = false;

private:
    std::string previousCLocale;
    std::locale previousLocale;
};

TEST(PresetFile, SavedRandomSettingsLoadBack)
{
    const TemporaryPresetFolders folders;
    // The fixed seed makes a failing round repeatable. The rounds share the generator, so they
    // draw different values.
    std::mt19937 random(20240611);
    const float thresholds[] = {0.05f, 0.5f, 0.0f, 0.5f, 0.005f, 0.05f};

    for (const bool german : {false, true})
    {
        const ScopedGermanLocale locale;
        // Without such a locale on the system the pass is skipped, not failed.
        if (german && !locale.active)
            continue;

        for (int round = 0; round < 20; ++round)
        {
            PresetTestProduct product;
            std::uniform_real_distribution<float> level(-48.0f, 18.0f);
            std::uniform_real_distribution<float> rate(0.5f, 10.0f);
            std::uniform_real_distribution<float> depth(0.0f, 100.0f);
            std::uniform_int_distribution<int> voices(1, 6);
            std::uniform_int_distribution<int> onOff(0, 1);
            // A braced list is evaluated from left to right, so the draws from the generator come
            // in a fixed order.
            const std::vector<float> saved = {level(random), static_cast<float>(voices(random)),
                                              0.0f,          static_cast<float>(onOff(random)),
                                              rate(random),  depth(random)};
            product.setValues(saved);
            const juce::File file =
                folders.userFolder().getChildFile("Round trip " + juce::String(round) + ".xml");
            EventRecorder recorder(product);
            ASSERT_TRUE(product.savePresetFile(file));
            EXPECT_EQ(product.getCurrentPresetName(), "Round trip " + juce::String(round));
            EXPECT_TRUE(recorder.events.empty()) << "saving tells no listener";

            editAway(product);
            recorder.events.clear();
            ASSERT_TRUE(product.loadPresetFile(file, {}));

            // A saved value within the change threshold of its default stays at the default.
            std::vector<float> expected = product.defaults();
            // Loading resets first and then sets, and a set within the threshold is dropped. A
            // depth of 20.03 is 0.03 from the default 20, below 0.05, and comes back as 20, while
            // 20.5 comes back as 20.5.
            for (size_t i = 0; i < saved.size(); ++i)
                if (std::fabs(saved[i] - expected[i]) > thresholds[i])
                    expected[i] = saved[i];
            EXPECT_EQ(product.values(), expected)
                << "round " << round << (german ? " in a German locale" : "");
            EXPECT_EQ(product.getCurrentPresetName(), "Round trip " + juce::String(round));
            // The file has no preset-name, so the name is announced once, from the file name.
            EXPECT_EQ(recorder.eventsOfKind("preset"),
                      std::vector<std::string>{"preset Round trip " + std::to_string(round)});
            EXPECT_EQ(recorder.eventsOfKind("loaded").size(), 1u);
        }
    }
}

TEST(PresetFile, WritesTheDocumentLayout)
{
    const TemporaryPresetFolders folders;
    PresetTestProduct product;
    const juce::File file = folders.root.getChildFile("layout.xml");
    ASSERT_TRUE(product.savePresetFile(file));

    const juce::String text = file.loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    const std::unique_ptr<juce::XmlElement> preset = velk::UntrustedXmlReader::parseText(text);
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->getTagName(), "Preset");
    ASSERT_EQ(preset->getNumChildElements(), 2);
    const juce::XmlElement& settings = *preset->getChildElement(0);
    EXPECT_EQ(settings.getTagName(), "ParameterSettings");
    ASSERT_EQ(settings.getNumAttributes(), 1) << "an exported file carries no preset-name";
    EXPECT_EQ(settings.getAttributeName(0), "processor-id");
    EXPECT_EQ(settings.getAttributeValue(0), ownId);
    EXPECT_EQ(preset->getChildElement(1)->getTagName(), "CustomData");
    EXPECT_EQ(preset->getChildElement(1)->getNumChildElements(), 0);

    // Each element becomes one line with its attributes in document order, so the order is
    // compared as well as the content. Id 2 does not appear because no parameter has it.
    std::vector<std::string> parameters;
    for (const juce::XmlElement* parameter : settings.getChildIterator())
    {
        std::string line = parameter->getTagName().toStdString();
        for (int i = 0; i < parameter->getNumAttributes(); ++i)
            line += " " + parameter->getAttributeName(i).toStdString() + "=" +
                    parameter->getAttributeValue(i).toStdString();
        parameters.push_back(line);
    }
    EXPECT_EQ(parameters, (std::vector<std::string>{
                              "Parameter id=0 unit=dB value=0.0 name=Level",
                              "Parameter id=1 unit= value=4.0 name=Voices",
                              "Parameter id=3 unit= value=1.0 name=Enabled",
                              "Parameter id=4 unit=Hz value=1.0 name=Rate",
                              "Parameter id=5 unit=% value=20.0 name=Depth",
                          }));

    // The name given here becomes a second attribute after processor-id; savePresetFile leaves it
    // out, and loading then takes the name from the file.
    const std::unique_ptr<juce::XmlElement> named = product.createPresetXml("Named");
    const juce::XmlElement& namedSettings = *named->getChildElement(0);
    ASSERT_EQ(namedSettings.getNumAttributes(), 2);
    EXPECT_EQ(namedSettings.getAttributeName(1), "preset-name");
    EXPECT_EQ(namedSettings.getAttributeValue(1), "Named");
}

TEST(PresetFile, RefusesHostileInputAndChangesNothing)
{
    // In many cases this good entry stands before the bad one. Applying entry by entry would move
    // the level from -12 to -6 before the bad entry is met, which the comparison with the earlier
    // values would show.
    const juce::String valid = "<Parameter id=\"0\" value=\"-6.0\"/>";
    juce::String deep;
    for (int i = 0; i < 100; ++i)
        deep << "<x>";
    for (int i = 0; i < 100; ++i)
        deep << "</x>";
    juce::String manyNames = "<Parameter id=\"5\" value=\"30\"";
    for (int i = 0; i < 2000; ++i)
        manyNames << " a" << i << "=\"\"";
    manyNames << "/>";
    const juce::String padding = "<!--" + juce::String::repeatedString("x", 1100000) + "-->";

    struct Case
    {
        const char* name;
        juce::String text;
    };
    // The ids 2147483648 and -2147483649 lie one step outside the range of a 32 bit int, and 1e999
    // is beyond a double. An identifier that is present but unreadable or foreign refuses the
    // document, unlike a missing or empty one, which the next test accepts.
    const Case cases[] = {
        {"empty file", ""},
        {"no ParameterSettings",
         "<Preset><Settings " + ownSettings + "><Parameter id=\"0\" value=\"-6.0\"/></Settings></Preset>"},
        {"malformed markup", "<Preset><ParameterSettings " + ownSettings + ">" + valid},
        {"another processor's identifier",
         presetText("processor-id=\"4e700d22-2228-41eb-aad016886af6025c\"", valid)},
        {"identifier without digits", presetText("processor-id=\"not an id\"", valid)},
        {"identifier of one group", presetText("processor-id=\"12345678\"", valid)},
        {"identifier shorter than a group", presetText("processor-id=\"abc\"", valid)},
        {"document type declaration",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE Preset [<!ENTITY level \"-6.0\">]>\n" +
             presetText(ownSettings, "<Parameter id=\"0\" value=\"&level;\"/>")},
        {"external document type",
         "<!DOCTYPE Preset SYSTEM \"file:///etc/passwd\">\n" + presetText(ownSettings, valid)},
        {"entity declaration", presetText(ownSettings, valid + "<!ENTITY level \"1\">")},
        {"very large file", padding + presetText(ownSettings, valid)},
        {"nan value", presetText(ownSettings, valid + "<Parameter id=\"5\" value=\"nan\"/>")},
        {"infinite value", presetText(ownSettings, valid + "<Parameter id=\"5\" value=\"inf\"/>")},
        {"negative infinite value",
         presetText(ownSettings, valid + "<Parameter id=\"5\" value=\"-infinity\"/>")},
        {"value beyond the double range",
         presetText(ownSettings, valid + "<Parameter id=\"5\" value=\"1e999\"/>")},
        {"value without a number", presetText(ownSettings, valid + "<Parameter id=\"5\" value=\"loud\"/>")},
        {"empty value", presetText(ownSettings, valid + "<Parameter id=\"5\" value=\"\"/>")},
        {"id above the int range",
         presetText(ownSettings, valid + "<Parameter id=\"2147483648\" value=\"1\"/>")},
        {"id below the int range",
         presetText(ownSettings, valid + "<Parameter id=\"-2147483649\" value=\"1\"/>")},
        {"id of twenty digits",
         presetText(ownSettings, valid + "<Parameter id=\"99999999999999999999\" value=\"1\"/>")},
        {"nesting deeper than allowed", presetText(ownSettings, valid + deep)},
        {"character reference cut off", "<Preset><ParameterSettings " + ownSettings + ">" + valid + "&#x"},
        {"unquoted attribute", presetText(ownSettings, valid + "<Parameter id=5 value=\"1\"/>")},
        {"unknown entity", presetText(ownSettings, valid + "<Parameter id=\"5\" value=\"&level;\"/>")},
        {"thousands of names", presetText(ownSettings, valid + manyNames)},
    };

    const TemporaryPresetFolders folders;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PresetTestProduct product;
        editAway(product);
        const std::vector<float> before = product.values();
        EventRecorder recorder(product);

        const juce::File file =
            TemporaryPresetFolders::write(folders.root.getChildFile("hostile.xml"), c.text);
        EXPECT_FALSE(product.loadPresetFile(file, {}));
        // Some texts already fail in the parser, which then returns null. Those that parse have to
        // be refused by the check and by applying too, not merely by loading from a file.
        if (const std::unique_ptr<juce::XmlElement> parsed = velk::UntrustedXmlReader::parseText(c.text))
        {
            EXPECT_FALSE(product.canApplyPresetXml(*parsed));
            EXPECT_FALSE(product.applyPresetXml(*parsed));
        }

        EXPECT_EQ(product.values(), before);
        EXPECT_EQ(product.getCurrentPresetName(), "Before");
        // The message is evaluated only when the check fails, that is when there is a first event,
        // so front() has an element to return.
        EXPECT_TRUE(recorder.events.empty()) << "first event: " << recorder.events.front();
    }
}

TEST(PresetFile, ReadsWhatThePresetRulesAccept)
{
    struct Case
    {
        const char* name;
        juce::String attributes;
        juce::String parameters;
        std::vector<float> expected;
    };
    // The expected values start from the defaults, since applying resets first. Numbers are read
    // from the front, so " +2.5Hz" gives 2.5 and "1x" names parameter 1; an id without digits
    // gives 0, while a missing id skips the entry. A missing value means 0, though an empty one
    // refuses the document. Values are limited, 150 to 100, 1e30 to 18 and -3.4e39, beyond a
    // float, to 0.5, and 3.6 voices round to 4. The character codes 52 and hexadecimal 32 are the
    // digits 4 and 2, giving 42.
    const Case cases[] = {
        {"without processor-id", "", "<Parameter id=\"0\" value=\"-6.0\"/>", {-6, 4, 0, 1, 1, 20}},
        {"with an empty processor-id",
         "processor-id=\"\"",
         "<Parameter id=\"0\" value=\"-6.0\"/>",
         {-6, 4, 0, 1, 1, 20}},
        {"identifier in 8-4-4-4-12 form in capitals",
         "processor-id=\"12345678-9ABC-DEF0-0102-030405060708\"",
         "<Parameter id=\"0\" value=\"-6.0\"/>",
         {-6, 4, 0, 1, 1, 20}},
        {"identifier without dashes",
         "processor-id=\"123456789abcdef00102030405060708\"",
         "<Parameter id=\"0\" value=\"-6.0\"/>",
         {-6, 4, 0, 1, 1, 20}},
        {"ids read like atoi",
         ownSettings,
         "<Parameter id=\" +5\" value=\"70\"/><Parameter id=\"1x\" value=\"2\"/>",
         {0, 2, 0, 1, 1, 70}},
        {"an id without digits names parameter 0",
         ownSettings,
         "<Parameter id=\"abc\" value=\"-6\"/>",
         {-6, 4, 0, 1, 1, 20}},
        {"negative and missing ids are skipped",
         ownSettings,
         "<Parameter id=\"-1\" value=\"5\"/><Parameter value=\"5\"/>",
         {0, 4, 0, 1, 1, 20}},
        {"ids without a parameter are skipped",
         ownSettings,
         "<Parameter id=\"2\" value=\"5\"/><Parameter id=\"6\" value=\"5\"/><Parameter id=\"1000\" "
         "value=\"5\"/>",
         {0, 4, 0, 1, 1, 20}},
        {"a missing value sets 0",
         ownSettings,
         "<Parameter id=\"5\"/><Parameter id=\"3\"/>",
         {0, 4, 0, 0, 1, 0}},
        {"the later of two entries wins",
         ownSettings,
         "<Parameter id=\"5\" value=\"30\"/><Parameter id=\"5\" value=\"40\"/>",
         {0, 4, 0, 1, 1, 40}},
        {"values are limited to the range",
         ownSettings,
         "<Parameter id=\"5\" value=\"150\"/><Parameter id=\"0\" value=\"1e30\"/>"
         "<Parameter id=\"4\" value=\"-3.4e39\"/><Parameter id=\"1\" value=\"3.6\"/>",
         {18, 4, 0, 1, 0.5f, 100}},
        {"blanks, signs and text around numbers",
         ownSettings,
         "<Parameter id=\"4\" value=\" +2.5Hz\"/>",
         {0, 4, 0, 1, 2.5f, 20}},
        {"character references",
         ownSettings,
         "<Parameter id=\"5\" value=\"&#52;&#x32;\"/>",
         {0, 4, 0, 1, 1, 42}},
        {"any element name counts",
         ownSettings,
         "<Other id=\"5\" value=\"33\"/>text<!-- note -->",
         {0, 4, 0, 1, 1, 33}},
    };

    const TemporaryPresetFolders folders;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PresetTestProduct product;
        // Without this a missing reset would not show, as the product would already be at its
        // defaults.
        editAway(product);
        const std::unique_ptr<juce::XmlElement> preset =
            velk::UntrustedXmlReader::parseText(presetText(c.attributes, c.parameters));
        ASSERT_NE(preset, nullptr);
        const std::vector<float> edited = product.values();
        EXPECT_TRUE(product.canApplyPresetXml(*preset));
        EXPECT_EQ(product.values(), edited) << "checking changes nothing";
        EXPECT_TRUE(product.applyPresetXml(*preset));
        EXPECT_EQ(product.values(), c.expected);
        EXPECT_EQ(product.getCurrentPresetName(), "Before") << "no preset-name, no new name";
    }
}

TEST(PresetFile, AFloodOfDuplicateIdsSetsEachParameterOnce)
{
    const TemporaryPresetFolders folders;
    std::string parameters;
    // The values run from 0 to 99 again and again; the last one is 19999 % 100 = 99.
    for (int i = 0; i < 20000; ++i)
        parameters += "<Parameter id=\"5\" value=\"" + std::to_string(i % 100) + "\"/>";
    const juce::File file = TemporaryPresetFolders::write(folders.root.getChildFile("flood.xml"),
                                                          presetText(ownSettings, juce::String(parameters)));
    PresetTestProduct product;
    EventRecorder recorder(product);

    ASSERT_TRUE(product.loadPresetFile(file, {}));
    EXPECT_EQ(product.getParameterValue(PresetTestProcessor::depth), 99.0f) << "the last entry wins";
    // The product is still at its defaults, so the reset changes no value and the single change is
    // the final 99.
    EXPECT_EQ(recorder.eventsOfKind("changed"), std::vector<std::string>{"changed 5 99"});
    EXPECT_EQ(recorder.eventsOfKind("begin").size(), 6u) << "five resets and one value";
}

TEST(PresetFile, PresetNameAndFileNameBothReachTheListeners)
{
    const TemporaryPresetFolders folders;
    PresetTestProduct product;
    const juce::File file = TemporaryPresetFolders::write(
        folders.root.getChildFile("On Disk.xml"),
        presetText(ownSettings + " preset-name=\"Inside\"", "<Parameter id=\"5\" value=\"33\"/>"));
    EventRecorder recorder(product);

    const std::unique_ptr<juce::XmlElement> preset = velk::UntrustedXmlReader::parseFile(file);
    ASSERT_NE(preset, nullptr);
    EXPECT_TRUE(product.applyPresetXml(*preset));
    EXPECT_EQ(product.getCurrentPresetName(), "Inside");

    recorder.events.clear();
    EXPECT_TRUE(product.loadPresetFile(file, {}));
    // The name inside the document is set while it is applied and the file name afterwards, so the
    // file name is the one that stays.
    EXPECT_EQ(recorder.eventsOfKind("preset"), (std::vector<std::string>{"preset Inside", "preset On Disk"}));
    EXPECT_EQ(product.getCurrentPresetName(), "On Disk");

    EXPECT_TRUE(product.loadPresetFile(file, "Given"));
    EXPECT_EQ(product.getCurrentPresetName(), "Given");
}

TEST(PresetFile, LoadingSendsAGesturePerParameterThenStateLoaded)
{
    const TemporaryPresetFolders folders;
    PresetTestProduct product;
    const std::unique_ptr<juce::XmlElement> preset =
        velk::UntrustedXmlReader::parseText(presetText(ownSettings, "<Parameter id=\"5\" value=\"33\"/>"));
    // Gives the reset one value to change; the other four are at their defaults and get a gesture
    // without a change.
    product.setParameterValue(PresetTestProcessor::level, -6.0f, nullptr, false);
    EventRecorder recorder(product);

    ASSERT_TRUE(product.applyPresetXml(*preset));
    // The reset visits the ids in order, with a change from -6 to 0 for the level and empty
    // gestures for 1, 3, 4 and 5. Then depth gets a second gesture with its new value 33, and
    // loaded comes last, when listeners can read the final values.
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"begin 0", "changed 0 0", "end 0", "begin 1", "end 1", "begin 3",
                                        "end 3", "begin 4", "end 4", "begin 5", "end 5", "begin 5",
                                        "changed 5 33", "end 5", "loaded"}));
}

TEST(PresetFile, SavingIntoAMissingFolderFails)
{
    const TemporaryPresetFolders folders;
    PresetTestProduct product;
    product.setCurrentPresetName("Kept");
    // A failed save leaves the name as it was, where a successful one would take x from the file
    // name.
    EXPECT_FALSE(product.savePresetFile(folders.root.getChildFile("missing/folder/x.xml")));
    EXPECT_EQ(product.getCurrentPresetName(), "Kept");
}

/** The test processor with custom data and an excluded parameter, reading presets itself on demand. */
class HookedProduct : public PresetTestProcessor,
                      public velk::audio::BaseCustomData,
                      public velk::ProcessorSettingsManager
{
public:
    // Runs after the base classes are constructed. Rate is excluded before initialise receives the
    // object itself, which is processor and settings manager in one.
    HookedProduct()
    {
        excludedParameters = {PresetTestProcessor::rate};
        initialise(this);
    }

    void getCustomData(std::vector<velk::audio::CustomDataEntry>& entries) override { entries = customData; }
    // Takes over the whole list, an empty one included, and counts the calls so that a test can
    // see how often custom data is handed back.
    void setCustomData(const std::vector<velk::audio::CustomDataEntry>& entries) override
    {
        customData = entries;
        ++customDataCalls;
    }
    // True says that the subclass has read the document itself; the parameters then stay as the
    // reset left them.
    bool readPresetXml(const juce::XmlElement&) override { return readsItself; }

    /** The entries as "key:bytes" texts. */
    std::vector<std::string> describeCustomData() const
    {
        std::vector<std::string> texts;
        for (const auto& entry : customData)
        {
            std::string bytes;
            // An entry may have no data; it is then described by its key and the colon alone.
            if (entry.data != nullptr)
            {
                bytes.resize(static_cast<size_t>(entry.data->getSize()));
                // Reading starts at the stream's position, which earlier writes or reads have
                // moved.
                entry.data->seek(0);
                entry.data->read(bytes.data(), static_cast<int>(bytes.size()));
            }
            texts.push_back(entry.key + ":" + bytes);
        }
        return texts;
    }

    std::vector<velk::audio::CustomDataEntry> customData;
    int customDataCalls = 0;
    bool readsItself = false;
};

std::shared_ptr<velk::files::MemoryStream> bytesStream(const std::string& bytes)
{
    auto stream = std::make_shared<velk::files::MemoryStream>();
    stream->write(bytes.data(), static_cast<int>(bytes.size()));
    return stream;
}

TEST(PresetFile, SubclassesKeepCustomDataExcludeParametersAndReadPresets)
{
    const TemporaryPresetFolders folders;
    HookedProduct product;
    // The explicit length of 4 keeps the zero byte, at which a plain literal would end. The second
    // entry covers null data.
    product.customData = {{"Curve", bytesStream(std::string("\x01\x02\0\xff", 4))}, {"Empty", nullptr}};
    product.setValues({-6.0f, 2.0f, 0.0f, 0.0f, 7.5f, 55.0f});
    const std::unique_ptr<juce::XmlElement> preset = product.createPresetXml("Hooked");

    // Preset 0 is the reset: it clears the custom data and returns the parameters to their
    // defaults, except the excluded rate.
    product.loadPreset(0);
    EXPECT_TRUE(product.customData.empty());
    EXPECT_EQ(product.values(), (std::vector<float>{0.0f, 4.0f, 0.0f, 1.0f, 7.5f, 20.0f}))
        << "the excluded parameter keeps its value";

    // Moved away from 7.5, the rate when the preset was made, so that a preset touching the
    // excluded rate would show.
    product.setParameterValue(PresetTestProcessor::rate, 2.0f, nullptr, false);
    ASSERT_TRUE(product.applyPresetXml(*preset));
    EXPECT_EQ(product.values(), (std::vector<float>{-6.0f, 2.0f, 0.0f, 0.0f, 2.0f, 55.0f}));
    EXPECT_EQ(product.describeCustomData(),
              (std::vector<std::string>{"Curve:" + std::string("\x01\x02\0\xff", 4), "Empty:"}));

    // Snapshots carry the custom data too: in the state block and in their own record.
    product.pushUndoSnapshot();
    // Assigned directly, past setCustomData, so it does not raise the call count.
    product.customData = {{"Other", bytesStream("x")}};
    const int handOvers = product.customDataCalls;
    product.undo();
    EXPECT_EQ(product.customDataCalls, handOvers + 2);
    EXPECT_EQ(product.describeCustomData(),
              (std::vector<std::string>{"Curve:" + std::string("\x01\x02\0\xff", 4), "Empty:"}));

    // From here readPresetXml claims the document. The reset still happens and loaded is still
    // sent, but the document's values and its name Hooked are not used, so the name stays Mine.
    product.readsItself = true;
    product.setCurrentPresetName("Mine");
    EventRecorder recorder(product);
    ASSERT_TRUE(product.applyPresetXml(*preset));
    EXPECT_EQ(product.values(), (std::vector<float>{0.0f, 4.0f, 0.0f, 1.0f, 2.0f, 20.0f}))
        << "reset, then left to the subclass";
    EXPECT_EQ(product.getCurrentPresetName(), "Mine");
    EXPECT_EQ(recorder.eventsOfKind("loaded").size(), 1u);
    EXPECT_TRUE(recorder.eventsOfKind("preset").empty());
}

} // namespace
