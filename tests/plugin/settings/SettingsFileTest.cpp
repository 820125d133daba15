/*
 * Follows settings from a file into a wrapper and back. Constructing a wrapper reads the file and
 * applies the stored values to the processor and the interface language; destroying it saves them.
 * The tests therefore prepare the file first, let the wrapper live in an inner block, and look at
 * the file only after that block. The framework's own PropertiesFile reads the result, which
 * checks the format independently. Files that are refused must come out with their contents
 * unchanged, and odd file types must not block a wrapper's creation.
 */
#include "plugin/settings/SettingsFile.h"
#include "plugin/settings/SettingsXml.h"
#include "support/WrapperTestSupport.h"

#include "engine/core/Variant.h"
#include "plugin/language/InterfaceLanguage.h"
#include "plugin/product/ChoralisWrapper.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using velk::SettingsFile;

/** The test product with four settings it keeps in the settings file. */
class SettingsProduct : public PresetTestProduct
{
public:
    enum Key
    {
        modeKey = 100,
        ratioKey = 101,
        flagKey = 102,
        labelKey = 103,
        // Held by the processor but left out of getSettingsKeys, so that a test can tell listed
        // from unlisted properties.
        unlistedKey = 104
    };

    explicit SettingsProduct(std::string productName = "Settings Product")
        : name(std::move(productName))
    {
        // These defaults are what the tests expect wherever a stored value is missing or refused:
        // 1, 0.5, false and "none".
        setInt(modeKey, 1, false);
        setFloat(ratioKey, 0.5f);
        setProperty(flagKey, std::make_shared<Variant::VariantImpl<bool>>(false), false);
        setProperty(labelKey, makeStringVariant("none"), false);
        setInt(unlistedKey, 7, false);
    }

    // The name becomes part of the entry's key with its blank turned into a hyphen: "Settings
    // Product" is stored under "Settings-Product-Processor-Settings".
    std::string getName() const override { return name; }

    void getSettingsKeys(velk::SettingsKeyList& keys) override
    {
        // The order here is the order of the elements in the stored XML. No property is ever set
        // under 999, which gives the tests a listed key without a value.
        keys = {
            {"Mode", modeKey}, {"Ratio", ratioKey}, {"Flag", flagKey}, {"Label", labelKey}, {"Absent", 999}};
    }

    bool flag() const { return Variant::get<bool>(getProperty(flagKey)); }

    const std::string name;
};

/** Counts the processor's notifying property stores. */
class PropertyRecorder : public velk::PropertyContainer::Listener
{
public:
    void propertyChanged(int key, const std::shared_ptr<Variant::BaseVariantImpl>&) override
    {
        // Appends in order of arrival, so a test can compare the sequence as well as the number.
        keys.push_back(key);
    }
    std::vector<int> keys;
};

/** The framework's properties file over a file, which reads and writes the same format. */
std::unique_ptr<juce::PropertiesFile> frameworkFile(const juce::File& file)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.osxLibrarySubFolder = "Application Support";
    return std::make_unique<juce::PropertiesFile>(file, options);
}

class SettingsFileTest : public ::testing::Test
{
protected:
    /** The settings file as the framework reads it. */
    std::unique_ptr<juce::PropertiesFile> readBack(const juce::String& applicationName = "Choralis") const
    {
        // Opens the file anew on each call. It has to run after the wrapper is gone, or it shows
        // what was there before the save.
        return frameworkFile(environment.settingsFile(applicationName));
    }

    /** Writes a settings file with the given entries, each value as text in a "val" attribute. */
    void writeSettings(const juce::String& applicationName,
                       const std::vector<std::pair<juce::String, juce::String>>& entries)
    {
        juce::XmlElement document("PROPERTIES");
        for (const auto& [key, value] : entries)
        {
            // The document owns the new element; the pointer must not be deleted.
            juce::XmlElement* entry = document.createNewChildElement("VALUE");
            entry->setAttribute("name", key);
            // Special characters are escaped on writing, which lets a value carry a whole XML
            // document as text, as the processor settings do.
            entry->setAttribute("val", value);
        }
        const juce::File file = environment.settingsFile(applicationName);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE(document.writeTo(file));
    }

    WrapperEnvironment environment;
};

