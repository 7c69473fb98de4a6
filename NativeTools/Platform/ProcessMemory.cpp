// The test counters in front of either platform's process memory counters.
#include "NativeTools/Platform/ProcessMemory.h"

#include "NativeTools/Platform/SystemCalls.h"

#include <atomic>
#include <mutex>
#include <optional>

namespace Talvor::Platform
{
namespace
{
std::mutex testCountersMutex;
std::optional<ProcessMemoryCounters> testCounters;
std::atomic<bool> haveTestCounters{false};
} // namespace

bool QueryProcessMemoryCounters(ProcessMemoryCounters& counters)
{
    // While no test values are set, this one atomic load is the whole cost and the mutex is not
    // touched.
    if (haveTestCounters.load(std::memory_order_acquire))
    {
        std::lock_guard lock(testCountersMutex);
        // Checked again under the lock, because the values may have been reset after the flag was
        // read.
        if (testCounters)
        {
            counters = *testCounters;
            return true;
        }
    }
    return System::QueryProcessMemoryCounters(counters);
}

void SetProcessMemoryCountersForTesting(const ProcessMemoryCounters* counters)
{
    std::lock_guard lock(testCountersMutex);
    if (counters != nullptr)
        testCounters = *counters;
    else
        testCounters.reset();
    // Stored with the lock still held, so that concurrent setters cannot leave the flag and the
    // values disagreeing.
    haveTestCounters.store(counters != nullptr, std::memory_order_release);
}

} // namespace Talvor::Platform
