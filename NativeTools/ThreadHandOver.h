#pragma once
// Tells ThreadSanitizer where this project hands data to another thread through a library that is not built
// with it (the task scheduler, Qt's queued calls): that library's own ordering is invisible to the sanitizer,
// which would take the hand-over for a race and would see none of the real races around it. Outside
// ThreadSanitizer builds every mark compiles to nothing and the wrappers add no state.
//
// TALVOR_HAND_OVER_RELEASE(address): what the calling thread did so far happens before whatever a thread does
// after a later TALVOR_HAND_OVER_ACQUIRE(address). The address only names the hand-over; nothing is read there.

#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define TALVOR_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TALVOR_THREAD_SANITIZER 1
#endif
#endif

#ifdef TALVOR_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#define TALVOR_HAND_OVER_RELEASE(address) __tsan_release(const_cast<void*>(static_cast<const volatile void*>(address)))
#define TALVOR_HAND_OVER_ACQUIRE(address) __tsan_acquire(const_cast<void*>(static_cast<const volatile void*>(address)))
#else
// The address is still named, so that what is kept only for a mark (a lambda's capture) counts as used.
#define TALVOR_HAND_OVER_RELEASE(address) static_cast<void>(address)
#define TALVOR_HAND_OVER_ACQUIRE(address) static_cast<void>(address)
#endif

namespace Talvor
{

// The caller's end of a batch of HandOverTask calls: each call's end happens before the caller's Joined(),
// which the destructor also does, so that a caller left by an exception of the batch is covered too.
// Call Joined() once the library says that every call is done.
class HandOverJoin
{
public:
    HandOverJoin() = default;
    HandOverJoin(const HandOverJoin&) = delete;
    HandOverJoin& operator=(const HandOverJoin&) = delete;
    ~HandOverJoin() { Joined(); }

    void Finished() const noexcept { TALVOR_HAND_OVER_RELEASE(this); }
    void Joined() const noexcept { TALVOR_HAND_OVER_ACQUIRE(this); }
};

namespace Detail
{
#ifdef TALVOR_THREAD_SANITIZER
// Heads a HandOverTask: a copy starts after its source was made and after whatever lay at its address before
// was destroyed; destroyed after the task's function, it releases its address for the next object there.
struct HandOverMark
{
    HandOverMark() = default;
    HandOverMark(const HandOverMark& source) noexcept
    {
        TALVOR_HAND_OVER_ACQUIRE(&source);
        TALVOR_HAND_OVER_ACQUIRE(this);
    }
    HandOverMark& operator=(const HandOverMark&) = delete;
    ~HandOverMark() { TALVOR_HAND_OVER_RELEASE(this); }
};
#else
struct HandOverMark
{
};
#endif
} // namespace Detail

// A function object for a task library that copies or moves it between its threads and calls it (as const) on
// its workers: each copy is published when made, each call starts after the copy it runs on was made and ends
// (also by an exception) before join's Joined() and before the copy's destruction. The function may be called
// more than once per copy.
template <typename Function>
class HandOverTask
{
public:
    HandOverTask(Function function, const HandOverJoin& join) : join_(&join), function_(std::move(function))
    {
        Publish();
    }
    HandOverTask(const HandOverTask& source) : mark_(source.mark_), join_(source.join_), function_(source.function_)
    {
        Publish();
    }
    HandOverTask(HandOverTask&& source) noexcept(std::is_nothrow_move_constructible_v<Function>)
        : mark_(source.mark_), join_(source.join_), function_(std::move(source.function_))
    {
        Publish();
    }
    HandOverTask& operator=(const HandOverTask&) = delete;
    // Whichever thread destroys a task does so after the task's calls.
    ~HandOverTask() { TALVOR_HAND_OVER_ACQUIRE(&mark_); }

    template <typename... Arguments>
    decltype(auto) operator()(Arguments&&... arguments) const
    {
        TALVOR_HAND_OVER_ACQUIRE(&mark_);
        const FinishOnExit finish{&mark_, join_};
        return function_(std::forward<Arguments>(arguments)...);
    }

private:
    // Holds what it needs, so that nothing of the task is read once it may be destroyed.
    struct FinishOnExit
    {
        const void* mark;
        const HandOverJoin* join;
        ~FinishOnExit()
        {
            TALVOR_HAND_OVER_RELEASE(mark);
            join->Finished();
        }
    };

    void Publish() const noexcept { TALVOR_HAND_OVER_RELEASE(&mark_); }

    // First, so that it is copied first and destroyed last.
    [[no_unique_address]] Detail::HandOverMark mark_;
    const HandOverJoin* join_;
    mutable Function function_;
};

} // namespace Talvor
