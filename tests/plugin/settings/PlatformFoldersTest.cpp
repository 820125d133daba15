/*
 * Checks the folders PlatformFolders derives from the environment, from a module's path and from
 * roots set by a test. Such roots outlast the call that sets them, so a test has to clear them
 * before it ends.
 */
#include "plugin/settings/PlatformFolders.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace
{

using velk::PlatformFolders;

TEST(PlatformFolders, UserDataLiesBelowAnAbsoluteXdgConfigHomeOrDotConfig)
{
    const ScopedEnvironment home("HOME", "/home/tester");
    struct Case
    {
        const char* configHome;
        const char* root;
    };
    // Null stands for an unset variable. Empty and relative values count as unset as well and fall
    // back to .config below HOME; only an absolute path is taken over.
    const Case cases[] = {
        {nullptr, "/home/tester/.config"},
        {"", "/home/tester/.config"},
        {"relative/config", "/home/tester/.config"},
        {"/srv/config", "/srv/config"},
    };
    for (const Case& c : cases)
    {
        const ScopedEnvironment configHome("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(PlatformFolders::getUserDataRoot().getFullPathName(), c.root)
            << (c.configHome != nullptr ? c.configHome : "unset");
        EXPECT_EQ(PlatformFolders::getUserDataFolder("Velk Digital", "Choralis").getFullPathName(),
                  juce::String(c.root) + "/Velk Digital/Choralis");
    }
}

TEST(PlatformFolders, InstalledDataIsTheResourcesFolderOfTheModulesBundle)
{
    struct Case
    {
        const char* module;
        const char* folder;
    };
    // The module has to lie at <name>.vst3/Contents/<platform>/<module>, with the extension in any
    // letter case. If the Contents level or the .vst3 folder is missing, the result is an empty
    // File. The bundle may stand directly below the root.
    const Case cases[] = {
        {"/usr/lib/vst3/Choralis.vst3/Contents/x86_64-linux/Choralis.so",
         "/usr/lib/vst3/Choralis.vst3/Contents/Resources"},
        {"/home/u/.vst3/Choralis.VST3/Contents/aarch64-linux/Choralis.so",
         "/home/u/.vst3/Choralis.VST3/Contents/Resources"},
        {"/work/build/tests/plugin_tests", ""},
        {"/usr/lib/vst3/Choralis.vst3/Choralis.so", ""},
        {"/usr/lib/Contents/x86_64-linux/Choralis.so", ""},
        {"/Choralis.vst3/Contents/x86_64-linux/Choralis.so", "/Choralis.vst3/Contents/Resources"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlatformFolders::installedDataFolderForModule(juce::File(c.module)).getFullPathName(),
                  c.folder)
            << c.module;
}

TEST(PlatformFolders, ATestProgramHasNoInstalledDataUnlessATestSetsIt)
{
    EXPECT_EQ(PlatformFolders::getInstalledDataFolder(), juce::File());

    PlatformFolders::setRootsForTesting(juce::File("/tmp/user-root"), juce::File("/tmp/installed"));
    EXPECT_EQ(PlatformFolders::getUserDataRoot(), juce::File("/tmp/user-root"));
    EXPECT_EQ(PlatformFolders::getUserDataFolder("Velk Digital", "Choralis"),
              juce::File("/tmp/user-root/Velk Digital/Choralis"));
    EXPECT_EQ(PlatformFolders::getInstalledDataFolder(), juce::File("/tmp/installed"));

    // Roots left set would reach later tests in the same process. The last check shows that
    // clearing brings back the empty folder.
    PlatformFolders::clearRootsForTesting();
    EXPECT_EQ(PlatformFolders::getInstalledDataFolder(), juce::File());
}

} // namespace
