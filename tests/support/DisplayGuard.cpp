#include "support/DisplayGuard.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace
{

std::atomic<DisplayGuard*> installedGuard{nullptr};

/** Fails every test of a run that is not a desktop run while no guard is installed: the program's main
    forgot it, and its tests could reach whatever display the machine has. */
class MissingGuardCheck : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (installedGuard.load() == nullptr && !DisplayGuard::isDesktopRun())
            ADD_FAILURE()
                << "This test program's main installs no DisplayGuard: its tests may reach a real X "
                   "display.";
    }
};

const bool checkRegistered = []
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new MissingGuardCheck);
    return true;
}();

/** Binds an abstract Unix socket named as an X server's for the display number; false when taken. */
bool bindDisplaySocket(int socket, int displayNumber)
{
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(displayNumber);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Abstract: the name starts with a zero byte, and no file is made.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return bind(socket, reinterpret_cast<const sockaddr*>(&address), length) == 0;
}

} // namespace

DisplayGuard::DisplayGuard()
{
    if (isDesktopRun())
        return;
    listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    wakeUp = eventfd(0, EFD_CLOEXEC);
    if (listener < 0 || wakeUp < 0)
        throw std::runtime_error("DisplayGuard: no socket");
    // Far above the numbers X servers take (xvfb-run -a counts up from 99), spread by process.
    const int first = 20000 + static_cast<int>(getpid() % 20000);
    int displayNumber = first;
    while (!bindDisplaySocket(listener, displayNumber))
        if (errno != EADDRINUSE || ++displayNumber == first + 1000)
            throw std::runtime_error("DisplayGuard: no free display number");
    if (listen(listener, 16) != 0)
        throw std::runtime_error("DisplayGuard: cannot listen");
    // "unix:" keeps Xlib to local sockets: it never tries TCP.
    setenv("DISPLAY", ("unix:" + std::to_string(displayNumber)).c_str(), 1);
    server = std::thread([this] { serve(); });
    installedGuard = this;
}

DisplayGuard::~DisplayGuard()
{
    if (installedGuard == this)
        installedGuard = nullptr;
    if (server.joinable())
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(wakeUp, &one, sizeof(one));
        server.join();
    }
    if (listener >= 0)
        close(listener);
    if (wakeUp >= 0)
        close(wakeUp);
}

bool DisplayGuard::isDesktopRun()
{
    const std::string filter = GTEST_FLAG_GET(filter);
    const std::string positive = filter.substr(0, filter.find('-'));
    for (size_t start = 0;;)
    {
        const size_t end = positive.find(':', start);
        if (positive.substr(start, end - start).find("OnDesktop") == std::string::npos)
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

int DisplayGuard::getConnectionCount()
{
    const DisplayGuard* const guard = installedGuard.load();
    return guard != nullptr ? guard->connections.load() : 0;
}

void DisplayGuard::serve()
{
    // Clients are told "no display" by the end of their input. Their side stays open, and what they
    // send is read, until they close it: a client writing to a closed socket would die of SIGPIPE.
    std::vector<pollfd> watched = {{wakeUp, POLLIN, 0}, {listener, POLLIN, 0}};
    while (poll(watched.data(), watched.size(), -1) >= 0 || errno == EINTR)
    {
        if (watched[0].revents != 0)
            break;
        for (size_t i = watched.size(); i-- > 2;)
        {
            char request[256];
            if (watched[i].revents != 0 && read(watched[i].fd, request, sizeof(request)) <= 0)
            {
                close(watched[i].fd);
                watched.erase(watched.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        if (watched[1].revents != 0)
        {
            const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0)
            {
                // Counted before the client can learn that it has no display.
                ++connections;
                shutdown(client, SHUT_WR);
                watched.push_back({client, POLLIN, 0});
            }
        }
    }
    for (size_t i = 2; i < watched.size(); ++i)
        close(watched[i].fd);
}
