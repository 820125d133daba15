/*
 * Checks how long the guard holds back an armed value: until a send is noted, then through the
 * block of that send and the next one, unless another value arrives first. Block counts are
 * unsigned 32-bit numbers that may wrap.
 */
#include "plugin/host/HostEchoGuard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace
{

using velk::HostEchoGuard;

TEST(HostEchoGuard, HoldsTheArmedValueBackUntilTwoBlocksAfterTheNextSendOrAnotherValue)
{
    constexpr float armed = 0.25f;
    // The counter's last value. The distance to block 0 is 0 - 0xffffffff = 1 in unsigned
    // arithmetic, still held; to block 1 it is 2, and the hold is over.
    constexpr uint32_t wrap = 0xffffffffu;
    struct Case
    {
        const char* name;
        std::optional<uint32_t> sentAt; // block count of the plug-in's send after arming
        float handed;                   // what the host hands over
        uint32_t at;                    // at this block count
        bool ignored;
        // The answer to a second question, with the armed value at the same block count.
        bool holdsAfterwards;
    };
    const Case cases[] = {
        {"the armed value, no send yet", std::nullopt, armed, 5000, true, true},
        {"another value", std::nullopt, 0.5f, 0, false, false},
        {"the armed value in the block of the send", 7, armed, 7, true, true},
        {"one block after the send", 7, armed, 8, true, true},
        {"two blocks after the send", 7, armed, 9, false, false},
        {"another value after the send", 7, 0.5f, 7, false, false},
        {"one block after a send at the counter's end", wrap, armed, 0, true, true},
        {"two blocks after a send at the counter's end", wrap, armed, 1, false, false},
        {"one block after a send at 2^30 - 1", (1u << 30) - 1, armed, 1u << 30, true, true},
        {"two blocks after a send at 2^30 - 1", (1u << 30) - 1, armed, (1u << 30) + 1, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HostEchoGuard guard;
        guard.noteSent(3); // before arming: counts for nothing
        EXPECT_FALSE(guard.awaitsSend());
        guard.arm(armed);
        EXPECT_TRUE(guard.awaitsSend());
        if (c.sentAt.has_value())
        {
            guard.noteSent(*c.sentAt);
            guard.noteSent(*c.sentAt + 1000); // only the first send after arming counts
            EXPECT_FALSE(guard.awaitsSend());
        }
        EXPECT_EQ(guard.ignores(c.handed, c.at), c.ignored);
        // Shows whether the first question ended the hold: once 0.5 has come through, 0.25 is let
        // through as well.
        EXPECT_EQ(guard.ignores(armed, c.at), c.holdsAfterwards);
    }

    // Arming again replaces the value and waits for another send.
    HostEchoGuard guard;
    guard.arm(armed);
    guard.noteSent(0);
    guard.arm(0.75f);
    EXPECT_TRUE(guard.awaitsSend());
    EXPECT_TRUE(guard.ignores(0.75f, 100));
    EXPECT_FALSE(guard.ignores(armed, 100));
}

} // namespace
