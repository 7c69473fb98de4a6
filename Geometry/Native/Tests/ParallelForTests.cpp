/*
 * Checks that ParallelFor hands a body subranges that together cover a half-open range without
 * losing, repeating or adding an index. Loops that may run on several threads report through
 * atomics or under a mutex, and the results are read after ParallelFor has returned. One path is
 * chosen by the serial argument, another by the process-wide switch ParallelEnabled, which a guard
 * sets and puts back. The remaining tests pin what happens to negative bounds, to an exception
 * thrown in the body and to the state a body carries.
 */
#include "Geometry/Native/ParallelFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Talvor
{
namespace
{

// Restores the process-wide switch after a test that changes it.
class ParallelEnabledGuard
{
public:
    // The exchange stores the new value and returns the old one in a single step, so the
    // destructor can put it back even if a test returns early.
    explicit ParallelEnabledGuard(bool value) : previous_(ParallelEnabled.exchange(value)) {}
    ~ParallelEnabledGuard() { ParallelEnabled.store(previous_); }

private:
    bool previous_;
};

struct RangeCase
{
    long long begin;
    long long end;
    bool serial;
};

// Every index of the range is handled exactly once, and nothing outside it.
template <typename Index>
void ExpectEachIndexOnce(const RangeCase& c)
{
    // A reversed range such as [5, 3) counts as empty, which keeps the array size from going
    // negative. make_unique value-initializes the array, so the counters start at 0.
    const long long size = c.end > c.begin ? c.end - c.begin : 0;
    auto visits = std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(size));
    std::atomic<int> outside{0};
    std::atomic<int> calls{0};
    ParallelFor(
        static_cast<Index>(c.begin), static_cast<Index>(c.end),
        [&](Index first, Index last)
        {
            ++calls;
            for (Index i = first; i < last; ++i)
            {
                // The offset is taken in long long, so an index below begin turns negative instead
                // of wrapping when Index is std::size_t. For [3, 1003) index 3 uses slot 0 and
                // index 1002 slot 999; anything else is only counted, since it has no slot.
                const long long k = static_cast<long long>(i) - c.begin;
                if (k < 0 || k >= size)
                    ++outside;
                else
                    ++visits[static_cast<std::size_t>(k)];
            }
        },
        c.serial);
    EXPECT_EQ(outside.load(), 0);
    for (long long k = 0; k < size; ++k)
        ASSERT_EQ(visits[static_cast<std::size_t>(k)].load(), 1) << "index " << c.begin + k;
    if (size == 0)
    {
        // The body must not be called at all here, not even with first equal to last.
        EXPECT_EQ(calls.load(), 0);
    }
    else if (c.serial)
    {
        // The number of calls is pinned only for the serial path; in parallel it depends on how
        // the range is split.
        EXPECT_EQ(calls.load(), 1);
    }
}

TEST(ParallelForTest, HandlesEveryIndexOnceForIntAndSizeRanges)
{
    const RangeCase cases[] = {{0, 0, false},       {5, 3, false}, {0, 1, false}, {3, 1003, false},
                               {0, 1000000, false}, {0, 0, true},  {5, 3, true},  {7, 100000, true}};
    for (const RangeCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "[" << c.begin << ", " << c.end << ") serial " << c.serial);
        ExpectEachIndexOnce<int>(c);
        ExpectEachIndexOnce<std::size_t>(c);
    }
}

TEST(ParallelForTest, SerialRunsOneCallWithTheWholeRangeOnTheCallingThread)
{
    // The vector has no lock, which holds only while the serial path runs the body on one thread
    // at a time.
    std::vector<std::pair<int, int>> calls;
    ParallelFor(
        3, 11, [&](int first, int last) { calls.emplace_back(first, last); }, true);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{3, 11}}));
}

TEST(ParallelForTest, SwitchOffMakesEveryLoopSerial)
{
    const ParallelEnabledGuard guard(false);
    // If the loop did run in parallel, the lock would keep the vector intact, and the test would
    // fail with a list of several ranges instead of a data race.
    std::mutex mutex;
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    ParallelFor(std::size_t(0), std::size_t(500000),
                [&](std::size_t first, std::size_t last)
                {
                    const std::lock_guard lock(mutex);
                    calls.emplace_back(first, last);
                });
    EXPECT_EQ(calls, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 500000}}));
}

TEST(ParallelForTest, NegativeIntBoundsRunNothingOnEitherPath)
{
    for (const bool serial : {true, false})
    {
        std::atomic<int> calls{0};
        // A range that starts below zero is refused as a whole: from -5 to 3 not even the indices
        // 0 to 2 are run.
        ParallelFor(
            -5, 3, [&](int, int) { ++calls; }, serial);
        ParallelFor(
            -5, -1, [&](int, int) { ++calls; }, serial);
        EXPECT_EQ(calls.load(), 0) << "serial " << serial;
    }
}

TEST(ParallelForTest, ExceptionOfTheBodyReachesTheCaller)
{
    for (const bool serial : {true, false})
    {
        EXPECT_THROW(ParallelFor(
                         0, 100000,
                         [](int first, int last)
                         {
                             // However the range is split, exactly one half-open piece contains
                             // 77777, so the body throws once, from inside the range.
                             if (first <= 77777 && 77777 < last)
                                 throw std::runtime_error("body failed");
                         },
                         serial),
                     std::runtime_error);
    }
}

TEST(ParallelForTest, EachTaskWorksOnItsOwnCopyOfTheBody)
{
    // A body with state of its own: a copy per task means no two tasks share the counter.
    struct CountingBody
    {
        std::shared_ptr<std::atomic<int>> total;
        int handled = 0;
        void operator()(int first, int last)
        {
            // The plain int would be a data race if two tasks shared a body. The total is reached
            // through the shared_ptr, so all copies add to the same atomic.
            handled += last - first;
            *total += last - first;
        }
    };
    auto total = std::make_shared<std::atomic<int>>(0);
    CountingBody body{total};
    ParallelFor(0, 200000, body);
    EXPECT_EQ(total->load(), 200000);
    EXPECT_EQ(body.handled, 0); // taken by value
}

} // namespace
} // namespace Talvor
