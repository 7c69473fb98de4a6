// Monotonic ticks since the process's timer base, taken on the first call of either tick function.
#pragma once

#include <cstdint>

namespace Talvor
{

// Milliseconds since the timer base; never decreases.
std::int64_t GetTickMilliseconds();
// Microseconds since the timer base, cut to 32 bits: wraps after 2^32 us (about 71.6 minutes).
std::uint32_t GetTickMicroseconds();
// Suspends the calling thread; a value of 0 or less only yields.
void SleepMilliseconds(int milliseconds);

namespace Detail
{
// counterDelta * unitsPerSecond / frequency truncated toward zero, without overflowing where the result
// fits; frequency must be positive and unitsPerSecond must not be negative.
std::int64_t ScaleCounter(std::int64_t counterDelta, std::int64_t frequency, std::int64_t unitsPerSecond);
} // namespace Detail

} // namespace Talvor
