// Process and thread identity and sleeping.
#pragma once

#include <cstdint>

namespace Talvor::Platform
{

std::uint32_t CurrentProcessId();
// The system's id of the calling thread; never 0.
std::uint32_t CurrentThreadId();
// Suspends the calling thread; 0 or less only yields.
void SleepFor(int milliseconds);

} // namespace Talvor::Platform