TEST_F(SettingsFileTest, NamesTheFileAfterThePlugInBelowTheConfigurationFolder)
{
    struct Case
    {
        const char* pluginName;
        int major;
        const char* applicationName;
    };
    // A colon, with a blank behind it, drops out of the name: "Word: Other" gives "WordOther". The
    // major version is appended only where the name is empty or ends in a blank or colon, so
    // "Name:" with 2 gives "Name2", while "Test:Product" with 3 stays "TestProduct".
    const Case cases[] = {
        {"Choralis", 1, "Choralis"}, {"Word: Other", 1, "WordOther"}, {"Test:Product", 3, "TestProduct"},
        {"Name ", 1, "Name1"},       {"Name:", 2, "Name2"},           {"", 1, "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingsFile::makeApplicationName(c.pluginName, c.major), c.applicationName)
            << c.pluginName;

    // Roots set for testing take precedence over XDG_CONFIG_HOME, so they have to go before the
    // variable can have an effect.
    velk::PlatformFolders::clearRootsForTesting();
    const juce::File configHome = environment.root.getChildFile("config home");
    const ScopedEnvironment xdg("XDG_CONFIG_HOME", configHome.getFullPathName().toRawUTF8());
    {
        ChoralisWrapper wrapper(std::make_shared<velk::audio::ChoralisProcessor>());
        EXPECT_EQ(wrapper.getSettingsFile().getFile(), configHome.getChildFile("Velk Digital/Choralis.prop"));
        // Changed while the wrapper lives, so that its end at the closing brace writes "it" to the
        // file.
        velk::editing::setLanguageFromCode("it");
    }
    EXPECT_EQ(frameworkFile(configHome.getChildFile("Velk Digital/Choralis.prop"))->getValue("UI-Language"),
              "it");
}

TEST_F(SettingsFileTest, StoresAndRestoresTheListedProcessorSettings)
{
    {
        // The inner block ends the wrapper, and with it saves the file, before the file is read
        // below.
        auto processor = std::make_shared<SettingsProduct>();
        TestWrapper wrapper(processor, "Settings");
        processor->setInt(SettingsProduct::modeKey, -3, false);
        processor->setFloat(SettingsProduct::ratioKey, 0.125f);
        processor->setProperty(SettingsProduct::flagKey, std::make_shared<Variant::VariantImpl<bool>>(true),
                               false);
        processor->setProperty(SettingsProduct::labelKey, makeStringVariant("wide & \"warm\""), false);
        // Differs from the default 7, so the last check of this test would notice if an unlisted
        // property were stored and restored.
        processor->setInt(SettingsProduct::unlistedKey, 8, false);
    }
    const std::unique_ptr<juce::XmlElement> stored =
        readBack("Settings")->getXmlValue("Settings-Product-Processor-Settings");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getTagName(), "PROCESSOR-SETTINGS");
    // Elements follow the order of getSettingsKeys. A float is written with six decimals (0.125 as
    // "0.125000") and a bool as 0 or 1. "Absent" is missing because the processor holds no such
    // property.
    EXPECT_EQ(stored->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()),
              "<PROCESSOR-SETTINGS><Mode val=\"-3\"/><Ratio val=\"0.125000\"/><Flag val=\"1\"/>"
              "<Label val=\"wide &amp; &quot;warm&quot;\"/></PROCESSOR-SETTINGS>");

    // A new processor starts from the defaults, so every changed value below can only have come
    // from the file.
    auto processor = std::make_shared<SettingsProduct>();
    TestWrapper wrapper(processor, "Settings");
    EXPECT_EQ(processor->getInt(SettingsProduct::modeKey, 0), -3);
    // Exact comparison works because 0.125 is a binary fraction and fits into the six decimals
    // written.
    EXPECT_EQ(processor->getFloat(SettingsProduct::ratioKey, 0.0f), 0.125f);
    EXPECT_TRUE(processor->flag());
    EXPECT_EQ(processor->getString(SettingsProduct::labelKey), "wide & \"warm\"");
    EXPECT_EQ(processor->getInt(SettingsProduct::unlistedKey, 0), 7);
}

