/*
 * Turns the two denormal modes on in the calling thread's SSE control register for a guard's
 * lifetime; nested guards work because each puts back the two bits it found.
 */
#include "engine/dsp/ScopedDenormalFlush.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define VELK_HAS_SSE_CONTROL 1
#else
#define VELK_HAS_SSE_CONTROL 0
#endif

namespace velk::audio
{

namespace
{
constexpr unsigned int flushToZero = 0x8000;
constexpr unsigned int denormalsAreZero = 0x0040;
constexpr unsigned int bothModes = flushToZero | denormalsAreZero;
} // namespace

ScopedDenormalFlush::ScopedDenormalFlush() noexcept
{
#if VELK_HAS_SSE_CONTROL
    previousMode = _mm_getcsr();
    // OR-ing keeps the other control bits, such as rounding and exception masks: 0x1F80 becomes
    // 0x9FC0.
    _mm_setcsr(previousMode | bothModes);
#endif
}

ScopedDenormalFlush::~ScopedDenormalFlush()
{
#if VELK_HAS_SSE_CONTROL
    // Only the two bits are restored; status flags raised meanwhile stay.
    _mm_setcsr((_mm_getcsr() & ~bothModes) | (previousMode & bothModes));
#endif
}

bool ScopedDenormalFlush::isActive() noexcept
{
#if VELK_HAS_SSE_CONTROL
    return (_mm_getcsr() & bothModes) == bothModes;
#else
    return false;
#endif
}

} // namespace velk::audio
