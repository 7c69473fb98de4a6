// Stands in for QueryPerformanceCounter: CLOCK_MONOTONIC given out in 100 ns counts, the common Windows
// frequency, so that tick rounding and range match.
#include "NativeTools/Platform/Clock.h"
#include "NativeTools/Platform/SystemCalls.h"

#include <time.h>

namespace Talvor::Platform
{
namespace
{
constexpr std::int64_t CountsPerSecond = 10'000'000;
} // namespace

std::int64_t QueryCounterFrequency()
{
    return CountsPerSecond;
}

std::int64_t System::ReadCounter()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::int64_t counts = static_cast<std::int64_t>(now.tv_sec) * CountsPerSecond + now.tv_nsec / 100;
    return counts;
}

} // namespace Talvor::Platform
