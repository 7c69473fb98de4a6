/*
 * Checks that the millisecond clock does not run backwards, that scaling a counter to a time unit
 * is exact, and that both clocks stay right after a long uptime. The last test shifts the counter
 * by thirty days and must set the shift back to zero for the tests after it.
 */
#include "NativeTools/Platform/Clock.h"
#include "NativeTools/Timing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace Talvor;

TEST(Timing, TicksNeverDecrease)
{
    std::int64_t previous = GetTickMilliseconds();
    EXPECT_GE(previous, 0);
    for (int i = 0; i < 1000; ++i)
    {
        const std::int64_t now = GetTickMilliseconds();
        // Equal readings are allowed, since many calls fall within one millisecond.
        ASSERT_GE(now, previous);
        previous = now;
    }
    const std::int64_t beforeSleep = GetTickMilliseconds();
    SleepMilliseconds(20);
    EXPECT_GE(GetTickMilliseconds() - beforeSleep, 20);
}

TEST(Timing, ScaleCounterMatchesExactArithmeticWhereTheProductOverflows)
{
    const std::int64_t deltas[] = {0,
                                   1,
                                   9'999'999,
                                   10'000'000,
                                   123'456'789'012,
                                   std::int64_t(1) << 40,
                                   std::int64_t(1) << 62,
                                   std::numeric_limits<std::int64_t>::max()};
    const std::int64_t frequencies[] = {1, 3'579'545, 10'000'000, 1'000'000'000};
    const std::int64_t units[] = {1000, 1'000'000};
    for (const std::int64_t delta : deltas)
        for (const std::int64_t frequency : frequencies)
            for (const std::int64_t unit : units)
            {
                // The product stays below 2^83, so 128 bits hold it exactly. The division
                // truncates: 9,999,999 counts at 10,000,000 per second give 999 ms.
                const __int128 exact = static_cast<__int128>(delta) * unit / frequency;
                // Quotients beyond 64 bits cannot be returned, such as 2^62 counts at frequency 1.
                if (exact > std::numeric_limits<std::int64_t>::max())
                    continue;
                EXPECT_EQ(Detail::ScaleCounter(delta, frequency, unit), static_cast<std::int64_t>(exact))
                    << delta << " " << frequency << " " << unit;
            }
}

TEST(Timing, TicksThirtyDaysAfterTheBase)
{
    // 30 days of 100 ns counts times 1,000,000 is beyond 64 bits.
    const std::int64_t before = GetTickMilliseconds();
    constexpr std::int64_t thirtyDaysMs = 30LL * 24 * 3600 * 1000;
    // The shift is given in counts: 2,592,000 seconds times the counts per second.
    Platform::SetCounterOffsetForTesting(thirtyDaysMs / 1000 * Platform::QueryCounterFrequency());
    const std::int64_t after = GetTickMilliseconds();
    const std::uint32_t micro = GetTickMicroseconds();
    Platform::SetCounterOffsetForTesting(0);

    EXPECT_GE(after - before, thirtyDaysMs);
    EXPECT_LT(after - before, thirtyDaysMs + 5000);
    // The microseconds are the low 32 bits of the same span.
    const auto expectedMicro = static_cast<std::uint32_t>(static_cast<std::uint64_t>(after) * 1000);
    // The microseconds are read last, and the unsigned difference stays right across a wrap: 5
    // minus 4,294,967,290 gives 11.
    EXPECT_LT(static_cast<std::uint32_t>(micro - expectedMicro), 5'000'000u);
}
