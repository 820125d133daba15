#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace velk
{

/** Opens web pages and files with the desktop's default programs: starts "xdg-open" with the address
    or path as its one argument, directly (never through a shell, so no character of it is ever
    interpreted), with the standard streams on /dev/null and none of the host's other open files,
    and does not wait for it (a thread of its own collects the finished process).

    Tests replace the starter to see the exact argument vector. Thread-safe.
    @see PlatformFolders */
class DesktopLauncher
{
public:
    /** Starts a program from an argument vector (the program's name first); true when it started. */
    using Starter = std::function<bool(const juce::StringArray& arguments)>;

    DesktopLauncher() = delete;

    /** Opens an address that isWebAddress accepts; false, and nothing started, for any other. */
    static bool openWebPage(const juce::String& address);

    /** Opens an absolute path (a file or folder); false, and nothing started, for any other. */
    static bool openFile(const juce::File& file);

    /** True for an https address with a host name (letters, digits, '.' and '-', optionally a port)
        and a path, query and fragment of URL characters only (no blanks, no control or non-ASCII
        characters, no quotes, backslashes or angle brackets). */
    static bool isWebAddress(const juce::String& address);

    /** Starts the program of arguments[0] (found along PATH) with the rest as its arguments, as the
        active starter does; the platform's starter spawns it directly. */
    static bool start(const juce::StringArray& arguments);

    /** Makes start call starter instead of spawning; an empty starter restores the platform's. */
    static void setStarterForTesting(Starter starter);

    /** The platform's starter: posix_spawnp, the process collected by a thread of its own. */
    static bool spawn(const juce::StringArray& arguments);
};

} // namespace velk
