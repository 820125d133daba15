#pragma once

#include <juce_core/juce_core.h>

namespace velk
{

/** Where the product keeps its data on this platform: the one place that maps the per-user and the
    installed application-data folders to real folders.

    - The per-user data root is $XDG_CONFIG_HOME when that is an absolute path, else ~/.config; the
      maker's folder lies below it (getUserDataFolder).
    - The installed data (factory presets, localisation and help files) lives in the plug-in
      bundle: the Contents/Resources folder of the bundle that holds the loaded module
      (getInstalledDataFolder). A module outside a bundle (a test program) has no installed data.

    Both roots can be redirected for tests (setRootsForTesting). All functions are thread-safe. */
class PlatformFolders
{
public:
    PlatformFolders() = delete;

    /** The per-user data folder of a product: <per-user root>/<maker>/<product>. Not created. */
    static juce::File getUserDataFolder(const juce::String& maker, const juce::String& product);

    /** The product's installed-data folder (the bundle's Contents/Resources), or a default
        juce::File (no folder) when the loaded module lies in no bundle. Not created. */
    static juce::File getInstalledDataFolder();

    /** The per-user data root: $XDG_CONFIG_HOME when set to an absolute path, else ~/.config. */
    static juce::File getUserDataRoot();

    /** The installed-data folder that belongs to a module file: for
        <bundle>.vst3/Contents/<architecture>/<module> the folder <bundle>.vst3/Contents/Resources;
        a default juce::File for a module that lies in no such bundle. */
    static juce::File installedDataFolderForModule(const juce::File& module);

    /** Makes getUserDataRoot and getInstalledDataFolder answer these folders (a default juce::File
        for the installed data means none) until clearRootsForTesting. */
    static void setRootsForTesting(const juce::File& userDataRoot, const juce::File& installedDataFolder);

    /** Goes back to the platform's folders. */
    static void clearRootsForTesting();
};

} // namespace velk
