/*
 * Forwards the identity queries to the platform layer and reduces its memory counters to a single
 * figure.
 */
#include "NativeTools/ProcessInfo.h"

#include "NativeTools/Platform/ProcessMemory.h"
#include "NativeTools/Platform/Threads.h"

#include <algorithm>

namespace Talvor
{

std::uint32_t GetCallingProcessId()
{
    return Platform::CurrentProcessId();
}

std::uint32_t GetCallingThreadId()
{
    return Platform::CurrentThreadId();
}

std::uint64_t GetProcessMemoryKb()
{
    Platform::ProcessMemoryCounters counters;
    if (!Platform::QueryProcessMemoryCounters(counters))
        return 0;
    // The shift turns bytes into whole KB, rounding down: 2,047 bytes give 1.
    return std::max(counters.pagefileBytes, counters.privateBytes) >> 10;
}

} // namespace Talvor
