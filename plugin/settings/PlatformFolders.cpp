/*
 * Finds the per-user and the installed data folders from the environment and from the location of
 * the loaded module. Both lookups first ask currentTestRoots, and roots set there replace the
 * platform's answer. The test roots are the only shared state; they are set, cleared and copied
 * under testRootsMutex.
 */
#include "plugin/settings/PlatformFolders.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <optional>

namespace velk
{

namespace
{

struct TestRoots
{
    juce::File userDataRoot;
    juce::File installedDataFolder;
};

std::mutex testRootsMutex;
std::optional<TestRoots> testRoots;

// Returns a copy, so callers read the folders without holding the lock.
std::optional<TestRoots> currentTestRoots()
{
    const std::lock_guard<std::mutex> lock(testRootsMutex);
    return testRoots;
}

/** The file of the module (shared object or program) that holds this code. */
juce::File getLoadedModuleFile()
{
    Dl_info info{};
    // dladdr takes an address inside this module, so it names the plug-in's own file rather than
    // the host program; it returns 0 when it finds no module.
    if (dladdr(reinterpret_cast<const void*>(&getLoadedModuleFile), &info) == 0 || info.dli_fname == nullptr)
        return {};

    const juce::String path = juce::CharPointer_UTF8(info.dli_fname);
    if (path.isEmpty())
        return {};
    if (juce::File::isAbsolutePath(path))
        return juce::File(path);
    // The loader may report a path as it was given at load time, so a relative one is resolved
    // against the working folder.
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

} // namespace

juce::File PlatformFolders::getUserDataFolder(const juce::String& maker, const juce::String& product)
{
    return getUserDataRoot().getChildFile(maker).getChildFile(product);
}

juce::File PlatformFolders::getInstalledDataFolder()
{
    // Having roots set decides, not what they hold: a default juce::File is returned as it is and
    // means no installed data.
    if (const auto roots = currentTestRoots())
        return roots->installedDataFolder;
    return installedDataFolderForModule(getLoadedModuleFile());
}

juce::File PlatformFolders::getUserDataRoot()
{
    if (const auto roots = currentTestRoots())
        return roots->userDataRoot;

    // Only an absolute XDG_CONFIG_HOME counts; an empty or relative one is ignored.
    if (const char* configHome = std::getenv("XDG_CONFIG_HOME"))
    {
        const juce::String path = juce::CharPointer_UTF8(configHome);
        if (path.isNotEmpty() && juce::File::isAbsolutePath(path))
            return juce::File(path);
    }
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".config");
}

juce::File PlatformFolders::installedDataFolderForModule(const juce::File& module)
{
    // For /p/X.vst3/Contents/arch/X.so, two steps up give Contents and a third gives X.vst3. Both
    // names must fit before Resources is answered; its existence is not checked.
    const juce::File contents = module.getParentDirectory().getParentDirectory();
    const juce::File bundle = contents.getParentDirectory();
    if (module == juce::File() || contents.getFileName() != "Contents" || !bundle.hasFileExtension("vst3"))
        return {};
    return contents.getChildFile("Resources");
}

void PlatformFolders::setRootsForTesting(const juce::File& userDataRoot,
                                         const juce::File& installedDataFolder)
{
    const std::lock_guard<std::mutex> lock(testRootsMutex);
    testRoots = TestRoots{userDataRoot, installedDataFolder};
}

void PlatformFolders::clearRootsForTesting()
{
    const std::lock_guard<std::mutex> lock(testRootsMutex);
    testRoots.reset();
}

} // namespace velk
