/*
 * Packs a float, a 30-bit block count and two flags into one atomic word, so each change of state
 * is a single store or compare-exchange. arm writes the value with only the armed bit, noteSent
 * adds the count and the sent bit once, and ignores compares a value with the word and sets it to
 * 0 when the guard ends.
 */
#include "plugin/host/HostEchoGuard.h"

#include <cstring>

namespace velk
{

namespace
{

constexpr uint64_t armedBit = 1;
constexpr uint64_t sentBit = 2;
constexpr int blockShift = 2;
constexpr uint32_t blockMask = (uint32_t{1} << 30) - 1;
/** A block count this many blocks after the send is past the guard. */
constexpr uint32_t blocksHeld = 2;

uint64_t pack(float value, uint32_t blocks, uint64_t flags)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return (uint64_t{bits} << 32) | (uint64_t{blocks & blockMask} << blockShift) | flags;
}

float valueOf(uint64_t word)
{
    const auto bits = static_cast<uint32_t>(word >> 32);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

uint32_t blocksOf(uint64_t word)
{
    return static_cast<uint32_t>(word >> blockShift) & blockMask;
}

} // namespace

void HostEchoGuard::arm(float value) noexcept
{
    word.store(pack(value, 0, armedBit));
}

void HostEchoGuard::noteSent(uint32_t blocks) noexcept
{
    uint64_t current = word.load();
    while ((current & armedBit) != 0 && (current & sentBit) == 0)
        if (word.compare_exchange_weak(current, pack(valueOf(current), blocks, armedBit | sentBit)))
            return;
}

bool HostEchoGuard::ignores(float value, uint32_t blocks) noexcept
{
    uint64_t current = word.load();
    while ((current & armedBit) != 0)
    {
        // The masked difference survives the wrap of the 30-bit count: sent at 2^30 - 1 and asked
        // at block 1, it is 2, which is past.
        const bool past =
            (current & sentBit) != 0 && ((blocks - blocksOf(current)) & blockMask) >= blocksHeld;
        if (!past && value == valueOf(current))
            return true;
        // Clears only the word that was judged: if another thread changed it meanwhile, the
        // exchange fails, reloads current and the loop judges again.
        if (word.compare_exchange_weak(current, 0))
            return false;
    }
    return false;
}

bool HostEchoGuard::awaitsSend() const noexcept
{
    return (word.load() & (armedBit | sentBit)) == armedBit;
}

} // namespace velk
