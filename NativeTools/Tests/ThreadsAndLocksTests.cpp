/*
 * Checks thread ids, the two recursive locks and the control of divide-by-zero traps. Blocking is
 * observed from a second thread: a Worker runs the call that should wait, a short time must pass
 * without it finishing, then the test thread releases what it holds and the Worker must finish.
 * The trap tests change the floating-point state of the test thread and switch the trap off again
 * before they end.
 */
#include "NativeTools/FloatingPoint.h"
#include "NativeTools/LightMutex.h"
#include "NativeTools/Platform/FloatingPoint.h"
#include "NativeTools/Platform/RecursiveLock.h"
#include "NativeTools/ProcessInfo.h"
#include "NativeTools/Timing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace Talvor;

namespace
{
// Starts a thread that runs work and records when it is done.
class Worker
{
public:
    // The closure is copied into the thread, but what it captures by reference must outlive the
    // Worker.
    template <typename Work>
    explicit Worker(Work work)
        : thread_(
              [this, work]
              {
                  work();
                  done_ = true;
              })
    {
    }
    // Waits for the work to end, so objects declared before the Worker outlive its thread. Work
    // that stays blocked would hang the test here.
    ~Worker() { thread_.join(); }
    bool Done() const { return done_; }
    // True when the work finishes within the time, checked every few milliseconds.
    bool FinishesWithin(int milliseconds) const
    {
        // Counts sleeps, not real time: 50 ms means up to ten sleeps of 5 ms, each of which may
        // last longer.
        for (int waited = 0; waited < milliseconds && !done_; waited += 5)
            SleepMilliseconds(5);
        return done_;
    }

private:
    // Must stay declared before thread_: members are initialized in this order, and the thread may
    // set the flag as soon as it starts.
    std::atomic<bool> done_{false};
    std::thread thread_;
};
} // namespace

TEST(ThreadIds, DistinctPerThreadAndNeverZero)
{
    const std::uint32_t mine = GetCallingThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(GetCallingThreadId(), mine);
    std::uint32_t other = 0;
    // The join makes the result readable without further locking. The calling thread is still
    // alive, so its id cannot have been reused.
    std::thread([&] { other = GetCallingThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);
    EXPECT_NE(GetCallingProcessId(), 0u);
}

namespace
{
// Another thread's Lock of mutex waits while this thread holds held, and goes on once it is unlocked.
void ExpectOtherThreadWaitsFor(LightMutex& mutex, LightMutex& held)
{
    // The caller must hold exactly one lock on held, which is released here from the calling
    // thread. The two parameters may be different objects that share one lock.
    Worker waiter(
        [&]
        {
            mutex.Lock();
            mutex.Unlock();
        });
    EXPECT_FALSE(waiter.FinishesWithin(50));
    held.Unlock();
    EXPECT_TRUE(waiter.FinishesWithin(5000));
}
} // namespace

TEST(LightMutex, RecursiveLockHeldUntilTheLastUnlock)
{
    LightMutex mutex;
    mutex.Lock();
    mutex.Lock();
    EXPECT_TRUE(mutex.IsLocked());
    mutex.Unlock();
    EXPECT_FALSE(mutex.IsLocked()); // a hint only: the lock is still held
    ExpectOtherThreadWaitsFor(mutex, mutex);

    // Copies share one lock.
    LightMutex copy = mutex;
    // Locked through the copy while the other thread waits on the original.
    copy.Lock();
    ExpectOtherThreadWaitsFor(mutex, copy);
}

TEST(RecursiveLock, OtherThreadsCannotTakeItUntilTheHoldersLastUnlock)
{
    Platform::RecursiveLock lock;
    // Tries from a fresh thread, since the holder's own attempt would succeed. A lock taken there
    // is released by that same thread before it ends.
    const auto takenByAnotherThread = [&lock]
    {
        bool taken = false;
        std::thread(
            [&]
            {
                taken = lock.TryLock();
                if (taken)
                    lock.Unlock();
            })
            .join();
        return taken;
    };
    EXPECT_TRUE(takenByAnotherThread());
    lock.Lock();
    EXPECT_TRUE(lock.TryLock()); // the holder takes it again
    EXPECT_FALSE(takenByAnotherThread());
    lock.Unlock();
    EXPECT_FALSE(takenByAnotherThread());
    lock.Unlock();
    EXPECT_TRUE(takenByAnotherThread());
}

TEST(FloatingPoint, DivideByZeroControlWord)
{
    // A set mask bit suppresses the exception, so enabling the trap must clear it.
    EXPECT_EQ(EnableDivideByZeroExceptions(true) & FloatingPointDivideByZeroMask, 0u);
    EXPECT_TRUE(Platform::IsDivideByZeroTrapEnabled());
    EXPECT_NE(EnableDivideByZeroExceptions(false) & FloatingPointDivideByZeroMask, 0u);
    EXPECT_FALSE(Platform::IsDivideByZeroTrapEnabled());
}

TEST(FloatingPoint, ScopesThatDepartFromTheDefaultRunOneAtATime)
{
    // A scope for true departs from the default only while the default is false.
    ASSERT_FALSE(DivideByZeroExceptionScope::GetDefaultEnabled());
    // Held by pointer so that the scope can end in the middle of the test.
    auto enabled = std::make_unique<DivideByZeroExceptionScope>(true);
    EXPECT_TRUE(Platform::IsDivideByZeroTrapEnabled());

    // Asks for the default state, so it must not wait for the scope held above.
    Worker defaultScope([] { DivideByZeroExceptionScope masked(false); });
    EXPECT_TRUE(defaultScope.FinishesWithin(5000));

    std::atomic<bool> trapSeenByWorker{false};
    Worker departingScope(
        [&]
        {
            DivideByZeroExceptionScope other(true);
            trapSeenByWorker = Platform::IsDivideByZeroTrapEnabled();
        });
    EXPECT_FALSE(departingScope.FinishesWithin(50));

    enabled.reset();
    EXPECT_FALSE(Platform::IsDivideByZeroTrapEnabled());
    EXPECT_TRUE(departingScope.FinishesWithin(5000));
    EXPECT_TRUE(trapSeenByWorker);
}

TEST(FloatingPoint, ScopeRestoresTheStateItFound)
{
    // Starts with the trap on, so restoring the found state differs from falling back to the
    // default.
    EnableDivideByZeroExceptions(true);
    {
        DivideByZeroExceptionScope masked(false);
        EXPECT_FALSE(Platform::IsDivideByZeroTrapEnabled());
        {
            DivideByZeroExceptionScope nested(true);
            EXPECT_TRUE(Platform::IsDivideByZeroTrapEnabled());
        }
        EXPECT_FALSE(Platform::IsDivideByZeroTrapEnabled());
    }
    EXPECT_TRUE(Platform::IsDivideByZeroTrapEnabled());
    // The scope has put the trap back on; later tests on this thread expect it off.
    EnableDivideByZeroExceptions(false);
}
