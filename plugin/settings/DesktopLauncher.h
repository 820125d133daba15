#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

namespace velk
{

/** Opens web pages and files with the desktop's default programs: starts "xdg-open" with the address
    or path as its one argument, directly (never through a shell, so no character of it is ever
    interpreted), with the standard streams on /dev/null and none of the host's other open files,
    and does not wait for it: a thread of its own collects the finished process and tells the caller
    how it ended. The program is looked up in the absolute folders of PATH only, so that a working
    folder named by an empty or relative element never supplies it.

    Tests replace the starter to see the exact argument vector. Thread-safe.
    @see PlatformFolders */
class DesktopLauncher
{
public:
    /** Hears how a started program ended: its exit status, or -1 when a signal ended it. Called
        once, on the launcher's own thread. */
    using Finished = std::function<void(int exitStatus)>;

    /** Starts a program from an argument vector (the program's name first) and calls finished, when
        given, once it has ended; true when it started. */
    using Starter = std::function<bool(const juce::StringArray& arguments, Finished finished)>;

    DesktopLauncher() = delete;

    /** Opens an address that isWebAddress accepts; false, and nothing started, for any other. */
    static bool openWebPage(const juce::String& address, Finished finished = {});

    /** Opens an absolute path (a file or folder); false, and nothing started, for any other. */
    static bool openFile(const juce::File& file, Finished finished = {});

    /** True for an https address with a host name (letters, digits, '.' and '-', optionally a port)
        and a path, query and fragment of URL characters only (no blanks, no control or non-ASCII
        characters, no quotes, backslashes or angle brackets). */
    static bool isWebAddress(const juce::String& address);

    /** Starts the program of arguments[0] (see findProgram) with the rest as its arguments, as the
        active starter does; the platform's starter spawns it directly. */
    static bool start(const juce::StringArray& arguments, Finished finished = {});

    /** Makes start call starter instead of spawning; an empty starter restores the platform's. */
    static void setStarterForTesting(Starter starter);

    /** The platform's starter: posix_spawn of findProgram (arguments[0]), the process collected by a
        thread of its own, which then calls finished. */
    static bool spawn(const juce::StringArray& arguments, Finished finished = {});

    /** The executable file a program name stands for: an absolute path stands for itself; a name
        without '/' is looked up in the folders of PATH that are absolute paths (empty and relative
        elements, which name the working folder, are skipped), or in /usr/local/bin, /usr/bin and
        /bin when PATH is not set. Empty when there is none; never a path relative to the working
        folder. */
    static std::string findProgram(const std::string& name);
};

} // namespace velk
