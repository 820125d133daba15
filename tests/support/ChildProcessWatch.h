#pragma once

#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>

/** Tells which child processes this process started while the watch lived, whatever started them
    (fork, vfork, posix_spawn, system, in any thread or module). A child that still runs, or has ended
    but was not yet collected, is listed by the kernel under the thread that started it; one that was
    collected (waited for) has added what it used, its page faults and context switches at least, to
    the process's usage of its collected children. Intercepting the calls that start processes would
    miss the routes it does not know and the calls a loaded module binds itself; counting alone would
    miss the children already collected.
    @see DisplayGuard */
class ChildProcessWatch
{
public:
    ChildProcessWatch()
        : childrenBefore(liveChildren())
        , usageBefore(collectedUsage())
    {
    }

    /** What was started since the watch was made: the live children's ids and names, and whether a
        collected one ran; empty when no child process was started. */
    std::string describeStarted() const
    {
        std::string started;
        for (const std::string& child : liveChildren())
            if (childrenBefore.count(child) == 0)
                started += "child " + child + " (" + commandName(child) + "); ";
        if (collectedUsage() != usageBefore)
            started += "a child process that was started and collected";
        return started;
    }

private:
    static std::set<std::string> liveChildren()
    {
        std::set<std::string> children;
        if (DIR* tasks = opendir("/proc/self/task"))
        {
            while (const dirent* task = readdir(tasks))
            {
                std::ifstream list(std::string("/proc/self/task/") + task->d_name + "/children");
                for (std::string child; list >> child;)
                    children.insert(child);
            }
            closedir(tasks);
        }
        return children;
    }

    static std::string commandName(const std::string& child)
    {
        std::string name;
        std::getline(std::ifstream("/proc/" + child + "/comm"), name);
        return name;
    }

    static std::string collectedUsage()
    {
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        std::ostringstream text;
        text << usage.ru_minflt << ' ' << usage.ru_majflt << ' ' << usage.ru_nvcsw << ' ' << usage.ru_nivcsw
             << ' ' << usage.ru_utime.tv_sec << '.' << usage.ru_utime.tv_usec << ' ' << usage.ru_stime.tv_sec
             << '.' << usage.ru_stime.tv_usec;
        return text.str();
    }

    std::set<std::string> childrenBefore;
    std::string usageBefore;
};
