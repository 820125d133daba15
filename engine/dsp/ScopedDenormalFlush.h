#pragma once

namespace velk::audio
{

/** Switches the calling thread's floating-point unit to flush denormal results to zero and to
    treat denormal inputs as zero (SSE control bits FTZ 0x8000 and DAZ 0x0040) for the guard's
    lifetime, and restores the previous mode when it goes, on every way out of the scope. The
    audio thread's block routines hold one; the thread that loads the plug-in is left alone.
    Does nothing on processors without these bits. Audio-thread safe, allocates nothing. */
class ScopedDenormalFlush
{
public:
    ScopedDenormalFlush() noexcept;
    ~ScopedDenormalFlush();

    ScopedDenormalFlush(const ScopedDenormalFlush&) = delete;
    ScopedDenormalFlush& operator=(const ScopedDenormalFlush&) = delete;

    /** Whether flush-to-zero and denormals-are-zero are both on for the calling thread. */
    static bool isActive() noexcept;

private:
    unsigned int previousMode = 0;
};

} // namespace velk::audio