TEST_F(SettingsFileTest, SkipsStoredValuesThatDoNotParseAndAppliesTheOthers)
{
    struct Case
    {
        const char* description;
        const char* xml;
        int mode;
        float ratio;
        bool flag;
        const char* label;
        // Keys in the order of their notifications; a value that was skipped must not notify.
        std::vector<int> notified;
    };
    // Stores follow the order of the XML children, not of the key list. A number may have leading
    // blanks or trailing text: " 2" makes the flag true and "12abc" gives 12. Out-of-range
    // integers are skipped and not clamped, and "nan" and "-inf" are skipped too. A label without
    // "val" is applied as an empty text, while a flag without it keeps its default. Broken XML or
    // a document type drops the whole text, even though the entity would give a valid 4.
    const Case cases[] = {
        {"all good, other order, unknown child",
         R"(<X><Label val="b"/><Other val="1"/><Mode val="4"/><Ratio val="2.5"/><Flag val=" 2"/></X>)",
         4,
         2.5f,
         true,
         "b",
         {SettingsProduct::labelKey, SettingsProduct::modeKey, SettingsProduct::ratioKey,
          SettingsProduct::flagKey}},
        {"texts without numbers",
         R"(<X><Mode val="many"/><Ratio val=""/><Flag/><Label val="ok"/></X>)",
         1,
         0.5f,
         false,
         "ok",
         {SettingsProduct::labelKey}},
        {"numbers out of range and not finite",
         R"(<X><Mode val="99999999999"/><Ratio val="nan"/><Flag val="-99999999999"/><Label/></X>)",
         1,
         0.5f,
         false,
         "",
         {SettingsProduct::labelKey}},
        {"infinite ratio, trailing text",
         R"(<X><Ratio val="-inf"/><Mode val="12abc"/></X>)",
         12,
         0.5f,
         false,
         "none",
         {SettingsProduct::modeKey}},
        {"a listed key the processor does not hold",
         R"(<X><Absent val="3"/></X>)",
         1,
         0.5f,
         false,
         "none",
         {}},
        {"not XML", "<X><Mode val=\"4\"></X>", 1, 0.5f, false, "none", {}},
        {"a document type",
         "<!DOCTYPE X [<!ENTITY e \"4\">]><X><Mode val=\"&e;\"/></X>",
         1,
         0.5f,
         false,
         "none",
         {}},
    };
    for (const Case& c : cases)
    {
        writeSettings("Settings", {{"Settings-Product-Processor-Settings", c.xml}});
        auto processor = std::make_shared<SettingsProduct>();
        PropertyRecorder recorder;
        // Attached before the wrapper exists, because the wrapper applies the settings in its
        // constructor. The qualified call picks the listener list of PropertyContainer.
        processor->velk::PropertyContainer::addListener(&recorder);
        TestWrapper wrapper(processor, "Settings");
        // The processor is destroyed after the recorder, so it must not keep a pointer to it.
        processor->velk::PropertyContainer::removeListener(&recorder);

        EXPECT_EQ(processor->getInt(SettingsProduct::modeKey, 0), c.mode) << c.description;
        EXPECT_EQ(processor->getFloat(SettingsProduct::ratioKey, 0.0f), c.ratio) << c.description;
        EXPECT_EQ(processor->flag(), c.flag) << c.description;
        EXPECT_EQ(processor->getString(SettingsProduct::labelKey), c.label) << c.description;
        std::vector<int> notified = recorder.keys;
        // Reports of the plug-in's name are not about stored settings and would disturb the
        // comparison.
        notified.erase(std::remove(notified.begin(), notified.end(), velk::ProcessorWrapper::pluginNameKey),
                       notified.end());
        EXPECT_EQ(notified, c.notified) << c.description;
    }
}

TEST_F(SettingsFileTest, InstancesLivingTogetherKeepEachOthersSettings)
{
    auto alpha = std::make_shared<SettingsProduct>("Alpha");
    auto beta = std::make_shared<SettingsProduct>("Beta");
    // Both wrappers use the application name "Shared" and so the same file, while the product
    // names give each its own entry in it.
    auto first = std::make_unique<TestWrapper>(alpha, "Shared");
    auto second = std::make_unique<TestWrapper>(beta, "Shared");

    alpha->setInt(SettingsProduct::modeKey, 11, false);
    beta->setInt(SettingsProduct::modeKey, 22, false);
    velk::editing::setLanguageFromCode("fr");
    // The wrappers save one after the other. The second one read the file before Alpha's 11 was
    // stored, so it must merge its own entry into the present file and not write back what it once
    // read.
    first.reset();
    second.reset();

    const auto settings = readBack("Shared");
    ASSERT_NE(settings->getXmlValue("Alpha-Processor-Settings"), nullptr);
    ASSERT_NE(settings->getXmlValue("Beta-Processor-Settings"), nullptr);
    EXPECT_EQ(
        settings->getXmlValue("Alpha-Processor-Settings")->getChildByName("Mode")->getStringAttribute("val"),
        "11");
    EXPECT_EQ(
        settings->getXmlValue("Beta-Processor-Settings")->getChildByName("Mode")->getStringAttribute("val"),
        "22");
    EXPECT_EQ(settings->getValue("UI-Language"), "fr");
}

