#include "NativeTools/Platform/Threads.h"

#include <sched.h>
#include <time.h>
#include <unistd.h>

namespace Talvor::Platform
{

std::uint32_t CurrentProcessId()
{
    return static_cast<std::uint32_t>(getpid());
}

std::uint32_t CurrentThreadId()
{
    // The kernel's thread id, as GetCurrentThreadId gives the system's; cached per thread.
    thread_local const std::uint32_t threadId = static_cast<std::uint32_t>(gettid());
    return threadId;
}

void SleepFor(int milliseconds)
{
    if (milliseconds <= 0)
    {
        sched_yield();
        return;
    }
    timespec remaining{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1'000'000L};
    while (nanosleep(&remaining, &remaining) != 0)
    {
    }
}

} // namespace Talvor::Platform
