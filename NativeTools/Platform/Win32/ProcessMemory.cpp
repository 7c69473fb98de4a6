/*
 * Reads the calling process's private and page-file byte counts through the process status API;
 * counters is written only after the query succeeds, so a false return leaves it untouched.
 */
#include "NativeTools/Platform/SystemCalls.h"

#include <windows.h>

#include <psapi.h>

namespace Talvor::Platform
{

bool System::QueryProcessMemoryCounters(ProcessMemoryCounters& counters)
{
    PROCESS_MEMORY_COUNTERS_EX information{};
    information.cb = sizeof information;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&information),
                                 sizeof information))
        return false;
    counters.privateBytes = information.PrivateUsage;
    counters.pagefileBytes = information.PagefileUsage;
    return true;
}

} // namespace Talvor::Platform