TEST_F(SettingsFileTest, ClosingKeepsAStoredLanguageThatWasNotChanged)
{
    struct Case
    {
        const char* stored;
        const char* chosen; // set before closing, or null
        const char* afterwards;
    };
    // Only a language changed during the session replaces the stored one. An unknown code such as
    // "../../etc/passwd" therefore stays in the file as it is when nobody chooses another.
    const Case cases[] = {
        {"nl", nullptr, "nl"}, {"de", nullptr, "de"},
        {"nl", "de", "de"},    {"../../etc/passwd", nullptr, "../../etc/passwd"},
        {"", "es", "es"},
    };
    for (const Case& c : cases)
    {
        writeSettings("Choralis", {{"UI-Language", c.stored}});
        {
            ChoralisWrapper wrapper(std::make_shared<velk::audio::ChoralisProcessor>());
            if (c.chosen != nullptr)
                velk::editing::setLanguageFromCode(c.chosen);
        }
        EXPECT_EQ(readBack()->getValue("UI-Language"), c.afterwards) << c.stored;
        // The product keeps no processor settings.
        EXPECT_FALSE(readBack()->containsKey("Choralis-Processor-Settings"));
    }
}

TEST_F(SettingsFileTest, ASettingsFileThatIsRefusedIsNeitherReadNorWritten)
{
    // In turn: a document type with an external reference, an element that is never closed, a
    // wrong root element, and text that is not XML. The second and third name "de", which must not
    // take effect.
    const juce::String texts[] = {
        "<?xml version=\"1.0\"?><!DOCTYPE PROPERTIES SYSTEM \"/etc/passwd\"><PROPERTIES/>",
        "<PROPERTIES><VALUE name=\"UI-Language\" val=\"de\"></PROPERTIES>",
        "<OTHER><VALUE name=\"UI-Language\" val=\"de\"/></OTHER>",
        "PROP\x7f\x7f\x7f\x7f",
    };
    for (const juce::String& text : texts)
    {
        const juce::File file = WrapperEnvironment::write(environment.settingsFile("Choralis"), text);
        EXPECT_FALSE(SettingsFile::read(file).has_value()) << text;
        {
            ChoralisWrapper wrapper(std::make_shared<velk::audio::ChoralisProcessor>());
            // "en" is the language in use when nothing was read from a file.
            EXPECT_EQ(velk::editing::getLanguageCode(), "en");
            // Gives the closing wrapper something to save, so that the unchanged text below proves
            // that writing is refused too and not merely unnecessary.
            velk::editing::setLanguageFromCode("de");
        }
        EXPECT_EQ(file.loadFileAsString(), text);
    }
    // A missing file is no refusal: read() returns a value, which lets the first save create the
    // file.
    EXPECT_TRUE(SettingsFile::read(environment.settingsFile("Missing")).has_value());
}

/** Creates an instance of the product on another thread and waits for it; false when that takes more
    than ten seconds (the instance is still made and destroyed when the thread gets on). */
