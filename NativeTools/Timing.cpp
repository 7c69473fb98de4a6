/*
 * Both tick functions subtract one shared counter base from the current counter reading and scale
 * the difference to their own unit. The base is set once, by whichever of them runs first.
 */
#include "NativeTools/Timing.h"

#include "NativeTools/Platform/Clock.h"
#include "NativeTools/Platform/Threads.h"

namespace Talvor
{
namespace
{
struct TimerBase
{
    std::int64_t frequency;
    std::int64_t counter;
};

const TimerBase& GetTimerBase()
{
    static const TimerBase base{Platform::QueryCounterFrequency(), Platform::QueryCounter()};
    return base;
}
} // namespace

namespace Detail
{
// At 10,000,000 counts per second, 25,000,000 counts in milliseconds give 2 * 1000 + 5,000,000 *
// 1000 / 10,000,000 = 2500.
std::int64_t ScaleCounter(std::int64_t counterDelta, std::int64_t frequency, std::int64_t unitsPerSecond)
{
    // Whole seconds and the remainder apart: the product of the remainder stays below frequency * units.
    return counterDelta / frequency * unitsPerSecond + counterDelta % frequency * unitsPerSecond / frequency;
}
} // namespace Detail

std::int64_t GetTickMilliseconds()
{
    // Fetched before the counter is read: the other way round, the first call would subtract a
    // later base and could go negative.
    const TimerBase& base = GetTimerBase();
    return Detail::ScaleCounter(Platform::QueryCounter() - base.counter, base.frequency, 1000);
}

std::uint32_t GetTickMicroseconds()
{
    const TimerBase& base = GetTimerBase();
    return static_cast<std::uint32_t>(
        Detail::ScaleCounter(Platform::QueryCounter() - base.counter, base.frequency, 1'000'000));
}

void SleepMilliseconds(int milliseconds)
{
    Platform::SleepFor(milliseconds);
}

} // namespace Talvor
