// The monotonic performance counter behind the tick functions.
#pragma once

#include <cstdint>

namespace Talvor::Platform
{

// Counts per second of QueryCounter; positive and constant for the process.
std::int64_t QueryCounterFrequency();
std::int64_t QueryCounter();

// Test seam: adds offset counts to every later QueryCounter value (0 restores the real counter), so that
// tests can see ticks far from the timer base.
void SetCounterOffsetForTesting(std::int64_t offset);

} // namespace Talvor::Platform
