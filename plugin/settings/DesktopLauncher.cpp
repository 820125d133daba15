/*
 * Checks a web address or file path and hands it to xdg-open in a separate process. Both open
 * methods go through start, which calls the test starter when one is set and spawn otherwise.
 * spawn resolves the program with findProgram, prepares everything the child needs and launches
 * it; a detached thread then waits for the child and reports its end. When spawn returns false, no
 * program runs and finished is not called.
 */
#include "plugin/settings/DesktopLauncher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace velk
{

namespace
{

std::mutex starterMutex;
// Empty means that start uses spawn. Read and written under starterMutex.
DesktopLauncher::Starter testStarter;

/** The folders searched when PATH is not set. */
constexpr const char* defaultSearchPath = "/usr/local/bin:/usr/bin:/bin";

// stat follows symbolic links, so a link to a program counts. The S_ISREG test keeps out folders,
// whose execute bit only permits entering them.
bool isExecutableFile(const std::string& path)
{
    struct stat status
    {
    };
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Leaving out '@', '[' and '%' rules out user names, bracketed IPv6 addresses and escapes in the
// host.
bool isHostCharacter(juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

/** Characters of a URL's path, query and fragment (RFC 3986: unreserved, reserved and '%'). */
bool isUrlCharacter(juce::juce_wchar c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return juce::String("-._~:/?#[]@!$&()*+,;=%").containsChar(c);
}

/** The spawn's file actions: the standard streams on /dev/null, every other descriptor closed. */
class SpawnFileActions
{
public:
    SpawnFileActions()
    {
        valid = posix_spawn_file_actions_init(&actions) == 0;
        if (!valid)
            return;
        // The child performs these in the order added: descriptors 0 to 2 are reopened first, then
        // everything from 3 up is closed. One failure leaves valid false, and spawn then starts
        // nothing.
        valid = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
                posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
                posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
                posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0;
    }
    ~SpawnFileActions() { posix_spawn_file_actions_destroy(&actions); }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;

    posix_spawn_file_actions_t actions{};
    bool valid = false;
};

/** Spawn attributes: no blocked signals and every signal at its default action in the child, whatever
    the host set for its own threads. */
class SpawnAttributes
{
public:
    SpawnAttributes()
    {
        valid = posix_spawnattr_init(&attributes) == 0;
        if (!valid)
            return;
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        // Without the two flags posix_spawn would ignore both sets, and the child would inherit
        // the caller's signal mask and ignored signals.
        valid = posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
                posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
                posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    posix_spawnattr_t attributes{};
    bool valid = false;
};

} // namespace

bool DesktopLauncher::openWebPage(const juce::String& address, Finished finished)
{
    return isWebAddress(address) && start({"xdg-open", address}, std::move(finished));
}

bool DesktopLauncher::openFile(const juce::File& file, Finished finished)
{
    const juce::String path = file.getFullPathName();
    // The leading '/' also means that xdg-open cannot take the path for an option. The empty path
    // of a default juce::File is refused.
    return path.startsWithChar('/') && start({"xdg-open", path}, std::move(finished));
}

bool DesktopLauncher::isWebAddress(const juce::String& address)
{
    if (!address.startsWithIgnoreCase("https://"))
        return false;
    // Skips the eight characters of the scheme. For a rest of "host:8080/a", hostEnd is 9, the
    // authority "host:8080", the host "host" and the port "8080".
    const juce::String rest = address.substring(8);
    const int hostEnd = rest.indexOfAnyOf("/?#");
    const juce::String authority = hostEnd < 0 ? rest : rest.substring(0, hostEnd);
    const juce::String host = authority.upToFirstOccurrenceOf(":", false, false);
    const juce::String port = authority.fromFirstOccurrenceOf(":", false, false);

    if (host.isEmpty() || host.startsWithChar('.') || host.startsWithChar('-'))
        return false;
    for (const juce::juce_wchar c : host)
        if (!isHostCharacter(c))
            return false;
    // A colon must be followed by digits alone, so "host:" and "a:b@c" are refused; without a
    // colon the port is simply absent.
    if (authority.containsChar(':') && (port.isEmpty() || !port.containsOnly("0123456789")))
        return false;
    if (hostEnd >= 0)
        for (const juce::juce_wchar c : rest.substring(hostEnd))
            if (!isUrlCharacter(c))
                return false;
    return true;
}

bool DesktopLauncher::start(const juce::StringArray& arguments, Finished finished)
{
    Starter starter;
    {
        // The starter is copied under the lock and called after its release, so it may itself call
        // setStarterForTesting without deadlock.
        const std::lock_guard<std::mutex> lock(starterMutex);
        starter = testStarter;
    }
    return starter ? starter(arguments, std::move(finished)) : spawn(arguments, std::move(finished));
}

void DesktopLauncher::setStarterForTesting(Starter starter)
{
    const std::lock_guard<std::mutex> lock(starterMutex);
    testStarter = std::move(starter);
}

std::string DesktopLauncher::findProgram(const std::string& name)
{
    if (name.empty())
        return {};
    // A name with a slash is not searched for; a relative one such as "./tool" gives an empty
    // result.
    if (name.find('/') != std::string::npos)
        return name.front() == '/' && isExecutableFile(name) ? name : std::string();

    const char* const path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : defaultSearchPath;
    // For "/a:/b" the elements end at 2 and 5, and start becomes 3, then 6, which ends the loop.
    // With "<=", an empty PATH or a trailing colon yields one empty element, which is skipped
    // below.
    for (size_t start = 0; start <= folders.size();)
    {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        start = end + 1;
        // An empty or relative element names the working folder, whatever program lies there.
        if (folder.empty() || folder.front() != '/')
            continue;
        const std::string candidate = folder + (folder.back() == '/' ? "" : "/") + name;
        if (isExecutableFile(candidate))
            return candidate;
    }
    return {};
}

bool DesktopLauncher::spawn(const juce::StringArray& arguments, Finished finished)
{
    if (arguments.isEmpty() || arguments[0].isEmpty())
        return false;
    const std::string program = findProgram(arguments[0].toStdString());
    if (program.empty())
        return false;

    // The argument vector is made before the spawn; the child runs no code of ours.
    std::vector<std::string> texts;
    // All strings are in place before a pointer to one is taken: a growing vector may move its
    // strings, which would leave argv dangling.
    for (const juce::String& argument : arguments)
        texts.emplace_back(argument.toStdString());
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    const SpawnFileActions fileActions;
    const SpawnAttributes spawnAttributes;
    if (!fileActions.valid || !spawnAttributes.valid)
        return false;

    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), &fileActions.actions, &spawnAttributes.attributes, argv.data(),
                    environ) != 0)
        return false;

    // The program may run for as long as it likes (xdg-open may wait for the program it opens);
    // a thread of its own collects it, so that no finished process is left behind, and tells how
    // it ended.
    std::thread(
        [child, finished = std::move(finished)]
        {
            int status = 0;
            pid_t collected = -1;
            // A signal handled on this thread can interrupt waitpid while the child is still
            // uncollected, so the wait is repeated.
            do
                collected = waitpid(child, &status, 0);
            while (collected < 0 && errno == EINTR);
            if (finished)
                finished(collected == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        })
        .detach();
    return true;
}

} // namespace velk
