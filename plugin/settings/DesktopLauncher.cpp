#include "plugin/settings/DesktopLauncher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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
DesktopLauncher::Starter testStarter;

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

bool DesktopLauncher::openWebPage(const juce::String& address)
{
    return isWebAddress(address) && start({"xdg-open", address});
}

bool DesktopLauncher::openFile(const juce::File& file)
{
    const juce::String path = file.getFullPathName();
    return path.startsWithChar('/') && start({"xdg-open", path});
}

bool DesktopLauncher::isWebAddress(const juce::String& address)
{
    if (!address.startsWithIgnoreCase("https://"))
        return false;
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
    if (authority.containsChar(':') && (port.isEmpty() || !port.containsOnly("0123456789")))
        return false;
    if (hostEnd >= 0)
        for (const juce::juce_wchar c : rest.substring(hostEnd))
            if (!isUrlCharacter(c))
                return false;
    return true;
}

bool DesktopLauncher::start(const juce::StringArray& arguments)
{
    Starter starter;
    {
        const std::lock_guard<std::mutex> lock(starterMutex);
        starter = testStarter;
    }
    return starter ? starter(arguments) : spawn(arguments);
}

void DesktopLauncher::setStarterForTesting(Starter starter)
{
    const std::lock_guard<std::mutex> lock(starterMutex);
    testStarter = std::move(starter);
}

bool DesktopLauncher::spawn(const juce::StringArray& arguments)
{
    if (arguments.isEmpty() || arguments[0].isEmpty())
        return false;

    // The argument vector is made before the spawn; the child runs no code of ours.
    std::vector<std::string> texts;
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
    if (posix_spawnp(&child, argv[0], &fileActions.actions, &spawnAttributes.attributes, argv.data(),
                     environ) != 0)
        return false;

    // The program may run for as long as it likes (xdg-open may wait for the program it opens);
    // a thread of its own collects it, so that no finished process is left behind.
    std::thread(
        [child]
        {
            while (waitpid(child, nullptr, 0) < 0 && errno == EINTR)
            {
            }
        })
        .detach();
    return true;
}

} // namespace velk
