#include "plugin/settings/DesktopLauncher.h"

#include "support/RecordingLauncher.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{

using velk::DesktopLauncher;

TEST(DesktopLauncher, OpensOnlyHttpsAddressesWithXdgOpenAsItsOneArgument)
{
    struct Case
    {
        const char* address;
        bool accepted;
    };
    const Case cases[] = {
        {"https://www.velkdigital.com", true},
        {"https://www.velkdigital.com/", true},
        {"HTTPS://velkdigital.com/de/hilfe?seite=1&x=%20#oben", true},
        {"https://velkdigital.com:8443/a_b~c(1)", true},
        {"", false},
        {"http://www.velkdigital.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"https://", false},
        {"https:///path", false},
        {"https://-evil.example", false},
        {"https://.example", false},
        {"https://exa mple.com", false},
        {"https://example.com/a b", false},
        {"https://example.com/\"quoted\"", false},
        {"https://example.com/'quoted'", false},
        {"https://example.com/`id`", false},
        {"https://example.com\\@evil.example", false},
        {"https://example.com/<script>", false},
        {"https://example.com/\nsecond", false},
        {"https://example.com:", false},
        {"https://example.com:80x", false},
        {"https://user@example.com", false},
        {"https://ex\xc3\xa4mple.com", false},
    };
    for (const Case& c : cases)
    {
        const juce::String address = juce::String::fromUTF8(c.address);
        SCOPED_TRACE(c.address);
        RecordingLauncher starter;
        EXPECT_EQ(DesktopLauncher::isWebAddress(address), c.accepted);
        EXPECT_EQ(DesktopLauncher::openWebPage(address), c.accepted);
        if (c.accepted)
        {
            ASSERT_EQ(starter.started.size(), 1u);
            EXPECT_EQ(starter.started[0], juce::StringArray(juce::String("xdg-open"), address));
        }
        else
        {
            EXPECT_TRUE(starter.started.empty());
        }
    }

    // Files only by absolute path.
    RecordingLauncher starter;
    EXPECT_TRUE(DesktopLauncher::openFile(juce::File("/opt/help/Choralis_en.html")));
    ASSERT_EQ(starter.started.size(), 1u);
    EXPECT_EQ(starter.started[0], juce::StringArray("xdg-open", "/opt/help/Choralis_en.html"));
}

TEST(DesktopLauncher, HandsAHostilePathToTheProgramAsOneUninterpretedArgument)
{
    // A stand-in xdg-open along PATH writes the number of its arguments and its first one.
    const juce::File folder = makeTemporaryFolder("choralis-launcher-test");
    const juce::File record = folder.getChildFile("arguments");
    const juce::File script = folder.getChildFile("xdg-open");
    const juce::String part = record.getFullPathName() + ".part";
    const juce::String scriptText = "#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s\\n%s' \"$#\" \"$1\" > \"" +
                                    part + "\"\nmv \"" + part + "\" \"" + record.getFullPathName() + "\"\n";
    script.replaceWithText(scriptText, false, false, "\n");
    ASSERT_TRUE(script.setExecutePermission(true));
    const ScopedEnvironment path("PATH", folder.getFullPathName().toRawUTF8());

    const juce::String hostile = folder.getFullPathName() + "/My \"Presets\" 'n' $(touch " +
                                 folder.getFullPathName() +
                                 "/pwned) `touch pwned2`; rm -rf x & echo|cat > y.html";
    ASSERT_TRUE(DesktopLauncher::openFile(juce::File(hostile)));

    // The program runs on its own; wait for its record (a watchdog would be no faster).
    for (int attempt = 0; attempt < 1000 && !record.existsAsFile(); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(record.existsAsFile());
    EXPECT_EQ(record.loadFileAsString(), "1\n" + hostile);
    EXPECT_FALSE(folder.getChildFile("pwned").exists());

    // A program that does not exist does not start.
    const ScopedEnvironment emptyPath("PATH", folder.getChildFile("nothing").getFullPathName().toRawUTF8());
    EXPECT_FALSE(DesktopLauncher::openFile(juce::File("/tmp/x.html")));
    removeTemporaryFolder(folder);
}

} // namespace
