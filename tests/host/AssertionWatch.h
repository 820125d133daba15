#pragma once

#include <mutex>
#include <streambuf>
#include <string>
#include <vector>

/** Passes everything written to std::cerr on unchanged and keeps the lines that report a JUCE
    assertion failure. JUCE writes those to std::cerr, both the host's copy of JUCE and the one inside
    the plug-in (they share the C++ runtime), so one watch sees both. Thread-safe. */
class AssertionWatch : public std::streambuf
{
public:
    /** Starts watching std::cerr; stops and restores it in the destructor. */
    AssertionWatch();
    ~AssertionWatch() override;

    AssertionWatch(const AssertionWatch&) = delete;
    AssertionWatch& operator=(const AssertionWatch&) = delete;

    /** The watch in place, or null. */
    static AssertionWatch* current();

    /** The assertion lines seen so far. */
    std::vector<std::string> getReports() const;

protected:
    int_type overflow(int_type character) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    void take(const char* text, std::streamsize count);

    std::streambuf* original = nullptr;
    mutable std::mutex mutex;
    std::string line;
    std::vector<std::string> reports;
};
