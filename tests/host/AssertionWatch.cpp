/*
 * Puts itself in place of the stream buffer of std::cerr, hands each write on to the buffer it
 * replaced and assembles the same characters into lines. A line is kept as a report when its
 * newline arrives and it contains the assertion text. The mutex covers both forwarding and
 * collecting, so getReports can copy while other threads write.
 */
#include "host/AssertionWatch.h"

#include <atomic>
#include <iostream>

namespace
{

std::atomic<AssertionWatch*> installed{nullptr};

} // namespace

AssertionWatch::AssertionWatch()
{
    original = std::cerr.rdbuf(this);
    installed = this;
}

AssertionWatch::~AssertionWatch()
{
    installed = nullptr;
    std::cerr.rdbuf(original);
}

AssertionWatch* AssertionWatch::current()
{
    return installed;
}

std::vector<std::string> AssertionWatch::getReports() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return reports;
}

AssertionWatch::int_type AssertionWatch::overflow(int_type character)
{
    if (traits_type::eq_int_type(character, traits_type::eof()))
        return traits_type::not_eof(character);
    const char c = traits_type::to_char_type(character);
    take(&c, 1);
    return character;
}

std::streamsize AssertionWatch::xsputn(const char* text, std::streamsize count)
{
    take(text, count);
    return count;
}

int AssertionWatch::sync()
{
    const std::lock_guard<std::mutex> lock(mutex);
    return original->pubsync();
}

void AssertionWatch::take(const char* text, std::streamsize count)
{
    const std::lock_guard<std::mutex> lock(mutex);
    original->sputn(text, count);
    for (std::streamsize i = 0; i < count; ++i)
    {
        if (text[i] != '\n')
        {
            line += text[i];
            continue;
        }
        // A message may come in several writes, so line carries the unfinished text from one call
        // to the next.
        if (line.find("JUCE Assertion failure") != std::string::npos)
            reports.push_back(line);
        line.clear();
    }
}
