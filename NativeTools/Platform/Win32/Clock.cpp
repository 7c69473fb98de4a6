/*
 * Reads the system's performance counter and its rate: the difference of two ReadCounter values
 * divided by QueryCounterFrequency gives seconds.
 */
#include "NativeTools/Platform/Clock.h"
#include "NativeTools/Platform/SystemCalls.h"

#include <windows.h>

namespace Talvor::Platform
{

std::int64_t QueryCounterFrequency()
{
    // Fixed at boot, so one query serves the process.
    static const std::int64_t frequency = []
    {
        LARGE_INTEGER value{};
        QueryPerformanceFrequency(&value);
        // Never below 1, so that a caller can divide by it.
        return value.QuadPart > 0 ? static_cast<std::int64_t>(value.QuadPart) : std::int64_t{1};
    }();
    return frequency;
}

std::int64_t System::ReadCounter()
{
    LARGE_INTEGER value{};
    QueryPerformanceCounter(&value);
    return static_cast<std::int64_t>(value.QuadPart);
}

} // namespace Talvor::Platform
