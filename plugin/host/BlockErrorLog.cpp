/*
 * Passes one text at a time from a recording thread to the printing one, with an atomic state that
 * goes from empty through writing to full and back.
 */
#include "plugin/host/BlockErrorLog.h"

#include <cstring>
#include <iostream>

namespace velk
{

BlockErrorLog::BlockErrorLog(std::ostream& out)
    : output(out)
{
    startTimer(printIntervalMilliseconds);
}

BlockErrorLog::BlockErrorLog()
    : BlockErrorLog(std::cerr)
{
}

BlockErrorLog::~BlockErrorLog()
{
    stopTimer();
    printPending();
}

void BlockErrorLog::record(const char* newText) noexcept
{
    int expected = empty;
    // Only the caller that moves the state from empty to writing may touch the buffer; others
    // count a drop and leave without waiting.
    if (!state.compare_exchange_strong(expected, writing, std::memory_order_acquire))
    {
        dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    size_t length = 0;
    if (newText != nullptr)
        while (length < maximumTextBytes && newText[length] != '\0')
            ++length;
    if (length > 0)
        std::memcpy(text, newText, length);
    text[length] = '\0';
    // Pairs with the acquire load in printPending, which thereby sees the complete text.
    state.store(full, std::memory_order_release);
}

bool BlockErrorLog::printPending()
{
    if (state.load(std::memory_order_acquire) != full)
        return false;
    output << text << std::endl;
    state.store(empty, std::memory_order_release);
    return true;
}

void BlockErrorLog::timerCallback()
{
    printPending();
}

} // namespace velk
