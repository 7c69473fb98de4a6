#include "NativeTools/Platform/Threads.h"

#include <windows.h>

namespace Talvor::Platform
{

std::uint32_t CurrentProcessId()
{
    return static_cast<std::uint32_t>(GetCurrentProcessId());
}

std::uint32_t CurrentThreadId()
{
    return static_cast<std::uint32_t>(GetCurrentThreadId());
}

void SleepFor(int milliseconds)
{
    // Sleep(0) gives up the rest of the time slice, which is the yield.
    Sleep(milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0);
}

} // namespace Talvor::Platform
