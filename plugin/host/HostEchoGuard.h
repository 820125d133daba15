#pragma once

#include <atomic>
#include <cstdint>

namespace velk
{

/** Recognises a parameter value that the host hands back although a state restore replaced it.

    A value the plug-in sends the host (performEdit) can wait in the host's queues: hosts give it to
    the processor with a later block, or to the edit controller later on, and the framework's
    wrapper then sets the parameter from it. A restore in between would be overwritten by it. Armed
    with that value, the guard ignores it when it comes back until the plug-in has sent its own
    value again and the block count has then advanced twice (past the block that may have taken
    the host's queue just before that send, and the one that takes the send): by then the host
    holds the newer value, as hosts keep the latest value per parameter or hand their edits over in
    order. Any other value from the host ends the guard, and so does a later arming.

    Blocks are counted by the caller (a counter that the audio thread advances once per block);
    only differences below 2^30 blocks matter.

    Threads: any; every call is a few lock-free operations on one 64-bit word, no lock, no
    allocation, so it may run on the audio thread. */
class HostEchoGuard
{
public:
    /** Ignores value from the host from now on. */
    void arm(float value) noexcept;

    /** The plug-in has sent the host its value; blocks is the block count after the send. Only the
        first send after arming counts. */
    void noteSent(uint32_t blocks) noexcept;

    /** True when value is the armed one and the guard still holds at this block count; false
        otherwise, and then the guard is disarmed. */
    bool ignores(float value, uint32_t blocks) noexcept;

    /** Whether the guard is armed and the plug-in has not sent its value since. */
    bool awaitsSend() const noexcept;

private:
    /** The armed value's bits (high 32), the block count of the send after arming (30 bits), whether
        that send happened (bit 1) and whether the guard is armed (bit 0). */
    std::atomic<uint64_t> word{0};
    static_assert(std::atomic<uint64_t>::is_always_lock_free);
};

} // namespace velk
