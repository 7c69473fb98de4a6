// Memory counters of the current process.
#pragma once

#include <cstdint>

namespace Talvor::Platform
{

struct ProcessMemoryCounters
{
    std::uint64_t privateBytes = 0;  // memory private to the process
    std::uint64_t pagefileBytes = 0; // memory committed against the page file
};

// False when the counters cannot be read.
bool QueryProcessMemoryCounters(ProcessMemoryCounters& counters);

// Test seam: while set, QueryProcessMemoryCounters gives these values; null restores the real counters.
void SetProcessMemoryCountersForTesting(const ProcessMemoryCounters* counters);

} // namespace Talvor::Platform
