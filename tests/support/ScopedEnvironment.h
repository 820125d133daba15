/*
 * Overrides an environment variable for one scope, then restores the value or absence it found.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

/** Sets or unsets an environment variable while it lives (null unsets it). */
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* variableName, const char* value)
        : name(variableName)
    {
        /* Copied before the call to set, because setenv may invalidate the pointer getenv
           returned. */
        if (const char* old = std::getenv(name))
            previous = old;
        set(value);
    }

    ~ScopedEnvironment() { set(previous.has_value() ? previous->c_str() : nullptr); }

    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void set(const char* value)
    {
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

    /* Not copied: the caller's string must outlive this object. */
    const char* name;
    std::optional<std::string> previous;
};