bool createsAnInstanceWithoutWaiting(const std::function<void()>& unblock)
{
    // Runs in a thread of its own so that a blocking read shows up as a timeout and does not hang
    // the test program.
    auto creation =
        std::async(std::launch::async,
                   []
                   {
                       ChoralisWrapper wrapper(std::make_shared<velk::audio::ChoralisProcessor>());
                       return velk::editing::getLanguageCode();
                   });
    if (creation.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
    {
        EXPECT_EQ(creation.get(), "en") << "nothing of the file was read";
        return true;
    }
    // The thread may be stuck opening the file. It has to be released before the wait, which would
    // otherwise never return.
    unblock();
    creation.wait();
    return false;
}

TEST_F(SettingsFileTest, OnlyARegularFileIsReadAndNothingWaitsForOne)
{
    const juce::File file = environment.settingsFile("Choralis");
    const std::string path = file.getFullPathName().toStdString();
    // Carries the language in an entity. Had any of it been read and expanded, the instance would
    // report "de" and not "en".
    const std::string document = "<!DOCTYPE PROPERTIES [<!ENTITY code \"de\">]>"
                                 "<PROPERTIES><VALUE name=\"UI-Language\" val=\"&code;\"/></PROPERTIES>";
    struct Case
    {
        const char* description;
        std::function<void()> make;
        std::function<bool()> isStill;
    };
    const auto isPipe = [path]
    {
        struct stat status
        {
        };
        // lstat looks at the path itself; stat would follow a link and could not tell whether the
        // link had been replaced by a file.
        return lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
    };
    // The inner function keeps only the pointer to the target, so the target has to be a string
    // literal or something that lives as long.
    const auto linkTo = [path](const char* target)
    { return [path, target] { ASSERT_EQ(symlink(target, path.c_str()), 0); }; };
    const auto isLink = [path]
    {
        struct stat status
        {
        };
        return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
    };
    // Each case pairs a function that creates the object with a check that it is still of that
    // kind after an instance has come and gone.
    const Case cases[] = {
        {"a named pipe", [path] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, isPipe},
        {"a link to an endless device", linkTo("/dev/zero"), isLink},
        {"a link to a system file that reports no size", linkTo("/proc/self/status"), isLink},
        {"a folder", [file] { ASSERT_TRUE(file.createDirectory()); }, [file] { return file.isDirectory(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        // Clears what the previous case left at the path, since mkfifo and symlink fail on an
        // existing name.
        removeTemporaryFolder(file);
        file.getParentDirectory().createDirectory();
        c.make();

        // A writer offers a document with an entity on the named pipe for as long as anyone reads.
        std::atomic<bool> stop{false};
        // For the cases that are not pipes, isPipe() is false at once and the thread ends without
        // doing anything.
        std::thread writer(
            [&]
            {
                // Writing to a pipe whose reader has gone raises SIGPIPE, which would end the
                // whole test program. With the signal blocked in this thread, the write merely
                // fails.
                sigset_t pipeSignal;
                sigemptyset(&pipeSignal);
                sigaddset(&pipeSignal, SIGPIPE);
                pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
                while (!stop && isPipe())
                {
                    // Without O_NONBLOCK, opening a pipe nobody reads would wait for a reader, and
                    // the loop could not notice `stop`. With it the call fails immediately and is
                    // tried again a millisecond later.
                    const int descriptor = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                    if (descriptor >= 0)
                    {
                        (void)::write(descriptor, document.data(), document.size());
                        ::close(descriptor);
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
        const bool done = createsAnInstanceWithoutWaiting(
            [path]
            {
                // Opening and closing the write end lets a reader blocked in its open go on and
                // then meet the end of the file.
                const int descriptor = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                if (descriptor >= 0)
                    ::close(descriptor);
            });
        // The thread has to be joined before it goes out of scope, or std::thread ends the
        // program. No ASSERT may therefore stand between its start and the join.
        stop = true;
        writer.join();
        EXPECT_TRUE(done) << "creating an instance waited for the file";
        EXPECT_TRUE(c.isStill()) << "the file was replaced";
    }
    removeTemporaryFolder(file);
}

TEST_F(SettingsFileTest, AFileOfMoreEntriesThanAllowedIsRefused)
{
    // Tests both sides of the limit: exactly the maximum is still accepted, one more is refused.
    for (const int count : {SettingsFile::maximumEntries, SettingsFile::maximumEntries + 1})
    {
        std::vector<std::pair<juce::String, juce::String>> entries{{"UI-Language", "de"}};
        // Counts from 1 because "UI-Language" is already the first entry, which makes `count`
        // entries in total.
        for (int i = 1; i < count; ++i)
            entries.emplace_back("Other-" + juce::String(i), juce::String(i));
        writeSettings("Choralis", entries);
        const juce::String before = environment.settingsFile("Choralis").loadFileAsString();
        {
            ChoralisWrapper wrapper(std::make_shared<velk::audio::ChoralisProcessor>());
            EXPECT_EQ(velk::editing::getLanguageCode(), count <= SettingsFile::maximumEntries ? "de" : "en")
                << count;
            velk::editing::setLanguageFromCode("it");
        }
        // A refused file keeps its text although the language was changed. An accepted file keeps
        // its number of entries, because "it" replaces the value under the existing key and adds
        // none.
        if (count > SettingsFile::maximumEntries)
            EXPECT_EQ(environment.settingsFile("Choralis").loadFileAsString(), before);
        else
            EXPECT_EQ(readBack()->getAllProperties().size(), count);
    }
}

} // namespace
