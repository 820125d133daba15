/*
 * Checks a log that keeps one waiting text: later texts are dropped and counted until it is
 * printed, long ones are cut, and destroying the log writes out what still waits.
 */
#include "plugin/host/BlockErrorLog.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{

TEST(BlockErrorLog, PrintsOneWaitingTextAndDropsTheRest)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    std::ostringstream out;
    {
        velk::BlockErrorLog log(out);
        EXPECT_FALSE(log.printPending());

        log.record("first failure");
        log.record("second failure");
        log.record("third failure");
        // The first text still waits, so the second and third are the two dropped.
        EXPECT_EQ(log.getDroppedCount(), 2u);
        EXPECT_TRUE(log.printPending());
        EXPECT_FALSE(log.printPending());
        EXPECT_EQ(out.str(), "first failure\n");

        const std::string longText(1000, 'x');
        log.record(longText.c_str());
        EXPECT_TRUE(log.printPending());
        EXPECT_EQ(out.str(),
                  "first failure\n" + std::string(velk::BlockErrorLog::maximumTextBytes, 'x') + "\n");

        // A null text still counts as waiting and prints as an empty line.
        log.record(nullptr);
        EXPECT_TRUE(log.printPending());
        // The stream must outlive the log, whose destructor writes this text.
        log.record("left when the log goes");
    }
    EXPECT_EQ(out.str(), "first failure\n" + std::string(velk::BlockErrorLog::maximumTextBytes, 'x') +
                             "\n\nleft when the log goes\n");
}

} // namespace
