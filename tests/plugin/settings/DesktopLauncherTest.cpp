/*
 * Runs DesktopLauncher both against a recorder and against real processes. The address test holds
 * a RecordingLauncher and compares the argument lists it collected. The other tests put shell
 * scripts named xdg-open into a temporary folder, point PATH there and judge the launch by what
 * the script leaves behind or by the exit status handed to a FinishedStatus. PATH and the working
 * folder belong to the whole process, so scoped objects change them before the first launch.
 */
#include "plugin/settings/DesktopLauncher.h"

#include "support/RecordingLauncher.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace
{

using velk::DesktopLauncher;

/** Writes an executable shell script. */
juce::File writeScript(const juce::File& file, const juce::String& body)
{
    file.getParentDirectory().createDirectory();
    // Written without a byte order mark and with bare newlines: the kernel looks for `#!` in the
    // very first bytes, and a carriage return after `/bin/sh` would become part of the
    // interpreter's name.
    file.replaceWithText("#!/bin/sh\n" + body + "\n", false, false, "\n");
    EXPECT_TRUE(file.setExecutePermission(true));
    return file;
}

/** The exit status a launch reported, waited for (a watchdog ends a wait that never ends). */
class FinishedStatus
{
public:
    // The returned function keeps a bare pointer to this object, so the object has to outlive the
    // launch. The tests ensure that by calling wait() wherever a launch is expected to succeed.
    DesktopLauncher::Finished callback()
    {
        return [this](int exitStatus)
        {
            const std::lock_guard<std::mutex> lock(mutex);
            status = exitStatus;
            // Notifying with the mutex still held keeps the waiting thread, which needs the mutex
            // to see the status, from going on to destroy the condition variable while notify_all
            // uses it.
            condition.notify_all();
        };
    }

    int wait()
    {
        const Watchdog watchdog("the launched program's end", std::chrono::seconds(60));
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers a report that came before the wait began as well as a spurious
        // wake-up.
        condition.wait(lock, [this] { return status.has_value(); });
        return *status;
    }

private:
    std::mutex mutex;
    std::condition_variable condition;
    // Empty until a report arrives, since 0 and -1 are both real results.
    std::optional<int> status;
};

/** Changes the process's working folder while it lives. */
class ScopedWorkingFolder
{
public:
    // The initialiser reads the old folder before the body changes it; the destructor depends on
    // that order.
    explicit ScopedWorkingFolder(const juce::File& folder)
        : previous(juce::File::getCurrentWorkingDirectory())
    {
        EXPECT_TRUE(folder.setAsCurrentWorkingDirectory());
    }
    ~ScopedWorkingFolder() { previous.setAsCurrentWorkingDirectory(); }
    // A copy would switch the folder back at its own end, while the original still lives.
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

private:
    const juce::File previous;
};

TEST(DesktopLauncher, OpensOnlyHttpsAddressesWithXdgOpenAsItsOneArgument)
{
    struct Case
    {
        const char* address;
        bool accepted;
    };
    // The scheme matches in any letter case, and a port must be all digits: ":8443" passes, ":"
    // and ":80x" do not. Refused are other schemes, an empty host or one starting with '-' or '.',
    // a user part, and blanks, quotes, backticks, backslashes, angle brackets or line breaks.
    // "--help" would otherwise reach xdg-open as an option.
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
        // A new recorder for each case, so that the size checks below count this case's launches
        // alone.
        RecordingLauncher starter;
        EXPECT_EQ(DesktopLauncher::isWebAddress(address), c.accepted);
        EXPECT_EQ(DesktopLauncher::openWebPage(address), c.accepted);
        if (c.accepted)
        {
            ASSERT_EQ(starter.started.size(), 1u);
            // The address arrives unaltered, even the upper-case "HTTPS", as a single element
            // behind the program's name.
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
    // The script writes here first and then renames. The polling loop below looks only for the
    // final name, so it cannot read a half-written record.
    const juce::String part = record.getFullPathName() + ".part";
    // The script sets its own PATH because it inherits the test's, which holds no `mv`. It prints
    // the argument count, a newline and the first argument.
    const juce::String scriptText = "#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s\\n%s' \"$#\" \"$1\" > \"" +
                                    part + "\"\nmv \"" + part + "\" \"" + record.getFullPathName() + "\"\n";
    script.replaceWithText(scriptText, false, false, "\n");
    ASSERT_TRUE(script.setExecutePermission(true));
    const ScopedEnvironment path("PATH", folder.getFullPathName().toRawUTF8());

    // Holds quotes, blanks, command substitutions and separators. Were a shell to interpret it,
    // `touch` would create "pwned", or the path would fall into several arguments and the count
    // would not be 1.
    const juce::String hostile = folder.getFullPathName() + "/My \"Presets\" 'n' $(touch " +
                                 folder.getFullPathName() +
                                 "/pwned) `touch pwned2`; rm -rf x & echo|cat > y.html";
    ASSERT_TRUE(DesktopLauncher::openFile(juce::File(hostile)));

    // The program runs on its own; wait for its record (a watchdog would be no faster).
    for (int attempt = 0; attempt < 1000 && !record.existsAsFile(); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(record.existsAsFile());
    // The script prints no newline after the argument, so the record ends exactly with the path.
    EXPECT_EQ(record.loadFileAsString(), "1\n" + hostile);
    EXPECT_FALSE(folder.getChildFile("pwned").exists());

    // A program that does not exist does not start.
    const ScopedEnvironment emptyPath("PATH", folder.getChildFile("nothing").getFullPathName().toRawUTF8());
    EXPECT_FALSE(DesktopLauncher::openFile(juce::File("/tmp/x.html")));
    removeTemporaryFolder(folder);
}

// An empty element of PATH, and a relative one, name the working folder (the host's, anything at
// all): the program is looked up in the absolute folders only.
TEST(DesktopLauncher, TakesTheProgramOnlyFromAbsoluteFoldersOfThePath)
{
    const juce::File folder = makeTemporaryFolder("choralis-launcher-path-test");
    const juce::File working = folder.getChildFile("working");
    const juce::File trapped = folder.getChildFile("trapped");
    // The trap needs its own PATH too: without it `touch` might not be found, and a trap that ran
    // would leave no trace.
    const juce::String trap = "PATH=/usr/bin:/bin\ntouch '" + trapped.getFullPathName() + "'";
    // An empty element or "." would lead to this script, "bin" or "./bin" to the next one.
    writeScript(working.getChildFile("xdg-open"), trap);
    writeScript(working.getChildFile("bin/xdg-open"), trap);
    const juce::File standIn = writeScript(folder.getChildFile("absolute/xdg-open"), "exit 0");
    const ScopedWorkingFolder workingFolder(working);

    struct Case
    {
        const char* name;
        juce::String path;
        const char* found; // below the folder; null: none
    };
    const juce::String absolute = standIn.getParentDirectory().getFullPathName();
    // In "bin:./bin:.:" plus the absolute folder, three elements lead to a trap before the right
    // one comes. The elements are skipped one by one and do not spoil the rest of the list.
    const Case cases[] = {
        {"an empty element first", ":" + absolute, "absolute/xdg-open"},
        {"an empty element last", absolute + ":", "absolute/xdg-open"},
        {"relative elements first", "bin:./bin:.:" + absolute, "absolute/xdg-open"},
        {"a trailing separator", absolute + "/", "absolute/xdg-open"},
        {"only empty and relative elements", "::bin:.", nullptr},
        {"an empty path", "", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ScopedEnvironment path("PATH", c.path.toRawUTF8());
        const std::string found = DesktopLauncher::findProgram("xdg-open");
        // Compares whole paths, so a trailing separator in PATH must not show up as a double slash
        // in the result.
        EXPECT_EQ(found, c.found != nullptr ? folder.getChildFile(c.found).getFullPathName().toStdString()
                                            : std::string());
        FinishedStatus finished;
        EXPECT_EQ(DesktopLauncher::openFile(juce::File("/tmp/x.html"), finished.callback()),
                  c.found != nullptr);
        // Without a launch no status is ever reported, and wait() would run into its watchdog.
        if (c.found != nullptr)
        {
            EXPECT_EQ(finished.wait(), 0);
        }
        EXPECT_FALSE(trapped.exists()) << "the working folder's program ran";
    }

    // A name with a '/' stands for itself, and only as an absolute path.
    EXPECT_EQ(DesktopLauncher::findProgram(standIn.getFullPathName().toStdString()),
              standIn.getFullPathName().toStdString());
    // The working folder does hold bin/xdg-open, so the empty result comes from the relative name
    // and not from a missing file.
    EXPECT_EQ(DesktopLauncher::findProgram("bin/xdg-open"), "");
    EXPECT_EQ(DesktopLauncher::findProgram("./xdg-open"), "");
    EXPECT_FALSE(DesktopLauncher::start({"./xdg-open", "/tmp/x.html"}));
    EXPECT_FALSE(trapped.exists());
    removeTemporaryFolder(folder);
}

TEST(DesktopLauncher, TellsHowTheProgramEnded)
{
    const juce::File folder = makeTemporaryFolder("choralis-launcher-status-test");
    const ScopedEnvironment path("PATH", folder.getFullPathName().toRawUTF8());
    struct Case
    {
        const char* name;
        const char* script;
        int status;
    };
    // Exit statuses pass through unchanged. In the last case the shell kills itself (`$$` is its
    // own process number), so there is no exit status and -1 stands for that.
    const Case cases[] = {
        {"opened", "exit 0", 0},
        {"no program for the file", "exit 3", 3},
        {"the file is missing", "exit 2", 2},
        {"ended by a signal", "kill -KILL $$", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The previous case waited for its script to end, so no running shell still reads the file
        // replaced here.
        writeScript(folder.getChildFile("xdg-open"), c.script);
        FinishedStatus finished;
        // Must stop the test on failure, as no report would come for wait().
        ASSERT_TRUE(DesktopLauncher::openFile(juce::File("/tmp/x.html"), finished.callback()));
        EXPECT_EQ(finished.wait(), c.status);
    }
    removeTemporaryFolder(folder);
}

} // namespace
